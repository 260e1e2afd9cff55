// Fills a board store with made-up runs through the store's own code, for measuring the board at
// scale, and says how many runs a second it stored:
//   board_fill URL RUNS [RUNS_A_TAPE [THREADS [DATE]]]
// RUNS runs of ten thousand names, scores spread over a million, one in ten on DATE's daily board
// (default 2027-01-04), in tapes of RUNS_A_TAPE runs (default 1) stored by THREADS threads at once
// (default 4). A second fill of the same store adds runs of other games.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board_store.h"

namespace {

int numberArgument(int argc, char** argv, int at, int otherwise) {
  return argc > at ? std::atoi(argv[at]) : otherwise;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: board_fill URL RUNS [RUNS_A_TAPE [THREADS [DATE]]]\n");
    return 2;
  }
  const std::string url = argv[1];
  const long runs = std::atol(argv[2]);
  const int runsATape = numberArgument(argc, argv, 3, 1);
  const int threads = numberArgument(argc, argv, 4, 4);
  const std::string date = argc > 5 ? argv[5] : "2027-01-04";
  const std::unique_ptr<board::BoardStore> store = board::openStore(url);
  // Games of this fill apart from those of any other, so that each of its runs is listed.
  const std::string fill = std::to_string(std::random_device{}());
  const long tapes = (runs + runsATape - 1) / runsATape;
  std::atomic<long> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> storing;
  for (int t = 0; t < threads; ++t) {
    storing.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t) * 7919u + static_cast<unsigned>(fill.size()));
      for (long tape = next++; tape < tapes; tape = next++) {
        std::vector<verify::Run> tapeRuns;
        for (int r = 0; r < runsATape; ++r) {
          verify::Run run;
          run.name = std::string("P").append(std::to_string(random() % 10000));
          run.score = static_cast<int>(random() % 1000000);
          run.level = run.score % 10;
          run.rows = run.score % 97;
          run.gameMicros = 60000000 + static_cast<std::uint64_t>(run.score);
          run.seed = 0x4D44415900000000ULL | 20270104ULL;
          if (random() % 10 == 0) run.dailyDate = date;
          run.key = fill + " " + std::to_string(tape) + " " + std::to_string(r);
          tapeRuns.push_back(std::move(run));
        }
        store->storeTape(fill + "-" + std::to_string(tape), "tape", tapeRuns, 1800000000);
      }
    });
  }
  for (std::thread& thread : storing) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("board_fill: %ld runs in %ld tapes in %.1f s: %.0f runs/s, %.0f tapes/s\n", runs,
              tapes, seconds, static_cast<double>(runs) / seconds,
              static_cast<double>(tapes) / seconds);
  return 0;
}
