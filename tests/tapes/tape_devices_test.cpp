#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "machine/key_buffer.h"
#include "program_version.h"
#include "support/test_support.h"
#include "tapes/recording_device.h"
#include "tapes/replay_device.h"
#include "tapes/tape_reader.h"

namespace {

// A headless machine whose window is closed at the given key poll.
class ClosingDevice : public HeadlessDevice {
 public:
  explicit ClosingDevice(int closeAtPoll) : closeAt_(closeAtPoll) {}
  std::string takeKey() override {
    // Counted before the comparison, so polls are numbered from 1; the throw comes before the
    // headless device is asked, and that poll takes no key.
    if (++polls_ == closeAt_) throw WindowClosed{};
    return HeadlessDevice::takeKey();
  }

 private:
  int closeAt_;
  int polls_ = 0;
};

// Asks the device what a game asks, in a fixed order, and notes every answer and what the game
// sees of its tune queue, so two runs can be compared answer by answer.
std::vector<std::string> play(Device& device, int rounds) {
  std::vector<std::string> seen;
  auto note = [&seen](const std::string& what, long long value) {
    seen.push_back(what + " " + std::to_string(value));
  };
  Frame frame{};
  Palette palette{};
  note("graphics", device.openGraphics());
  for (int i = 0; i < rounds; ++i) {
    const std::int64_t start = device.fineMicros();
    note("clock", start);
    if (i % 10 == 0) {
      // A tune: the voice takes its tones while the game goes on.
      for (int t = 0; t < 6; ++t) device.queueTone(Tone{440.0 + t, 3000});
      device.tonesQueued();
    }
    note("queue", static_cast<long long>(device.tonesWaiting()));
    const std::string key = device.takeKey();
    seen.push_back("key [" + key + "]");
    note("shift", device.shiftState());
    if (i % 25 == 0) device.clearShiftState();
    // Round 0 writes 0 over 0; each later round lights one more pixel, so its frame differs from
    // the one before.
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    note("present", device.present(frame, palette));
    device.sleepUntil(start + 16667);
    note("clock", device.fineMicros());
  }
  return seen;
}

struct Recorded {
  std::vector<std::string> seen;
  tapes::Tape tape;
};

Recorded record(HeadlessDevice& device, int rounds, bool stopped) {
  TempDir dir;
  const auto file = dir.path() / "t.mdr";
  Recorded result;
  {
    tapes::TapeWriter writer(file, tapes::RecordingDevice::headerFor(device, std::nullopt));
    tapes::RecordingDevice recorder(device, writer);
    try {
      result.seen = play(recorder, rounds);
    } catch (const WindowClosed&) {
      result.seen.push_back("closed");
    }
    writer.finish({stopped ? tapes::TapeEnd::How::Stopped : tapes::TapeEnd::How::Exited, 0});
  }
  result.tape = tapes::readTapeFile(file);
  return result;
}

// The second wakeup is set inside the first, so their order is fixed. Both fall well within the
// 100 rounds of 16667 µs, about 1.67 s, that the tests play.
void scriptKeys(HeadlessDevice& device) {
  // Keys and modifiers at odd moments, as a player gives them.
  device.setWakeup(50000, [&device] {
    device.pushKey("a");
    device.hold(shiftbit::kLeftShift);
    device.setWakeup(300000, [&device] {
      device.pushKey(KeyBuffer::extended(scan::kUp));
      device.release(shiftbit::kLeftShift);
      device.hold(shiftbit::kCtrl);
    });
  });
}

TEST(TapeDevices, AReplayGivesTheGameEveryAnswerTheRecordingGave) {
  HeadlessDevice device;
  scriptKeys(device);
  const Recorded recorded = record(device, 100, false);
  HeadlessDevice shell;
  tapes::ReplayDevice replay(recorded.tape, shell, {});
  EXPECT_EQ(play(replay, 100), recorded.seen);
  EXPECT_TRUE(replay.atEnd());
  EXPECT_EQ(replay.framesShown(), 100u);
  // The tunes were played and seen to leave the queue.
  EXPECT_NE(std::find(recorded.seen.begin(), recorded.seen.end(), "queue 6"), recorded.seen.end());
}

// The same script runs on two devices, one bare and one behind the recorder; their clocks are
// virtual, so the lists can be compared exactly, clock readings included.
TEST(TapeDevices, RecordingChangesNothingTheGameSees) {
  HeadlessDevice plain;
  scriptKeys(plain);
  const std::vector<std::string> seen = play(plain, 100);
  HeadlessDevice device;
  scriptKeys(device);
  EXPECT_EQ(record(device, 100, false).seen, seen);
}

TEST(TapeDevices, AGameThatAsksOtherwiseStopsAtTheFirstAnswerTheTapeDoesNotHold) {
  HeadlessDevice device;
  Recorded recorded = record(device, 3, false);
  const std::string says =
      "the tape ends at answer 3: the game asked for the modifier keys where the tape holds a key";
  // Recorded by this very program the version is no reason, and is not named; by another, it
  // may be.
  for (const std::string& version : {recorded.tape.header.programVersion, std::string("0.0.1")}) {
    SCOPED_TRACE(version);
    recorded.tape.header.programVersion = version;
    HeadlessDevice shell;
    tapes::ReplayDevice replay(recorded.tape, shell, {});
    replay.openGraphics();  // answer 1
    replay.fineMicros();    // answer 2
    try {
      replay.shiftState();  // the tape holds a key poll here
      ADD_FAILURE() << "no divergence";
    } catch (const TapeDiverged& e) {
      EXPECT_EQ(e.answer, 3u);
      EXPECT_EQ(tapes::divergedReason(recorded.tape, e),
                version == "0.0.1"
                    ? says + " (it was recorded by version 0.0.1, and this is version " +
                          kProgramVersion + ")"
                    : says);
    }
  }
}

TEST(TapeDevices, AGameThatAsksPastTheEndOfTheTape) {
  for (const bool stopped : {false, true}) {
    HeadlessDevice device;
    const Recorded recorded = record(device, 3, stopped);
    HeadlessDevice shell;
    tapes::ReplayDevice replay(recorded.tape, shell, {});
    if (stopped) {
      // The recording was stopped from outside there: the replay has simply reached its end.
      EXPECT_THROW(play(replay, 4), ReplayFinished);
    } else {
      EXPECT_THROW(play(replay, 4), TapeDiverged);
    }
  }
}

TEST(TapeDevices, AClosedWindowIsOnTheTapeAndClosesTheReplayAtTheSameAnswer) {
  ClosingDevice device(7);
  const Recorded recorded = record(device, 20, false);
  ASSERT_EQ(recorded.seen.back(), "closed");
  HeadlessDevice shell;
  tapes::ReplayDevice replay(recorded.tape, shell, {});
  std::vector<std::string> seen;
  try {
    seen = play(replay, 20);
  } catch (const WindowClosed&) {
    seen = {"closed"};
  }
  EXPECT_EQ(seen.back(), "closed");
  EXPECT_TRUE(replay.atEnd());
}

// A headless machine that notes its clock at every frame it is shown.
class FrameClock : public HeadlessDevice {
 public:
  bool present(const Frame& frame, const Palette& palette) override {
    shownAt.push_back(now());
    return HeadlessDevice::present(frame, palette);
  }
  std::vector<std::int64_t> shownAt;
};

// Waits for a key as "press any key" does, without reading the clock: polls, sleeps with no
// deadline in reach, takes the key; then shows the next frame.
void showAfterEachKey(Device& device, int keys) {
  Frame frame{};
  const Palette palette{};
  device.openGraphics();
  device.fineMicros();
  device.present(frame, palette);
  // Shows keys + 1 frames in all: 2 keys give 3. The sleep's deadline, 2^60 µs, is some 36,500
  // years off, and a waking without a key just polls again.
  for (int i = 1; i <= keys; ++i) {
    while (device.takeKey().empty()) device.sleepUntil(std::int64_t{1} << 60);
    frame[0] = static_cast<std::uint8_t>(i);
    device.present(frame, palette);
  }
}

TEST(TapeDevices, APacedReplayShowsEachFrameAsLongAfterTheFirstAsTheRecordingDid) {
  FrameClock device;
  device.setWakeup(1500000, [&device] {
    device.pushKey(" ");
    device.setWakeup(2700000, [&device] { device.pushKey("\r"); });
  });
  TempDir dir;
  const auto file = dir.path() / "t.mdr";
  {
    tapes::TapeWriter writer(file, tapes::RecordingDevice::headerFor(device, std::nullopt));
    tapes::RecordingDevice recorder(device, writer);
    showAfterEachKey(recorder, 2);
    writer.finish({tapes::TapeEnd::How::Exited, 0});
  }
  const tapes::Tape tape = tapes::readTapeFile(file);
  ASSERT_EQ(device.shownAt.size(), 3u);

  FrameClock shell;
  shell.setWakeup(100000, [] {});  // the window's clock has run a while before the replay
  shell.sleepUntil(100000);
  tapes::ReplayDevice replay(tape, shell, {.paced = true});
  showAfterEachKey(replay, 2);
  EXPECT_TRUE(replay.atEnd());
  ASSERT_EQ(shell.shownAt.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    const std::int64_t recorded = device.shownAt[i] - device.shownAt[0];
    const std::int64_t replayed = shell.shownAt[i] - shell.shownAt[0];
    EXPECT_NEAR(static_cast<double>(replayed), static_cast<double>(recorded), 1000.0)
        << "frame " << i;
  }

  // As fast as it can, the replay waits for nothing.
  FrameClock fast;
  tapes::ReplayDevice unpaced(tape, fast, {});
  showAfterEachKey(unpaced, 2);
  ASSERT_EQ(fast.shownAt.size(), 3u);
  EXPECT_LT(fast.shownAt[2] - fast.shownAt[0], 1000);
}

TEST(TapeDevices, TheHeaderKeepsTheSeedAndTheStart) {
  HeadlessDevice::Options options;
  options.startOfDayMicros = 3600LL * 1000000;
  HeadlessDevice device(options);
  const tapes::TapeHeader header = tapes::RecordingDevice::headerFor(device, 42);
  EXPECT_EQ(header.seed, 42u);
  EXPECT_EQ(header.startOfDayMicros, 3600LL * 1000000);
}

// A data file and a score file in a folder of their own, and what a game asks of them.
class TapedFiles : public testing::Test {
 protected:
  void SetUp() override {
    write("FONT.DAT", "glyphs");
    write("Scores.dat", "old table");
  }
  void write(const char* name, const std::string& bytes) const {
    std::ofstream(dir_.path() / name, std::ios::binary) << bytes;
  }
  HeadlessDevice::Options folder() const {
    HeadlessDevice::Options options;
    options.files.dataFolder = dir_.path();
    options.files.scoresFolder = dir_.path();
    return options;
  }
  // The update writes "new" and keeps in `given` the bytes it was given.
  std::vector<FileAnswer> ask(Device& device) {
    return {device.findDataFile("font.dat"), device.findDataFile("SCREEN.PIC"),
            device.readDataFile("font.Dat"),
            device.updateScoreFile("scores.dat", [this](std::string_view now) {
              given_ = std::string(now);
              return std::string("new");
            })};
  }
  tapes::Tape recordAsking() {
    HeadlessDevice device(folder());
    const auto file = dir_.path() / "t.mdr";
    {
      tapes::TapeWriter writer(file, tapes::RecordingDevice::headerFor(device, std::nullopt));
      tapes::RecordingDevice recorder(device, writer);
      recorded_ = ask(recorder);
      writer.finish({tapes::TapeEnd::How::Exited, 0});
    }
    return tapes::readTapeFile(file);
  }
  static std::string seen(const FileAnswer& a) {
    return a.name + "|" + a.bytes + "|" + a.error + "|" + (a.missing ? "missing" : "");
  }

  TempDir dir_;
  std::vector<FileAnswer> recorded_;
  std::string given_;
};

TEST_F(TapedFiles, AReplayGivesTheRecordedAnswersAndLeavesTheScoreFileAlone) {
  const tapes::Tape tape = recordAsking();
  EXPECT_EQ(readFileBytes(dir_.path() / "Scores.dat"), "new table");
  // The data file is on the tape by its digest, the score file whole.
  ASSERT_EQ(tape.tokens.size(), 4u);
  EXPECT_EQ(tape.tokens[2].file->answer.bytes, "");
  EXPECT_EQ(tape.tokens[2].file->size, 6u);
  EXPECT_EQ(tape.tokens[3].file->answer.bytes, "old table");
  EXPECT_TRUE(tape.tokens[3].file->read);
  given_.clear();

  write("Scores.dat", "the player's own table");
  HeadlessDevice shell(folder());
  tapes::ReplayDevice replay(tape, shell, {});
  const std::vector<FileAnswer> replayed = ask(replay);
  ASSERT_EQ(replayed.size(), recorded_.size());
  for (std::size_t i = 0; i < replayed.size(); ++i)
    EXPECT_EQ(seen(replayed[i]), seen(recorded_[i])) << "answer " << i + 1;
  EXPECT_EQ(seen(replayed[2]), "FONT.DAT|glyphs||");
  EXPECT_EQ(seen(replayed[3]), "Scores.dat|||");
  EXPECT_EQ(given_, "old table") << "the update is given the bytes recorded";
  EXPECT_TRUE(replayed[1].missing);
  EXPECT_TRUE(replay.atEnd());
  EXPECT_EQ(readFileBytes(dir_.path() / "Scores.dat"), "the player's own table");
}

TEST_F(TapedFiles, AnotherCallANameOrTableOrDataFileStopsTheReplay) {
  const tapes::Tape tape = recordAsking();
  struct Case {
    const char* what;
    std::function<void(Device&)> differently;  // after the first answer
    std::uint64_t answer;
    std::string says;  // what is wrong with a data file, if that is the cause
    std::function<void()> before = [] {};
  };
  const Case cases[] = {
      {.what = "another call",
       .differently = [](Device& d) { d.readDataFile("SCREEN.PIC"); },
       .answer = 2,
       .says = ""},
      {.what = "another name",
       .differently = [](Device& d) { d.findDataFile("BLOCKS.PIC"); },
       .answer = 2,
       .says = ""},
      {.what = "another table written",
       .differently =
           [](Device& d) {
             d.findDataFile("SCREEN.PIC");
             d.readDataFile("font.Dat");
             d.updateScoreFile("scores.dat", [](std::string_view) { return std::string("old"); });
           },
       .answer = 4,
       .says = ""},
      {.what = "another font",
       .differently =
           [](Device& d) {
             d.findDataFile("SCREEN.PIC");
             d.readDataFile("font.Dat");
           },
       .answer = 3,
       .says = "FONT.DAT is not the one the tape was recorded with",
       .before = [this] { write("FONT.DAT", "glyphz"); }},
      {.what = "no font",
       .differently =
           [](Device& d) {
             d.findDataFile("SCREEN.PIC");
             d.readDataFile("font.Dat");
           },
       .answer = 3,
       .says =
           "FONT.DAT: the tape was recorded with it, and the data folder's cannot be read (No such "
           "file or directory)",
       .before = [this] { std::filesystem::remove(dir_.path() / "FONT.DAT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("FONT.DAT", "glyphs");
    c.before();
    HeadlessDevice shell(folder());
    tapes::ReplayDevice replay(tape, shell, {});
    replay.findDataFile("font.dat");
    try {
      c.differently(replay);
      ADD_FAILURE() << "no divergence";
    } catch (const TapeDiverged& e) {
      EXPECT_EQ(e.answer, c.answer);
      EXPECT_EQ(e.answer, replay.answersGiven() + 1);
      EXPECT_EQ(e.dataFile, c.says);
    }
  }
}

}  // namespace
