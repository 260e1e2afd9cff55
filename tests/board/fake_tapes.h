#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "verify/tape_digest.h"
#include "verify/tape_verdict.h"

// A stand-in for the replay, for the server's tests: a "tape" is text, one line a run,
// "run NAME|SCORE[|DATE[|KEY]]", or "refuse MESSAGE". A tape of no run is refused as the replay
// refuses one with no finished game. The digest is made from the bytes, 64 hex digits; a run's
// key is KEY, or else the tape's text up to its line (as the replay's key is what the tape
// answered up to its game's end).
inline std::string fakeDigest(std::string_view bytes) {
  std::string digest;
  for (std::uint64_t round = 0; round < 4; ++round) {
    std::uint64_t hash = 1469598103934665603ull ^ round;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char part[17];
    std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(hash));
    digest += part;
  }
  return digest;
}

inline verify::Verdict fakeVerdict(std::string_view tape) {
  verify::Verdict verdict;
  verdict.digest = fakeDigest(tape);
  verdict.version = "test";
  std::istringstream lines{std::string(tape)};
  std::string line;
  std::size_t readUpTo = 0;
  while (std::getline(lines, line)) {
    readUpTo += line.size() + 1;
    if (line.rfind("refuse ", 0) == 0) {
      verdict.message = line.substr(7);
      verdict.runs.clear();
      return verdict;
    }
    if (line.rfind("run ", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    std::string name, score, date, key;
    std::getline(fields, name, '|');
    std::getline(fields, score, '|');
    std::getline(fields, date, '|');
    std::getline(fields, key, '|');
    verify::Run run;
    run.name = name;
    run.score = std::atoi(score.c_str());
    run.level = run.score / 1000;
    run.rows = run.score / 100;
    run.gameMicros = static_cast<std::uint64_t>(run.score) * 1000;
    run.seed = 7;
    if (!date.empty()) run.dailyDate = date;
    run.key = key.empty() ? fakeDigest(tape.substr(0, std::min(readUpTo, tape.size()))) : key;
    verdict.runs.push_back(run);
  }
  verdict.accepted = !verdict.runs.empty();
  if (!verdict.accepted) verdict.message = "the tape holds no finished game";
  return verdict;
}
