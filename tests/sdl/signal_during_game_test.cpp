// The program on the window device (display-less driver) in a process of its own, stopped by a
// signal during a game and during the name entry: the game ends as Esc would, its score kept
// in scores.dat, and the program leaves at once with status 0.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/game.h"
#include "machine/key_buffer.h"
#include "present/screen_services.h"
#include "sdl/sdl_device.h"
#include "shell/program.h"
#include "support/score_records.h"

#include "child_processes.h"
#include "support/condition_wait.h"

namespace fs = std::filesystem;

namespace {

// Where the player stops and the test sends its signal.
enum class StopAt { Play, Entry };

// A player at the window device's keyboard: Enter at the menu, the fast drop held in play; for
// the entry, Esc once the score beats the table's 1 and the letters "ab". Keys are given only
// once the screen has waited for one, after its flush of the keys typed ahead. When the moment
// has come, the score goes to the file `ready`, which tells the test to send the signal.
class Player : public Device {
 public:
  static constexpr std::int64_t kKeyStepMicros = 10000;

  Player(SdlDevice& device, StopAt stop) : device_(device), stop_(stop) {}
  void watch(const Game& game) { game_ = &game; }

  std::string takeKey() override {
    std::string key = device_.takeKey();  // a signal's close request is thrown from here
    if (!key.empty() || game_ == nullptr) return key;
    follow();
    const ScreenId at = game_->current;
    const int score = game_->state.score;
    // The moment in play needs no key, so no wait for one either: a game behind its time (a slow
    // build on a busy machine) may not sleep between shapes, and would drop on to its end.
    if (stop_ == StopAt::Play && at == ScreenId::ShapeStart && score > 1) tellReady(score);
    if (!waited_) return key;
    if (at == ScreenId::RunMainMenu && !started_) {
      started_ = true;
      return std::string(1, keycode::kEnter);
    }
    if (at == ScreenId::ShapeStart && score > 1 && stop_ == StopAt::Entry && !ended_) {
      ended_ = true;
      return std::string(1, keycode::kEsc);
    }
    if (at == ScreenId::ShowScoreTable && stop_ == StopAt::Entry) {
      if (typed_ < 2) return std::string(1, "ab"[typed_++]);
      tellReady(score);
    }
    return key;
  }
  void sleepUntil(std::int64_t deadline) override {
    follow();
    waited_ = true;
    // No key ever comes from the display-less driver: a wait for one ends soon, for the next.
    device_.sleepUntil(std::min(deadline, device_.fineMicros() + kKeyStepMicros));
  }
  int shiftState() override {
    const int held = device_.shiftState();
    const bool dropping = game_ != nullptr && game_->current == ScreenId::ShapeStart && !ready_;
    return dropping ? held | shiftbit::kLeftShift : held;
  }

  bool openGraphics() override { return device_.openGraphics(); }
  std::string graphicsError() const override { return device_.graphicsError(); }
  void closeGraphics() override { device_.closeGraphics(); }
  bool present(const Frame& frame, const Palette& palette) override {
    return device_.present(frame, palette);
  }
  std::int64_t nextPresentMicros() const override { return device_.nextPresentMicros(); }
  void clearShiftState() override { device_.clearShiftState(); }
  std::int64_t fineMicros() override { return device_.fineMicros(); }
  std::int64_t startOfDayMicros() const override { return device_.startOfDayMicros(); }
  bool queueTone(const Tone& tone) override { return device_.queueTone(tone); }
  std::size_t tonesWaiting() override { return device_.tonesWaiting(); }
  void tonesQueued() override { device_.tonesQueued(); }
  void textClear() override { device_.textClear(); }
  void textPrint(int row, std::string_view text) override { device_.textPrint(row, text); }
  void errorLine(std::string_view line) override { device_.errorLine(line); }
  void textNote(std::string_view note) override { device_.textNote(note); }
  FileAnswer findDataFile(std::string_view name) override { return device_.findDataFile(name); }
  FileAnswer readDataFile(std::string_view name) override { return device_.readDataFile(name); }
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override {
    return device_.updateScoreFile(name, update);
  }

 private:
  // A new screen has not waited for a key yet.
  void follow() {
    if (game_->current == screen_) return;
    screen_ = game_->current;
    waited_ = false;
  }
  void tellReady(int score) {
    if (ready_) return;
    ready_ = true;
    std::ofstream("ready.new") << score;
    std::rename("ready.new", "ready");
  }

  SdlDevice& device_;
  StopAt stop_;
  const Game* game_ = nullptr;
  ScreenId screen_ = ScreenId::End;
  bool waited_ = false;
  bool started_ = false;
  bool ended_ = false;
  int typed_ = 0;
  bool ready_ = false;
};

// Runs the program in the child: its status is the child's.
[[noreturn]] void runGame(const fs::path& dir, StopAt stop) {
  becomeGameProcess(dir);
  int status = 0;
  {
    SdlDevice device;
    Player player(device, stop);
    ScreenServices screen(player);
    Game game(screen);
    player.watch(game);
    status = runScreens(game);
  }
  std::fflush(stdout);
  _exit(status);
}

TEST(SignalDuringGame, KeepsTheScoreAndLeavesAtOnce) {
  const struct {
    const char* what;
    StopAt stop;
    int signal;
    const char* storedName;
  } cases[] = {
      {.what = "SIGHUP in play", .stop = StopAt::Play, .signal = SIGHUP, .storedName = "NO NAME"},
      {.what = "SIGTERM in play", .stop = StopAt::Play, .signal = SIGTERM, .storedName = "NO NAME"},
      {.what = "SIGHUP at the entry", .stop = StopAt::Entry, .signal = SIGHUP, .storedName = "AB"},
      {.what = "SIGTERM at the entry",
       .stop = StopAt::Entry,
       .signal = SIGTERM,
       .storedName = "AB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / ("moldrake-signal-" + std::to_string(random()));
    fs::create_directory(dir);
    for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
      fs::copy_file(fs::path(MOLDRAKE_SOURCE_DIR) / "data" / name, dir / name);
    }
    // Five low scores, 5 down to 1: the first landing's points enter the table.
    fs::copy_file(fs::path(MOLDRAKE_SOURCE_DIR) / "tests/demos/tapes/low-scores.dat",
                  dir / "scores.dat");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) runGame(dir, c.stop);

    if (!waitUntilExists(dir / "ready", deadlineIn(std::chrono::seconds(60)))) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "the game did not come to the moment: " << readAll(dir / "err.txt");
    }
    const int readyScore = std::stoi(readAll(dir / "ready"));
    kill(pid, c.signal);
    EXPECT_EQ(waitBounded(pid, std::chrono::seconds(20)), 0) << readAll(dir / "err.txt");
    EXPECT_EQ(readAll(dir / "out.txt"), "Thanks for playing MolDrake!\n\n");
    EXPECT_EQ(readAll(dir / "err.txt"), "");

    // The new row is the best: nothing else scored above 5.
    const std::vector<std::string> stored = storedTexts(readAll(dir / "scores.dat"));
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored[0], c.storedName);
    // In play a landing may still come before the signal is taken; at the entry nothing scores.
    const int storedScore = std::stoi(stored[1].empty() ? "0" : stored[1]);
    if (c.stop == StopAt::Entry) {
      EXPECT_EQ(storedScore, readyScore);
    } else {
      EXPECT_GE(storedScore, readyScore);
    }
    EXPECT_EQ(stored[2], "alpha");
    EXPECT_EQ(stored[9], "2");
    fs::remove_all(dir);
  }
}

}  // namespace
