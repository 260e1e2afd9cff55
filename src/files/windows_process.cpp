#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "files/process.h"
#include "files/windows_text.h"

ProgramArguments::ProgramArguments(int argc, char** argv) {
  int count = 0;
  // argv holds the command line in the ANSI code page, which loses what it cannot spell.
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) strings_.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
  } else {
    strings_.assign(argv, argv + argc);
  }
  for (const std::string& s : strings_) pointers_.push_back(s.c_str());
  pointers_.push_back(nullptr);
}

void keepStandardStreamsBinary() {
  for (FILE* stream : {stdout, stderr}) {
    ::fflush(stream);
    ::_setmode(::_fileno(stream), _O_BINARY);
  }
}

std::optional<std::string> environmentVariable(const char* name) {
  const wchar_t* value = ::_wgetenv(wideFromUtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return utf8FromWide(value);
}

void setEnvironmentVariable(const char* name, const char* value) {
  // An empty value removes the variable in Windows' C library: removing is what null asks.
  ::_wputenv_s(wideFromUtf8(name).c_str(), value ? wideFromUtf8(value).c_str() : L"");
}
