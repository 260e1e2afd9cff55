#pragma once

// Programs started by the tests on Windows, as fork and exec start them on POSIX.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace windows_child {

// The arguments (UTF-8) as one command line that the C runtime splits back into them.
std::wstring commandLine(const std::vector<std::string>& arguments);

// Starts the program (arguments[0]) in `folder` with these three as its standard input, output
// and error, which it alone inherits: a copy started beside it holds none of them. The process's
// handle, or nullptr.
HANDLE start(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
             HANDLE input, HANDLE output, HANDLE error);

// Its exit status, once it has ended; after `bound` it is killed and -1 is the answer.
int finish(HANDLE process, std::chrono::milliseconds bound);

// A file opened for the child to write (created anew) or read; INVALID_HANDLE_VALUE when it cannot
// be.
HANDLE fileToWrite(const std::filesystem::path& file);
HANDLE nullInput();

}  // namespace windows_child
