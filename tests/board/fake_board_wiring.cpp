// The board program's two outside parts, stood in for: a store in memory for any --db that
// starts "memory:" and the tests' fake replay, so the program's own code (its command line, its
// signals) is tested apart from the database and the replay.
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "board/board_store.h"
#include "fake_tapes.h"
#include "memory_store.h"

namespace board {
std::unique_ptr<BoardStore> openStore(const std::string& url) {
  if (url.rfind("memory:", 0) != 0) throw std::invalid_argument("not a database URL: " + url);
  return std::make_unique<MemoryStore>();
}
}  // namespace board

namespace verify {
TapeVerifier::TapeVerifier(FilePlaces places, Limits limits)
    : places_(std::move(places)), limits_(limits) {}

Verdict TapeVerifier::verifyOfKnownDigest(std::string_view tape) const {
  // "hold" first: a replay under way until the test writes a line to the program's standard
  // input, so that the test can stop the server meanwhile.
  if (tape.rfind("hold\n", 0) == 0) {
    std::cerr << "holding" << std::endl;
    std::string release;
    std::getline(std::cin, release);
  }
  return fakeVerdict(tape);
}
}  // namespace verify
