#include "support/driven_runner.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

int occurrences(const std::string& in, const std::string& text) {
  int n = 0;
  for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
  return n;
}

}  // namespace

// The process itself, on each system: here POSIX's, Windows' in driven_runner_windows.cpp.

bool DrivenRunner::waitFor(const std::string& text, int count) {
  const Deadline until = deadlineIn(std::chrono::seconds(60));
  while (occurrences(output_, text) < count) {
    if (!readSome(until)) return false;
  }
  return true;
}

std::string DrivenRunner::err() const {
  return readFileBytes(err_);
}

#if !defined(_WIN32)

DrivenRunner::DrivenRunner(const fs::path& folder, const std::string& id)
    : err_(folder / ("err." + id)) {
  // Close-on-exec, so that no other runner holds this one's input open, nor its output: the
  // output's end is then this runner's end.
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  const std::string command = "exec timeout -s KILL 120 '" + simBinary().string() +
                              "' --seed 1 - 2> '" + err_.string() + "'";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

DrivenRunner::~DrivenRunner() {
  if (in_ >= 0) close(in_);
  // A runner still writing then ends on the closed pipe rather than wait for a reader.
  if (out_ >= 0) close(out_);
  if (pid_ > 0 && status_ == kRunning) waitpid(pid_, nullptr, 0);
}

void DrivenRunner::send(const std::string& lines) const {
  if (write(in_, lines.data(), lines.size()) < 0) return;  // it ended: the checks say so
}

int DrivenRunner::finish() {
  if (in_ >= 0) close(in_);
  in_ = -1;
  // All it writes is read first, so that it never waits on a full pipe.
  while (readSome(deadlineIn(std::chrono::seconds(130)))) {
  }
  if (status_ == kRunning) {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    record(raw);
  }
  return status_;
}

bool DrivenRunner::readSome(Deadline until) {
  if (out_ < 0) return false;
  pollfd more{out_, POLLIN, 0};
  if (pollUntil(&more, 1, until) <= 0) return false;
  char bytes[4096];
  const ssize_t got = read(out_, bytes, sizeof bytes);
  if (got > 0) {
    output_.append(bytes, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == EINTR) return true;
  close(out_);
  out_ = -1;
  return false;
}

void DrivenRunner::record(int raw) {
  status_ = WIFEXITED(raw) && WEXITSTATUS(raw) < 124 ? WEXITSTATUS(raw) : -1;
}

#endif
