/*
 * Makes a folder with a random name for each object and deletes it, contents included, in the
 * destructor.
 */
#include "support/temp_dir.h"

#include <random>
#include <string>
#include <system_error>

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("moldrake-test-" + std::to_string(rd()) + std::to_string(rd()));
    // False means the name already exists, so another is tried; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are restored first, so that a folder a test made read-only can still be emptied.
  // Errors go into ec because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}
