// The game started where sound or a display is missing: standard error holds no line of the
// libraries SDL loads, only the game's own, once. Whether a sound library is installed changes
// what it writes (PipeWire's library complains of its missing configuration), so the PipeWire
// case runs both with the library, where it is installed, and with it hidden.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "child_processes.h"
#include "support/condition_wait.h"

namespace fs = std::filesystem;

namespace {

// A bare X server, as a session started by hand has: no window manager.
class BareXServer {
 public:
  BareXServer() { display_ = startXServer("1024x768x24", pid_); }
  ~BareXServer() { endProcess(pid_); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Situation {
  const char* name;
  bool display;       // on the bare X server; else with no display at all
  const char* audio;  // SDL_AUDIODRIVER
  std::vector<std::pair<const char*, std::string>> environment;
  const char* hiddenLibrary = nullptr;  // searches for a library of this name fail
  // The one line the game writes, up to the reason ("" for none), and its status.
  std::string ownLine;
  int status;
};

struct GameRun {
  int status;
  std::string err;
};

// The game in a folder of its own with `situation`'s environment; stopped by SIGTERM once the first
// "Game Over" has written scores.dat, unless it ends by itself first.
GameRun runGame(const Situation& situation, const std::string& display, const fs::path& dir) {
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    fs::copy_file(fs::path(MOLDRAKE_SOURCE_DIR) / "data" / name, dir / name);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(100);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Nothing of the desktop the tests run on: no driver named, no session, no Wayland.
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
                             "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
      unsetenv(name);
    }
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    if (situation.display) setenv("DISPLAY", display.c_str(), 1);
    if (situation.audio) setenv("SDL_AUDIODRIVER", situation.audio, 1);
    for (const auto& [name, value] : situation.environment) setenv(name, value.c_str(), 1);
    if (situation.hiddenLibrary) {
      setenv("LD_AUDIT", MOLDRAKE_HIDE_LIBRARY, 1);
      setenv("MOLDRAKE_HIDDEN_LIBRARY", situation.hiddenLibrary, 1);
    }
    execl(MOLDRAKE_GAME, MOLDRAKE_GAME, static_cast<char*>(nullptr));
    _exit(101);
  }
  if (pid < 0) return {-3, ""};
  // Woken by a change in the folder or by the game's end, whichever comes first.
  FileChanges changes(dir / "scores.dat");
  const int endFd = processEndFd(pid);
  const Deadline until = deadlineIn(std::chrono::seconds(30));
  bool ended = false;
  while (!fs::exists(dir / "scores.dat")) {
    pollfd watched[] = {{changes.fd(), POLLIN, 0}, {endFd, POLLIN, 0}};
    if (pollUntil(watched, 2, until) <= 0) break;
    if (watched[1].revents != 0) {
      ended = true;
      break;
    }
    changes.take();
  }
  if (endFd >= 0) close(endFd);
  if (ended) {
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -2, readAll(dir / "err.txt")};
  }
  kill(pid, SIGTERM);
  const int code = waitBounded(pid, std::chrono::seconds(20));
  return {code, readAll(dir / "err.txt")};
}

TEST(QuietStart, StandardErrorHoldsOnlyTheGamesOwnLine) {
  const BareXServer server;
  std::random_device random;
  const fs::path dir = fs::temp_directory_path() / ("moldrake-quiet-" + std::to_string(random()));
  fs::create_directory(dir);
  // An ALSA configuration that defines no device at all, as on a machine without a sound card.
  std::ofstream(dir / "asound.conf") << "# nothing\n";
  const std::string withoutSound = "moldrake: playing without sound: ";
  const std::vector<Situation> situations = {
      {.name = "no sound card",
       .display = true,
       .audio = "alsa",
       .environment = {{"ALSA_CONFIG_PATH", (dir / "asound.conf").string()}},
       .ownLine = withoutSound,
       .status = 0},
      {.name = "no PulseAudio server",
       .display = true,
       .audio = "pulseaudio",
       .environment = {{"PULSE_SERVER", "unix:" + (dir / "no-server").string()}},
       .ownLine = withoutSound,
       .status = 0},
      {.name = "no PipeWire server",
       .display = true,
       .audio = "pipewire",
       .environment = {{"PIPEWIRE_REMOTE", (dir / "no-server").string()}},
       .ownLine = withoutSound,
       .status = 0},
      {.name = "no PipeWire library",
       .display = true,
       .audio = "pipewire",
       .environment = {{"PIPEWIRE_REMOTE", (dir / "no-server").string()}},
       .hiddenLibrary = "libpipewire",
       .ownLine = withoutSound,
       .status = 0},
      {.name = "no display",
       .display = false,
       .audio = "dummy",
       .environment = {},
       .ownLine = "moldrake: MolDrake Requires a VGA",
       .status = 1},
      {.name = "a display without a window manager",
       .display = true,
       .audio = "dummy",
       .environment = {},
       .ownLine = "",
       .status = 0},
  };
  // Where the library is missing the two PipeWire cases are one; say which machine this is.
  if (void* pipeWire = dlopen("libpipewire-0.3.so.0", RTLD_LAZY | RTLD_LOCAL)) {
    dlclose(pipeWire);
  } else {
    std::cout << "no PipeWire library here: its case with the library runs without it\n";
  }
  for (const Situation& situation : situations) {
    SCOPED_TRACE(situation.name);
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer's runtime takes the static TLS an audit module needs, so the library cannot
    // be hidden from a program built with it; the other builds run this case.
    if (situation.hiddenLibrary) {
      std::cout << "skipped (ThreadSanitizer): " << situation.name << '\n';
      continue;
    }
#endif
    if (situation.display && server.display().empty()) {
      std::cout << "skipped (no Xvfb): " << situation.name << '\n';
      continue;
    }
    const fs::path runDir = dir / situation.name;
    fs::create_directory(runDir);
    const GameRun run = runGame(situation, server.display(), runDir);
    EXPECT_EQ(run.status, situation.status) << run.err;
    if (situation.ownLine.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // One line, the game's: its words, then SDL's reason.
      EXPECT_EQ(run.err.rfind(situation.ownLine, 0), 0u) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_GT(run.err.size(), situation.ownLine.size() + 1) << "no reason: " << run.err;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
