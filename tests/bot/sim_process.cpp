/*
 * Runs the simulator as a child process with one pipe to its input and one from its output, and
 * turns text commands into calls. A query writes one command and then reads its reply, while a
 * plain command such as a wait is sent without reading anything. Replies carry no mark of the
 * command they answer, so each must be read to its end before the next query. Output read beyond
 * the current line stays in a shared buffer for the next read. Finishing closes the input and
 * collects the exit status, and the destructor cleans up a child that was not finished.
 */
#include "sim_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/test_support.h"

SimProcess::SimProcess(const std::filesystem::path& folder,
                       const std::vector<std::string>& options) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  const std::string binary = simBinary().string();
  std::vector<std::string> args = {binary};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("-");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The pipe ends become the child's standard input and output, and the originals are closed.
    // Were the child to keep its copy of in[1], it would never see the end of its input.
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child at once, so it cannot return into a
    // second copy of the running tests.
    _exit(127);
  }
  // With the parent's copy of out[1] closed, read reports the end of output once the child has
  // gone.
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  // Writing to a child that has ended then fails with an error, which send turns into an
  // exception, instead of killing the test process. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

SimProcess::~SimProcess() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  if (pid_ > 0) {
    int status = 0;
    // A result of 0 means the child still runs, so it is killed and then waited for, which leaves
    // no zombie. After finish, pid_ is -1 and this is skipped.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

void SimProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so writing resumes after the bytes already accepted.
    const ssize_t n = write(toChild_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("moldrake-sim stopped reading at: " + line);
    done += static_cast<std::size_t>(n);
  }
}

std::string SimProcess::readLine(int timeoutSeconds) {
  for (;;) {
    const auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    pollfd p{fromChild_, POLLIN, 0};
    // The limit applies to each wait for more bytes, not to the whole line.
    const int ready = poll(&p, 1, timeoutSeconds * 1000);
    if (ready == 0) throw std::runtime_error("moldrake-sim said nothing for a while");
    if (ready < 0 && errno == EINTR) continue;
    char chunk[4096];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("moldrake-sim ended its output");
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void SimProcess::wait(double seconds) {
  send("wait " + std::to_string(seconds));
}

std::map<std::string, std::string> SimProcess::state() {
  send("state");
  std::map<std::string, std::string> fields;
  for (;;) {
    const std::string line = readLine();
    const auto colon = line.find(": ");
    const std::string name = line.substr(0, colon);
    fields[name] = colon == std::string::npos ? "" : line.substr(colon + 2);
    // The screen field ends the reply. A field printed after it would be taken for the start of
    // the next answer.
    if (name == "screen") return fields;
  }
}

std::vector<std::string> SimProcess::well() {
  send("well");
  std::vector<std::string> rows;
  for (int i = 0; i < 19; ++i) rows.push_back(readLine());
  return rows;
}

int SimProcess::pixel(int x, int y) {
  send("pixel " + std::to_string(x) + " " + std::to_string(y));
  const std::string line = readLine();
  return std::stoi(line.substr(line.find('=') + 1));
}

int SimProcess::finish() {
  close(toChild_);
  toChild_ = -1;
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal has no exit status and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
