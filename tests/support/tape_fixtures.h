#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/file_places.h"
#include "support/sim_run.h"
#include "support/test_support.h"
#include "tapes/tape_format.h"

// The tapes of a test: a golden one read, one recorded by the runner, one changed where a case
// says and written again.

// The committed data files, as a replay reads them.
inline FilePlaces committedData() {
  FilePlaces places;
  places.dataFolder = sourceDir() / "data";
  return places;
}

// The bytes of tests/demos/tapes/NAME.mdr.
inline std::string goldenTape(const std::string& name) {
  return readFileBytes(sourceDir() / "tests/demos/tapes" / (name + ".mdr"));
}

// A tape recorded by the runner from `script` in a fresh folder with the committed data files
// (and `scores` as the score file, when given).
inline std::string recordedTape(const std::string& script, const std::vector<std::string>& options,
                                const std::filesystem::path& scores = {}) {
  TempDir folder;
  copyDataFiles(folder.path());
  if (!scores.empty()) std::filesystem::copy_file(scores, folder.path() / "scores.dat");
  std::vector<std::string> all = options;
  all.insert(all.end(), {"--record", (folder.path() / "t.mdr").string()});
  const SimResult run = runSim(folder.path(), script, all);
  EXPECT_EQ(run.status, 0) << run.err;
  return readFileBytes(folder.path() / "t.mdr");
}

// The midnight tape's script (tests/demos/tapes/midnight.sim: a game at level 4 whose score enters
// a table of low scores) up to its name entry, then `ending`. It is recorded with
// kMidnightOptions and midnightScores() as the score file.
inline std::string midnightUpToTheEntry(const std::string& ending) {
  std::ifstream in(sourceDir() / "tests/demos/tapes/midnight.sim");
  std::string script, line;
  while (std::getline(in, line) && line.rfind("type night", 0) != 0) script += line + '\n';
  return script + ending;
}
inline const std::vector<std::string> kMidnightOptions = {"--seed", "11", "--start", "23:59:50"};
inline std::filesystem::path midnightScores() {
  return sourceDir() / "tests/demos/tapes/low-scores.dat";
}

// The tape's bytes as the writer lays them out: the header, its answers in one chunk, its end.
inline std::string encodedTape(const tapes::Tape& tape) {
  std::string bytes = tapes::encodeStart() + tapes::encodeHeader(tape.header);
  if (!tape.tokens.empty()) bytes += tapes::encodeAnswers(tape.tokens);
  if (tape.end) bytes += tapes::encodeEnd(*tape.end);
  return bytes;
}

// `bytes` read, changed by `edit` (its answers, header or end), and written again.
inline std::string editedTape(const std::string& bytes,
                              const std::function<void(tapes::Tape&)>& edit) {
  tapes::Tape tape = tapes::parseTape(bytes);
  edit(tape);
  return encodedTape(tape);
}

// A tape of `chunks` answer chunks that each claim `perChunk` "no key" answers in a few bytes:
// one written out, the rest a back-reference to it. 32 chunks of 2^20 are some 500 bytes.
inline std::string answersClaimingTape(const tapes::TapeHeader& header, std::uint64_t chunks,
                                       std::uint64_t perChunk) {
  std::string packed(1, static_cast<char>(tapes::Answer::NoKey));
  packed += static_cast<char>(0x80);  // the kinds from 1 back, repeated
  tapes::putVarint(packed, perChunk - 1);
  std::string payload;
  tapes::putVarint(payload, perChunk);
  tapes::putVarint(payload, packed.size());
  payload += packed;
  std::string chunk(1, 'A');
  tapes::putVarint(chunk, payload.size());
  chunk += payload;
  const std::uint32_t sum = tapes::fnv1a32(payload);
  for (int s = 0; s < 32; s += 8) chunk += static_cast<char>((sum >> s) & 0xff);
  std::string bytes = tapes::encodeStart() + tapes::encodeHeader(header);
  for (std::uint64_t i = 0; i < chunks; ++i) bytes += chunk;
  return bytes + tapes::encodeEnd({tapes::TapeEnd::How::Exited, 0, chunks * perChunk});
}

// The index of the last answer of `kind` on the tape.
inline std::size_t lastAnswerOf(const tapes::Tape& tape, tapes::Answer kind) {
  for (std::size_t i = tape.tokens.size(); i-- > 0;) {
    if (tape.tokens[i].kind == kind) return i;
  }
  ADD_FAILURE() << "no such answer";
  return 0;
}
