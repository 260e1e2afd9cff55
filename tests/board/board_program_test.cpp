#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The program on the stand-ins as a child, its standard output and error read through pipes.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    args.insert(args.begin(), MOLDRAKE_BOARD_FAKE);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  // Reads the child's output until it holds `text` (true) or the pipe ends or 30 s pass.
  bool waitFor(bool fromErr, const std::string& text) {
    std::string& seen = fromErr ? errText : outText;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
  int port() {
    if (!waitFor(false, "\n")) return -1;
    const std::size_t colon = outText.rfind(':');
    return std::stoi(outText.substr(colon + 1));
  }
  int exitStatus() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void signal(int sig) { ::kill(pid_, sig); }

  std::string outText, errText;

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

TEST(BoardProgram, AWrongCommandLineEndsWithItsReasonAndStatus2) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--db", "memory:"}, "--listen and --db are both needed"},
      {{"--listen", "127.0.0.1", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", "127.0.0.1:65536", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", ":80", "--db", "memory:"}, "--listen takes ADDR:PORT"},
      {{"--listen", "127.0.0.1:0", "--db", "mysql://x", "--data", MOLDRAKE_DATA},
       "--db: not a database URL"},
      {{"--listen", "127.0.0.1:0", "--db", "memory:", "--workers", "0"}, "--workers takes"},
  };
  for (const auto& c : cases) {
    Child child(c.args);
    EXPECT_EQ(child.exitStatus(), 2);
    child.waitFor(true, "\n");
    EXPECT_NE(child.errText.find(c.reason), std::string::npos) << child.errText;
  }
}

TEST(BoardProgram, AnAddressThatCannotBeHadOrNoDataFilesEndWithStatus1) {
  Child missing({"--listen", "127.0.0.1:0", "--db", "memory:", "--data", "/nonexistent"});
  EXPECT_EQ(missing.exitStatus(), 1);
  missing.waitFor(true, "\n");
  EXPECT_NE(missing.errText.find("data files"), std::string::npos) << missing.errText;
  Child notLocal({"--listen", "192.0.2.1:8080", "--db", "memory:", "--data", MOLDRAKE_DATA});
  EXPECT_EQ(notLocal.exitStatus(), 1);
  notLocal.waitFor(true, "\n");
  EXPECT_NE(notLocal.errText.find("cannot listen on 192.0.2.1:8080"), std::string::npos);
}

TEST(BoardProgram, SigtermAnswersTheRequestUnderWayThenEnds0) {
  for (const int sig : {SIGTERM, SIGINT}) {
    Child child({"--listen", "127.0.0.1:0", "--db", "memory:", "--data", MOLDRAKE_DATA});
    const int port = child.port();
    ASSERT_GT(port, 0) << child.outText;
    std::future<int> answer = std::async(std::launch::async, [port] {
      httplib::Client client("127.0.0.1", port);
      const httplib::Result r = client.Post("/api/tapes", "hold\nrun ANN|10\n", "text/plain");
      return r ? r->status : -1;
    });
    ASSERT_TRUE(child.waitFor(true, "holding"));
    child.signal(sig);
    EXPECT_EQ(answer.get(), 201);
    EXPECT_EQ(child.exitStatus(), 0);
  }
}

}  // namespace
