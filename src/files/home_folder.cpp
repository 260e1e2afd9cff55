#include "files/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

bool absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && (*path)[0] == '/';
}

}  // namespace

std::string chooseHomeFolder(const std::optional<std::string>& homeVariable,
                             const std::optional<std::string>& passwordHome) {
  if (absolute(homeVariable)) return *homeVariable;
  if (absolute(passwordHome)) return *passwordHome;
  return {};
}

std::optional<std::string> passwordHomeFolder() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // A long entry asks for a larger buffer; a few doublings cover any real one.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

std::string homeFolder() {
  const char* value = std::getenv("HOME");
  const std::optional<std::string> variable =
      value ? std::optional<std::string>(value) : std::nullopt;
  // The database is asked only when the variable does not settle it.
  if (absolute(variable)) return *variable;
  return chooseHomeFolder(variable, passwordHomeFolder());
}
