/*
 * Copies the arguments and environment values into strings of its own, byte for byte.
 */
#include <cstdlib>

#include "files/process.h"

ProgramArguments::ProgramArguments(int argc, char** argv) : strings_(argv, argv + argc) {
  // Taken only once strings_ is complete: growing it could move the strings and leave these
  // pointers dangling.
  for (const std::string& s : strings_) pointers_.push_back(s.c_str());
  pointers_.push_back(nullptr);
}

void keepStandardStreamsBinary() {}

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void setEnvironmentVariable(const char* name, const char* value) {
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}
