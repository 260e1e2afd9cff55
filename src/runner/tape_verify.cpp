#include "runner/tape_verify.h"

#include <cstdio>
#include <iostream>

#include "files/utf8_path.h"
#include "tapes/tape_reader.h"
#include "verify/tape_verdict.h"
#include "verify/verdict_json.h"

namespace runner {

namespace {

std::string gameSeconds(std::uint64_t micros) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(micros) / 1e6);
  return text;
}

}  // namespace

int verifyTapeFile(const std::string& file, bool json, const FilePlaces& places) {
  verify::Verdict verdict;
  try {
    // Read as a replay reads a tape file (a regular file, no larger than a tape may be), then
    // judged from its bytes as a board judges a tape sent to it.
    verdict = verify::verifyTape(tapes::readTapeBytes(pathFromUtf8(file)), places);
  } catch (const tapes::TapeError& e) {
    verdict.message = e.what();
  }
  if (json) std::cout << verify::verdictJson(verdict) << '\n';
  if (!verdict.accepted) {
    std::cerr << "moldrake: " << verdict.message << '\n';
    return tapes::kReplayFailed;
  }
  if (!json) {
    int n = 0;
    for (const verify::Run& run : verdict.runs) {
      std::cout << ++n << ": " << run.name << '|' << run.score << '|' << run.level << '|'
                << run.rows << '|' << gameSeconds(run.gameMicros) << '|'
                << run.dailyDate.value_or("-") << '\n';
    }
  }
  std::cout.flush();
  return 0;
}

}  // namespace runner
