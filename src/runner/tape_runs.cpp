/*
 * Replays a recorded tape through a headless shell and prints how the program ended. The tape's
 * bytes become a token stream, the replay device is built on those tokens and the shell, and the
 * game runs on that device inside replayProgram. A script runner with an empty script serves just
 * for its print methods. A failed replay writes to standard error and skips the results.
 */
#include "runner/tape_runs.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "files/utf8_path.h"
#include "headless/headless_device.h"
#include "runner/script_runner.h"
#include "shell/program.h"
#include "tapes/replay_device.h"
#include "tapes/tape_reader.h"
#include "tapes/token_source.h"

namespace runner {

namespace {

std::string hex(std::uint64_t value) {
  // Sixteen digits and the closing null; zero padding keeps digests equally wide, so 255 gives
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

int replayTape(const std::string& file, bool everyFrame, const FilePlaces& places) {
  const std::optional<tapes::TapeBytes> read =
      tapes::openTapeForReplay(pathFromUtf8(file), std::cerr);
  if (!read) return tapes::kReplayFailed;
  // A reference into `read`, which therefore has to outlive the replay.
  const tapes::Tape& recorded = read->tape;
  tapes::TokenStream tokens(read->bytes);

  HeadlessDevice::Options shellOptions;
  shellOptions.files = places;
  HeadlessDevice shell(shellOptions);
  tapes::ReplayDevice::Options options;
  options.keepFrameHashes = everyFrame;
  tapes::ReplayDevice device(recorded, tokens, shell, options);
  auto screen = std::make_unique<ScreenServices>(device, recorded.header.seed);
  auto game = std::make_unique<Game>(*screen);
  std::istringstream noScript;
  const char stackBase = 0;
  ScriptRunner runner(noScript, std::cout, shell, *game, &stackBase);

  const tapes::ReplayEnd end =
      tapes::replayProgram(recorded, device, [&] { return runScreens(*game); });
  // The failure text, not the status, decides whether results are printed; the status is returned
  // either way.
  if (!end.failure.empty()) {
    std::cerr << "moldrake: " << end.failure << '\n';
    return end.status;
  }
  runner.printState();
  runner.printScores();
  runner.printText();
  if (everyFrame) {
    std::uint64_t n = 0;
    for (std::uint64_t digest : device.frameDigests())
      std::cout << "frame " << ++n << ": " << hex(digest) << '\n';
  }
  std::cout << "time: " << static_cast<double>(device.lastReadingMicros()) / 1000000.0 << '\n'
            << "frames: " << device.framesShown() << '\n'
            << "frames digest: " << hex(device.framesDigest()) << '\n';
  std::cout.flush();
  return end.status;
}

}  // namespace runner
