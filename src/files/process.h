#pragma once

#include <optional>
#include <string>
#include <vector>

// The process's own surroundings in UTF-8 on every system: on Windows they are read and written
// through the wide calls, so a name outside the ANSI code page (a profile folder C:\users\Дима, a
// --data folder) arrives whole.

// The program's arguments, as main takes them: argv itself on POSIX; on Windows the wide
// command line's, made UTF-8.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;

  int count() const { return static_cast<int>(strings_.size()); }
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<const char*> pointers_;  // into strings_, with argv's closing null
};

// Makes standard output and standard error carry the bytes as written: Windows' C library
// otherwise writes CR before every LF. Nothing elsewhere.
void keepStandardStreamsBinary();

// The variable's value; nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);
// Sets the variable to `value`, or removes it when that is null.
void setEnvironmentVariable(const char* name, const char* value);
