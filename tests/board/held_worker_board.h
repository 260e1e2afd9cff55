#pragma once

#include <future>
#include <memory>

#include "held_verifier.h"
#include "test_board.h"

// A board of one worker and no queue whose worker is held on a first tape (ANN's), so that the
// next tape finds the verifiers full; finishFirst() lets it go and gives its status.
struct HeldWorkerBoard {
  explicit HeldWorkerBoard(board::ServerSettings settings)
      : held(std::make_shared<HeldVerifier>()),
        board(oneWorker(settings), [h = held](std::string_view tape) { return (*h)(tape); }) {
    first = std::async(std::launch::async, [this] { return board.send("run ANN|10\n")->status; });
    held->waitEntered(1);
  }

  // A test that stops early still lets the first tape through, so nothing waits on it for ever.
  ~HeldWorkerBoard() { held->release(); }
  HeldWorkerBoard(const HeldWorkerBoard&) = delete;
  HeldWorkerBoard& operator=(const HeldWorkerBoard&) = delete;

  int finishFirst() {
    held->release();
    return first.get();
  }

  std::shared_ptr<HeldVerifier> held;
  TestBoard board;
  std::future<int> first;

 private:
  static board::ServerSettings oneWorker(board::ServerSettings settings) {
    settings.workers = 1;
    settings.queue = 0;
    return settings;
  }
};
