#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/daily_seed.h"
#include "shell/program.h"
#include "tapes/recording_device.h"
#include "tapes/replay_device.h"
#include "tapes/tape_reader.h"
#include "web/web_contract.h"
#include "web/web_device.h"

// clang-format off
EM_JS(double, web_seed, (), { return Module.page.seed(); });
EM_JS(int, web_daily_date, (char* to, int size), {
  const date = Module.page.dailyDate();
  if (!date) return 0;
  stringToUTF8(date, to, size);
  return 1;
});
EM_JS(void, web_program_ended, (int status), { Module.page.ended(status); });
EM_JS(int, web_tape_to_replay, (), { return Module.page.tapeToReplay() ? 1 : 0; });
// clang-format on

namespace {

// The frames shown so far, counted and folded as a replay does, so that the page can be compared
// with a replay of its tape.
std::uint64_t framesShown = 0;
std::uint64_t framesDigest = tapes::FramesDigest().value();
tapes::FramesDigest recordedFrames;

// The session's tape, while it is written; the tape played back, while it plays.
tapes::TapeWriter* sessionTape = nullptr;
const tapes::ReplayDevice* replaying = nullptr;

// Records the session, and keeps the digest of the frames the page was given.
class PageRecorder : public tapes::RecordingDevice {
 public:
  using tapes::RecordingDevice::RecordingDevice;
  bool present(const Frame& frame, const Palette& palette) override {
    const bool taken = tapes::RecordingDevice::present(frame, palette);
    if (taken) {
      ++framesShown;
      recordedFrames.add(frame, palette);
      framesDigest = recordedFrames.value();
    }
    return taken;
  }
};

// The page's seed: the day's for a daily game (the page gives the UTC date), else a number in its
// address, which replaces the one the game takes from the clock; none when the address names none.
std::optional<std::uint64_t> pageSeed() {
  char date[16] = {};
  if (web_daily_date(date, sizeof date) != 0) {
    if (const std::optional<CalendarDate> day = parseDate(date)) return dailySeed(*day);
  }
  const double seed = web_seed();
  return seed >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(seed)) : std::nullopt;
}

// The page as always, every answer of its device written to the session's tape (a tape that
// cannot be made leaves the game as it is, unrecorded).
int record(WebDevice& device) {
  const std::optional<std::uint64_t> seed = pageSeed();
  std::unique_ptr<tapes::TapeWriter> writer;
  try {
    writer = std::make_unique<tapes::TapeWriter>(webcontract::kSessionTape,
                                                 tapes::RecordingDevice::headerFor(device, seed));
  } catch (const std::exception& e) {
    device.errorLine(std::string("moldrake: ") + e.what());
    return runProgram(device, seed);
  }
  sessionTape = writer.get();
  PageRecorder recorder(device, *writer);
  const int status = runProgram(recorder, seed);
  writer->finish({tapes::TapeEnd::How::Exited, status});
  sessionTape = nullptr;
  return status;
}

// The tape the page was given, at the pace it was recorded, with its sound; Esc leaves.
int replay(WebDevice& device) {
  // (Not readTapeForReplay: its stream would bring the C++ streams into the page.)
  std::optional<tapes::Tape> read;
  try {
    read = tapes::readTapeFile(webcontract::kReplayTape);
  } catch (const tapes::TapeError& e) {
    device.errorLine(std::string("moldrake: ") + e.what());
    return tapes::kReplayFailed;
  }
  tapes::ReplayDevice replayer(*read, device, {.paced = true});
  replaying = &replayer;
  struct Played {
    ~Played() { replaying = nullptr; }
  } played;
  const tapes::ReplayEnd end = tapes::replayProgram(
      *read, replayer, [&] { return runProgram(replayer, read->header.seed); });
  framesShown = replayer.framesShown();
  framesDigest = replayer.framesDigest();
  if (!end.failure.empty()) device.errorLine("moldrake: " + end.failure);
  return end.status;
}

}  // namespace

// The page's calls for the tapes.
extern "C" {

// The session's tape with an end after what was played so far, written to kSessionTapeSoFar; 0
// when there is none.
EMSCRIPTEN_KEEPALIVE int moldrake_tape_so_far() {
  return sessionTape != nullptr && sessionTape->copySoFar(webcontract::kSessionTapeSoFar) ? 1 : 0;
}

// The frames shown so far (or by the replay that ended), and their digest as 16 hex digits.
EMSCRIPTEN_KEEPALIVE double moldrake_frames_shown() {
  return static_cast<double>(framesShown);
}

// The tape's clock as the game last read it in the replay that plays, in microseconds; -1 when
// none plays.
EMSCRIPTEN_KEEPALIVE double moldrake_replay_micros() {
  return replaying != nullptr ? static_cast<double>(replaying->lastReadingMicros()) : -1;
}

EMSCRIPTEN_KEEPALIVE const char* moldrake_frames_digest() {
  static char text[17];
  for (int i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(framesDigest >> (60 - 4 * i)) & 15];
  text[16] = '\0';
  return text;
}
}

// The game in a web page: the program on the page's device, recorded; or a tape the page was
// given, played back. The page offers to play again once it has ended.
int main() {
  int status = 0;
  {
    WebDevice device;
    status = web_tape_to_replay() != 0 ? replay(device) : record(device);
  }
  web_program_ended(status);
  return status;
}
