/*
 * Builds what the tests stand on: a machine on a virtual clock, throwaway folders, paths fixed
 * when compiling, and a file read whole.
 */
#include "support/test_support.h"

#include <fstream>
#include <random>
#include <sstream>

HeadlessDevice::Options TestMachine::options() {
  HeadlessDevice::Options o;
  o.stopAtMicros = 3600LL * 1000000;
  return o;
}

TestMachine::TestMachine() : device(options()), screen(device), game(screen) {
  screen.setGraphicsMode();
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("moldrake-test-" + std::to_string(rd()) + std::to_string(rd()));
    // False means the name was taken, so another is drawn; a real failure throws.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away its own rights to the folder, and remove_all needs them. Errors go
  // to ec, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourceDir() {
  return MOLDRAKE_SOURCE_DIR;
}
std::filesystem::path simBinary() {
  return MOLDRAKE_SIM;
}

std::string readFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
