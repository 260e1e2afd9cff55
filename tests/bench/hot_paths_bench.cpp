// The hot paths: one pass of the play loop, a landing that clears four rows, the flood fill, the
// conversion of the frame to the window's 32-bit pixels, the runner's speed over real time on
// whole games, the replay of each golden tape in this process, and the verifier's, on the golden
// tapes and on a short game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/file_places.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "play/pass.h"
#include "play/play_fixture.h"
#include "play/resolve_landing.h"
#include "present/default_palette.h"
#include "shell/program.h"
#include "support/sim_run.h"
#include "support/test_support.h"
#include "tapes/replay_device.h"
#include "tapes/tape_format.h"
#include "tapes/tape_reader.h"
#include "verify/tape_verdict.h"

#ifdef MOLDRAKE_BENCH_FRAME_SCALER
#include "sdl/frame_scaler.h"
#include "sdl/screen_layout.h"
#endif

namespace {

// The play fixture of the tests (a bare well, solid cell images) outside a test.
class Well : public PlayTest {
 public:
  void TestBody() override {}
  using PlayTest::fillRow;
  using PlayTest::game;
  using PlayTest::machine;
  using PlayTest::placeShape;
  using PlayTest::shapeColour;
  using PlayTest::state;
};

void BM_PlayPass(benchmark::State& bench) {
  auto well = std::make_unique<Well>();
  PassCounters counters;
  auto fresh = [&] {
    fillPlace(well->machine.screen, place::kWell, 0);
    well->placeShape(3, 100, 0, 1);
    counters = PassCounters{gravityPeriod(well->game)};
  };
  fresh();
  for (auto _ : bench) {
    try {
      if (runPass(well->game, counters) == PassResult::Falling) continue;
    } catch (const ScriptEnded&) {
      // The test machine's virtual hour is over: a new machine for the next passes.
      bench.PauseTiming();
      well = std::make_unique<Well>();
      bench.ResumeTiming();
    }
    bench.PauseTiming();
    fresh();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_PlayPass);

void BM_ResolveLandingFourRows(benchmark::State& bench) {
  auto well = std::make_unique<Well>();
  for (auto _ : bench) {
    bench.PauseTiming();
    fillPlace(well->machine.screen, place::kWell, 0);
    for (int r = 0; r < 4; ++r) well->fillRow(180 - 10 * r, Well::shapeColour(3));
    well->state.meterY = place::kMeterBottomY;  // an empty meter: no level-up in the middle
    well->state.rowsTotal = 0;
    well->state.rowsCleared = 0;
    well->state.level = 1;
    bench.ResumeTiming();
    try {
      resolveLanding(well->game);
    } catch (const ScriptEnded&) {
      bench.PauseTiming();
      well = std::make_unique<Well>();
      bench.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ResolveLandingFourRows)->Unit(benchmark::kMicrosecond);

// The flood fill: the open screen (one region of 64000 pixels), a small closed box such as a
// glyph or a panel fills, and a comb of walls whose region winds through every row many times.
void BM_FloodFill(benchmark::State& bench) {
  TestMachine m;
  ScreenServices& screen = m.screen;
  int x = 0, y = 0;
  switch (bench.range(0)) {
    case 0:  // the open screen
      x = 160, y = 100;
      break;
    case 1:  // a 6x8 box
      screen.drawBox(100, 100, 107, 109, 255);
      x = 103, y = 104;
      break;
    default:  // walls every 4 columns, open at the top and the bottom in turn
      for (int wx = 3; wx < kScreenWidth; wx += 4) {
        const int gap = (wx / 4) % 2 == 0 ? 0 : kScreenHeight - 1;
        for (int wy = 0; wy < kScreenHeight; ++wy)
          if (wy != gap) screen.setPixel(wx, wy, 255);
      }
      break;
  }
  int paint = 1;
  for (auto _ : bench) {
    screen.floodFill(x, y, paint, 255);
    paint = 3 - paint;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloodFill)->Arg(0)->Arg(1)->Arg(2);

std::array<std::uint32_t, 256> colours32() {
  std::array<std::uint32_t, 256> colours{};
  const Palette palette = defaultVgaPalette();
  for (std::size_t i = 0; i < 256; ++i) {
    auto eight = [](std::uint8_t level) { return static_cast<std::uint32_t>(level * 255 / 63); };
    colours[i] =
        0xFF000000u | eight(palette[i].r) << 16 | eight(palette[i].g) << 8 | eight(palette[i].b);
  }
  return colours;
}

Frame sampleFrame() {
  Frame frame{};
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37 % 251);
  return frame;
}

// Palette indexes to 32-bit pixels, one lookup a pixel, at the screen's own size.
void BM_FrameToPixelsLookup(benchmark::State& bench) {
  const Frame frame = sampleFrame();
  const auto colours = colours32();
  std::vector<std::uint32_t> pixels(frame.size());
  for (auto _ : bench) {
    for (std::size_t i = 0; i < frame.size(); ++i) pixels[i] = colours[frame[i]];
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_FrameToPixelsLookup);

// The digest a replay takes of every frame it shows.
void BM_FrameDigest(benchmark::State& bench) {
  const Frame frame = sampleFrame();
  const Palette palette = defaultVgaPalette();
  for (auto _ : bench) benchmark::DoNotOptimize(tapes::frameDigest(frame, palette));
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_FrameDigest)->Unit(benchmark::kMicrosecond);

#ifdef MOLDRAKE_BENCH_FRAME_SCALER
// The window device's own conversion and scaling, into windows of common sizes.
void BM_FrameScalerDraw(benchmark::State& bench) {
  const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
  FrameScaler scaler(layoutForWindow(width, height));
  const Frame frame = sampleFrame();
  const auto colours = colours32();
  std::vector<std::uint32_t> image(static_cast<std::size_t>(width * height));
  for (auto _ : bench) {
    scaler.draw(frame, colours, image.data(), width * 4);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameScalerDraw)->Args({640, 480})->Args({1280, 960})->Args({1920, 1080});
#endif

// A whole game on the runner: start at level 1, let every shape fall where it spawns until the
// well is full (about 40 s), the game-over wipe and banner, and on to the menu. Reports virtual
// seconds per wall second.
void BM_RunnerWholeGame(benchmark::State& bench) {
  TempDir dir;
  copyDataFiles(dir.path());
  const double virtualSeconds = 3 + 60;
  const std::string script = "wait 3\nkey Enter\nwait 60\n";
  double wallSeconds = 0;
  for (auto _ : bench) {
    const auto start = std::chrono::steady_clock::now();
    const SimResult run = runSim(dir.path(), script, {"--seed", "5"});
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.status != 0) bench.SkipWithError(("moldrake-sim failed: " + run.err).c_str());
  }
  bench.counters["speedup"] =
      benchmark::Counter(virtualSeconds * static_cast<double>(bench.iterations()) / wallSeconds);
}
BENCHMARK(BM_RunnerWholeGame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The golden tapes, in name order, for the replay's cases.
std::vector<std::filesystem::path> goldenTapes() {
  std::vector<std::filesystem::path> tapes;
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir() / "tests/demos/tapes"))
    if (entry.path().extension() == ".mdr") tapes.push_back(entry.path());
  std::sort(tapes.begin(), tapes.end());
  return tapes;
}

// One golden tape replayed in this process as the runner's --replay does it, as fast as it can,
// with the frames' digest (as the runner prints it) or without (as a verifier wants only the
// runs). Reports minutes of recorded play replayed per second of the processor.
void BM_ReplayTape(benchmark::State& bench, const std::filesystem::path& file, bool digestFrames) {
  std::ostringstream err;
  const std::optional<tapes::Tape> recorded = tapes::readTapeForReplay(file, err);
  if (!recorded) {
    bench.SkipWithError(err.str().c_str());
    return;
  }
  HeadlessDevice::Options shellOptions;
  shellOptions.files.dataFolder = sourceDir() / "data";
  std::int64_t playMicros = 0;
  for (auto _ : bench) {
    HeadlessDevice shell(shellOptions);
    tapes::ReplayDevice device(*recorded, shell, {.digestFrames = digestFrames});
    auto screen = std::make_unique<ScreenServices>(device, recorded->header.seed);
    auto game = std::make_unique<Game>(*screen);
    const tapes::ReplayEnd end =
        tapes::replayProgram(*recorded, device, [&] { return runScreens(*game); });
    if (!end.failure.empty()) {
      bench.SkipWithError(end.failure.c_str());
      return;
    }
    playMicros += device.lastReadingMicros();
    benchmark::DoNotOptimize(device.framesDigest());
  }
  bench.counters["play_min_per_s"] =
      benchmark::Counter(static_cast<double>(playMicros) / 60e6, benchmark::Counter::kIsRate);
}

// The recorded clock's length of a tape: its last reading, when played to its end.
std::int64_t tapeClockMicros(const tapes::Tape& recorded, const FilePlaces& places) {
  HeadlessDevice::Options shellOptions;
  shellOptions.files = places;
  HeadlessDevice shell(shellOptions);
  tapes::ReplayDevice device(recorded, shell, {.digestFrames = false});
  auto screen = std::make_unique<ScreenServices>(device, recorded.header.seed);
  auto game = std::make_unique<Game>(*screen);
  tapes::replayProgram(recorded, device, [&] { return runScreens(*game); });
  return device.lastReadingMicros();
}

// A short game, as most a board is sent are: the menu, four shapes dropped (some 10 s), Esc, a
// name typed at the entry, the table and out: some 20 s on the tape's clock. The score beats the
// low table it is recorded with, so the game is a run.
std::string shortGameTape() {
  std::string script = "wait 3\nkey Enter\nwait 1\n";
  for (int shape = 0; shape < 4; ++shape)
    script +=
        "key Left\nwait 0.3\nkey Up\nwait 0.4\nhold LeftShift\nwait 0.6\n"
        "release LeftShift\nkey Right\nwait 0.4\n";
  script += "key Esc\nwait 5\ntype short\nkey Enter\nwait 1\nkey Space\nwait 1\nkey Esc\nwait 2\n";
  TempDir folder;
  copyDataFiles(folder.path());
  std::filesystem::copy_file(sourceDir() / "tests/demos/tapes/low-scores.dat",
                             folder.path() / "scores.dat");
  const SimResult run = runSim(folder.path(), script, {"--seed", "2", "--record", "t.mdr"});
  if (run.status != 0) return "";
  return readFileBytes(folder.path() / "t.mdr");
}

// A tape verified again and again on one thread: the replay without the frames' digest, and all
// that is paid for each tape around it (the tape read, the data files asked for, the program
// started). By one verifier, as the board's workers share one (what it keeps between tapes is
// kept), or each time alone (verifyTape, as the runner's --verify). Reports minutes of the tape's
// clock, and of the games it holds, verified per second of the processor.
void BM_VerifyTape(benchmark::State& bench, const std::string& bytes, bool shared) {
  if (bytes.empty()) {
    bench.SkipWithError("the tape could not be recorded");
    return;
  }
  FilePlaces places;
  places.dataFolder = sourceDir() / "data";
  const std::int64_t clockMicros = tapeClockMicros(tapes::parseTape(bytes), places);
  const verify::TapeVerifier verifier(places);
  std::uint64_t gameMicros = 0;
  for (auto _ : bench) {
    const verify::Verdict verdict =
        shared ? verifier.verify(bytes) : verify::verifyTape(bytes, places);
    if (!verdict.accepted) {
      bench.SkipWithError(verdict.message.c_str());
      return;
    }
    for (const verify::Run& run : verdict.runs) gameMicros += run.gameMicros;
  }
  const auto iterations = static_cast<double>(bench.iterations());
  bench.counters["play_min_per_s"] = benchmark::Counter(
      static_cast<double>(clockMicros) * iterations / 60e6, benchmark::Counter::kIsRate);
  bench.counters["game_min_per_s"] =
      benchmark::Counter(static_cast<double>(gameMicros) / 60e6, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  for (const std::filesystem::path& file : goldenTapes())
    for (const bool digest : {true, false})
      benchmark::RegisterBenchmark(
          ("BM_ReplayTape/" + file.stem().string() + (digest ? "/digest" : "/runs")).c_str(),
          BM_ReplayTape, file, digest)
          ->Unit(benchmark::kMillisecond);
  std::vector<std::pair<std::string, std::string>> verified;
  for (const std::filesystem::path& file : goldenTapes())
    verified.emplace_back(file.stem().string(), readFileBytes(file));
  verified.emplace_back("short-game", shortGameTape());
  for (const auto& [name, bytes] : verified)
    for (const bool shared : {true, false})
      benchmark::RegisterBenchmark(
          ("BM_VerifyTape/" + name + (shared ? "/shared" : "/alone")).c_str(), BM_VerifyTape, bytes,
          shared)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
