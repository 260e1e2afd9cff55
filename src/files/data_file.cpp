/*
 * Turns a requested data file name into the path of a matching folder entry, and words the reasons
 * for failed opens. The folder is scanned once per call and nothing is cached.
 */
#include "files/data_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "files/utf8_path.h"

namespace {

char lowerAscii(char c) {
  // Only A to Z change ('A' 65 becomes 'a' 97), so the bytes of a UTF-8 letter outside ASCII must
  // match exactly.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path resolveDataFile(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos || name == "." || name == "..") {
    throw std::invalid_argument("not a plain file name: " + std::string(name));
  }
  std::string best;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string entryName = entry.path().filename().string();
    // Keeping the smallest spelling makes the result independent of the order in which the folder
    // lists its entries.
    if (equalIgnoringAsciiCase(entryName, name) && (best.empty() || entryName < best)) {
      best = std::move(entryName);
    }
  }
  // A folder that cannot be listed can still hold the name as it is spelt.
  const std::filesystem::path entry = pathFromUtf8(best.empty() ? name : best);
  return folder == "." ? entry : folder / entry;
}

std::string openFailureText(int error) {
  // kNotRegularFile is no errno value, so strerror has no text for it.
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}
