/*
 * Records a fixed sequence of device calls on a tape, replays it and checks that the caller gets
 * the same answers. record() runs play() through a RecordingDevice around a headless machine,
 * finishes the tape and reads it back; a ReplayDevice then answers from that tape. Answers are
 * matched by their order, so a change to the calls in play() changes what the tapes hold and the
 * answer numbers that tests rely on. Other tests leave the recorded order, run past the end, close
 * the window or inspect the header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/control_flow.h"
#include "platform/headless/headless_device.h"
#include "platform/key_buffer.h"
#include "platform/tape/recording_device.h"
#include "platform/tape/replay_device.h"
#include "platform/tape/tape_reader.h"
#include "support/test_support.h"

namespace {

// A headless machine whose window is closed at the given key poll.
class ClosingDevice : public HeadlessDevice {
 public:
  explicit ClosingDevice(int closeAtPoll) : closeAt_(closeAtPoll) {}
  std::string takeKey() override {
    // Polls count from 1: with 7, six polls are answered and the seventh throws before a key is
    // taken.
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
    // Six tones of 3000 microseconds last 18 ms, longer than the 16667 microseconds of a round, so
    // a tune reaches past the round that queued it.
    if (i % 10 == 0) {
      // A tune: the voice takes its tones while the game goes on.
      for (int t = 0; t < 6; ++t) device.tones().tryPush(Tone{440.0 + t, 3000});
      device.tonesQueued();
    }
    note("queue", static_cast<long long>(device.tones().size()));
    const std::string key = device.takeKey();
    seen.push_back("key [" + key + "]");
    note("shift", device.shiftState());
    if (i % 25 == 0) device.clearShiftState();
    // Each round after the first sets one more pixel, so successive frames differ.
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    note("present", device.present(frame, palette));
    // The wait is measured from the round's start, so time spent within the round does not
    // lengthen it.
    device.sleepUntil(start + 16667);
    note("clock", device.fineMicros());
  }
  return seen;
}

struct Recorded {
  std::vector<std::string> seen;
  tape::Tape tape;
};

// stopped chooses the end mark on the tape, which decides how a replay reacts when it is asked for
// more.
Recorded record(HeadlessDevice& device, int rounds, bool stopped) {
  TempDir dir;
  const auto file = dir.path() / "t.mdr";
  Recorded result;
  {
    TapeWriter writer(file, RecordingDevice::headerFor(device));
    RecordingDevice recorder(device, writer);
    // When play() throws, its list is lost, so a closed run yields just "closed".
    try {
      result.seen = play(recorder, rounds);
    } catch (const WindowClosed&) {
      result.seen.push_back("closed");
    }
    writer.finish({stopped ? tape::TapeEnd::How::Stopped : tape::TapeEnd::How::Exited, 0});
  }
  // The tape is read only after the block above has destroyed the recorder and the writer.
  result.tape = tape::readTapeFile(file);
  return result;
}

// Call this before play(). The second wakeup is set from within the first: left Shift goes down at
// 50 ms and up at 300 ms, about rounds 3 to 18. The device is captured by reference and must
// outlive the script.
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
  // The shell gets no scripted keys, so the keys seen in the replay can come only from the tape.
  HeadlessDevice shell;
  ReplayDevice replay(recorded.tape, shell, {});
  EXPECT_EQ(play(replay, 100), recorded.seen);
  EXPECT_TRUE(replay.atEnd());
  EXPECT_EQ(replay.framesShown(), 100u);
  // The tunes were played and seen to leave the queue.
  EXPECT_NE(std::find(recorded.seen.begin(), recorded.seen.end(), "queue 6"), recorded.seen.end());
}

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
  const Recorded recorded = record(device, 3, false);
  HeadlessDevice shell;
  ReplayDevice replay(recorded.tape, shell, {});
  replay.openGraphics();  // answer 1
  replay.fineMicros();    // answer 2
  try {
    // Queueing tones and reading the queue's size take no answer of their own, so the key poll is
    // the third one, after the graphics and the clock.
    replay.shiftState();  // the tape holds a key poll here
    ADD_FAILURE() << "no divergence";
  } catch (const TapeDiverged& e) {
    EXPECT_EQ(e.answer, 3u);
    EXPECT_EQ(tape::divergedLine(recorded.tape, e.answer),
              "moldrake: the tape ends at answer 3: it was recorded by version " +
                  recorded.tape.header.programVersion);
  }
}

TEST(TapeDevices, AGameThatAsksPastTheEndOfTheTape) {
  for (const bool stopped : {false, true}) {
    HeadlessDevice device;
    // The tape holds three rounds and the replay plays four, so the clock reading that opens the
    // fourth is the first call without an answer.
    const Recorded recorded = record(device, 3, stopped);
    HeadlessDevice shell;
    ReplayDevice replay(recorded.tape, shell, {});
    if (stopped) {
      // The recording was stopped from outside there: the replay has simply reached its end.
      EXPECT_THROW(play(replay, 4), ReplayFinished);
    } else {
      // This recording ended by a normal exit, so a game that goes on asking is not following it.
      EXPECT_THROW(play(replay, 4), TapeDiverged);
    }
  }
}

TEST(TapeDevices, AClosedWindowIsOnTheTapeAndClosesTheReplayAtTheSameAnswer) {
  // The seventh poll falls in the round where i is 6, well before the 20 rounds are over.
  ClosingDevice device(7);
  const Recorded recorded = record(device, 20, false);
  ASSERT_EQ(recorded.seen.back(), "closed");
  HeadlessDevice shell;
  ReplayDevice replay(recorded.tape, shell, {});
  std::vector<std::string> seen;
  try {
    // If the replay did not throw, the last entry would be a clock reading and the check below
    // would fail.
    seen = play(replay, 20);
  } catch (const WindowClosed&) {
    seen = {"closed"};
  }
  EXPECT_EQ(seen.back(), "closed");
  EXPECT_TRUE(replay.atEnd());
}

TEST(TapeDevices, TheHeaderKeepsTheSeedTheStartAndTheScoreFile) {
  TempDir dir;
  // The working directory must be set before headerFor() is called, since the score file is found
  // there.
  ScopedWorkingDir here(dir.path());
  std::ofstream(dir.path() / "scores.dat", std::ios::binary) << "old table";
  HeadlessDevice::Options options;
  options.seed = 42;
  options.startOfDayMicros = 3600LL * 1000000;
  HeadlessDevice device(options);
  const tape::TapeHeader header = RecordingDevice::headerFor(device);
  EXPECT_EQ(header.seed, 42u);
  EXPECT_EQ(header.startOfDayMicros, 3600LL * 1000000);
  // Without this flag, a header that lists no files would pass the loop unnoticed.
  bool sawScores = false;
  for (const tape::TapedFile& file : header.files) {
    if (file.name == "scores.dat") {
      sawScores = true;
      EXPECT_EQ(file.kind, tape::TapedFile::Kind::Contents);
      EXPECT_EQ(file.contents, "old table");
    } else {
      // The directory holds nothing but scores.dat, so any other file listed must be marked
      // absent.
      EXPECT_EQ(file.kind, tape::TapedFile::Kind::Absent) << file.name;
    }
  }
  EXPECT_TRUE(sawScores);
}

}  // namespace
