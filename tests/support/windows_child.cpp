/*
 * Starts a child process with chosen standard handles and waits for it within a time limit. The
 * caller opens the handles, passes them to start, closes its own, and gives the returned process
 * handle to finish, which closes it. start turns the UTF-8 arguments into one quoted command line
 * and lends the child inheritable copies of the handles under a lock.
 */
#include "support/windows_child.h"

#include <mutex>

namespace windows_child {

namespace {

std::wstring wide(const std::string& text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  // Otherwise the first call measures and the second fills.
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// One argument as the C runtime reads it back: quoted, a run of backslashes doubled before a
// quote, a quote escaped.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 2 * 1 + 1 = 3: two read back as the backslash, the
    // third escapes the quote. Backslashes before any other character stay single.
    if (c == L'"') backslashes = 2 * backslashes + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Inheritable copies exist only while one child is being made, so no other child takes them.
std::mutex startingLock;

HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

std::wstring commandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    appendQuoted(line, wide(argument));
  }
  return line;
}

HANDLE start(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
             HANDLE input, HANDLE output, HANDLE error) {
  // CreateProcessW below passes on every inheritable handle of the process, so the lock is held
  // from the first copy until the last is closed.
  const std::lock_guard<std::mutex> lock(startingLock);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(input);
  startup.hStdOutput = inheritable(output);
  startup.hStdError = inheritable(error);
  // Kept in a variable that is not const because CreateProcessW may write into the command line's
  // buffer.
  std::wstring line = commandLine(arguments);
  const std::wstring program = wide(arguments.at(0));
  const std::wstring where = folder.wstring();
  PROCESS_INFORMATION made{};
  const bool started = startup.hStdInput && startup.hStdOutput && startup.hStdError &&
                       CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, where.c_str(), &startup, &made);
  // Runs whether or not the start succeeded; a copy that could not be made is null and is skipped.
  for (HANDLE copy : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (copy) CloseHandle(copy);
  }
  if (!started) return nullptr;
  CloseHandle(made.hThread);
  return made.hProcess;
}

// Takes ownership of the handle, which must not be used afterwards. A null one, from a start that
// failed, reads as -1.
int finish(HANDLE process, std::chrono::milliseconds bound) {
  if (process == nullptr) return -1;
  int status = -1;
  if (WaitForSingleObject(process, static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code)) status = static_cast<int>(code);
  } else {
    TerminateProcess(process, 1);
    // TerminateProcess only requests the end. Waiting for it means the child's files are released
    // before the caller reads or deletes them.
    WaitForSingleObject(process, INFINITE);
  }
  CloseHandle(process);
  return status;
}

HANDLE fileToWrite(const std::filesystem::path& file) {
  return CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE nullInput() {
  return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace windows_child
