/*
 * Moves a fuzz target into its own scratch folder, reads and writes files there, and aborts on a
 * broken property. File names are relative to the working directory, so enterScratchFolder must
 * come before the file helpers. It first resolves relative command-line paths against the starting
 * folder.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path scratch;

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void enterScratchFolder(int* argc, char*** argv) {
  // Static, because argv points into these strings after the return.
  static std::vector<std::string> texts;
  static std::vector<char*> args;
  const std::filesystem::path start = std::filesystem::current_path();
  auto absolute = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : (start / path).string();
  };
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-') {
      arg = absolute(arg);
    } else {
      for (const char* option : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        const std::string name = option;
        if (arg.rfind(name, 0) == 0) {
          const std::string value = arg.substr(name.size());
          // Started in /work, -dict=a.dict becomes -dict=/work/a.dict.
          arg = name + absolute(value);
          prefixGiven = prefixGiven || name == "-artifact_prefix=";
        }
      }
    }
    texts.push_back(arg);
  }
  // libFuzzer puts the prefix directly before the file name, hence the closing slash.
  if (!prefixGiven) texts.push_back("-artifact_prefix=" + start.string() + "/");
  // Pointers are taken only once texts is full: a later push_back could move the strings.
  for (std::string& text : texts) args.push_back(text.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = args.data();

  std::string folder = (std::filesystem::temp_directory_path() / "moldrake-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so folder then holds the real name.
  if (!mkdtemp(folder.data())) propertyFailed("no scratch folder could be made");
  scratch = folder;
  std::filesystem::current_path(scratch);
  std::atexit(removeScratchFolder);
}

void writeScratchFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) propertyFailed("could not write " + name);
}

std::string readScratchFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened reads as empty text.
  text << in.rdbuf();
  return text.str();
}

void propertyFailed(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}
