#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A path from UTF-8 text, the program's own (a command line's, an environment's, a name read back
// from path::string()). On Windows, libstdc++'s path takes a narrow string byte by byte, so a name
// outside ASCII must come in as UTF-8 by its char8_t constructor; path::string() gives UTF-8 back.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(text);
#endif
}
