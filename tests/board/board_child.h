#pragma once
// The board program as a child of the test: its output read through pipes, its port taken from
// the line it prints once it listens.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// The program `name` as the shell would find it on PATH, or "" when it is not there: a child
// is spawned by its path.
inline std::string programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

class BoardChild {
 public:
  explicit BoardChild(std::vector<std::string> args) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (spawned != 0) throw std::runtime_error("spawn " + args[0]);
  }
  ~BoardChild() {
    kill9();
    ::close(in_);
    ::close(out_);
    ::close(err_);
  }
  BoardChild(const BoardChild&) = delete;
  BoardChild& operator=(const BoardChild&) = delete;

  // Reads standard output until it holds `text` (true), or the pipe ends or 60 s pass.
  bool waitForOutput(const std::string& text) { return waitFor(false, text); }
  // The same for standard output or, with `fromErr`, standard error.
  bool waitFor(bool fromErr, const std::string& text) {
    std::string& seen = fromErr ? errText : outText;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{fromErr ? err_ : out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The port of "moldrake-board: listening on http://ADDR:PORT", or -1 when it never came.
  int port() {
    const std::string listening = "listening on http://";
    if (!waitForOutput(listening) || !waitForOutput("\n")) return -1;
    const std::size_t end = outText.find('\n', outText.find(listening));
    const std::size_t colon = outText.rfind(':', end);
    return std::stoi(outText.substr(colon + 1, end - colon - 1));
  }
  // Whatever the child wrote on standard error so far (for a failure's message).
  std::string errorsSoFar() {
    char buffer[4096];
    for (;;) {
      pollfd p{err_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t n = ::read(err_, buffer, sizeof buffer);
      if (n <= 0) break;
      errText.append(buffer, static_cast<std::size_t>(n));
    }
    return errText;
  }
  // Writes `text` to the child's standard input.
  bool sendInput(const std::string& text) {
    return ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Waits for the child's end: its exit status, or 128 and the signal that ended it.
  int exitStatus() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void signal(int sig) { ::kill(pid_, sig); }
  pid_t pid() const { return pid_; }
  void kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string outText, errText;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};
