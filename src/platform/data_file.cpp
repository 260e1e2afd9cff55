/*
 * Turns a plain data file name into the path to open, falling back to a search that ignores case.
 * Unsuitable names throw before the disk is touched. A working directory that cannot be opened
 * yields no matches, and so the plain name.
 */
#include "platform/data_file.h"

#include <stdexcept>
#include <string>

namespace {

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are changed, whatever the locale: 'A' is 65 and becomes 97, 'a'.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path resolveDataFile(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name == "." || name == "..") {
    throw std::invalid_argument("not a plain file name: " + std::string(name));
  }
  const std::filesystem::path plain{std::string(name)};
  std::error_code ec;
  // symlink_status does not follow links, so a link with the exact name counts even if its target
  // is gone.
  if (std::filesystem::exists(std::filesystem::symlink_status(plain, ec))) return plain;
  std::filesystem::path match;
  int matches = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string entryName = entry.path().filename().string();
    if (equalIgnoringAsciiCase(entryName, name)) {
      match = entry.path().filename();
      ++matches;
    }
  }
  // With both DATA.TXT and Data.txt present, "data.txt" is ambiguous, so neither is picked by
  // directory order.
  return matches == 1 ? match : plain;
}
