// Recorded tapes: every tests/demos/tapes/NAME.mdr is replayed by moldrake-sim --replay and its
// whole transcript (the final state, table and text screen, the frames' digest, standard error
// and exit status) must equal NAME.out beside it. A change to the rules shows here as a
// different frame digest or a tape that no longer matches the program. With MOLDRAKE_UPDATE_DEMOS
// set the same run rewrites the expectations instead (scripts/update-demos.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path tapeDir() {
  return sourceDir() / "tests" / "demos" / "tapes";
}

std::vector<std::string> listTapes() {
  std::vector<std::string> tapes;
  for (const auto& entry : fs::directory_iterator(tapeDir())) {
    if (entry.path().extension() == ".mdr") tapes.push_back(entry.path().stem().string());
  }
  std::sort(tapes.begin(), tapes.end());
  return tapes;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Tape : public testing::TestWithParam<std::string> {};

TEST_P(Tape, ReplaysAsRecorded) {
  const std::string name = GetParam();
  TempDir dir;
  copyDataFiles(dir.path());
  fs::copy_file(tapeDir() / (name + ".mdr"), dir.path() / "tape.mdr");
  const SimResult run = runSimArgs(dir.path(), {"--replay", "tape.mdr"});
  std::string transcript = run.out;
  transcript += "--- stderr\n" + run.err;
  transcript += "--- exit status " + std::to_string(run.status) + "\n";
  // The replay answers the score file from the tape: the folder it was started in is left as it
  // was.
  EXPECT_FALSE(fs::exists(dir.path() / "scores.dat")) << "the replay wrote the player's scores.dat";

  const fs::path expectedFile = tapeDir() / (name + ".out");
  const fs::path actualDir = fs::path(MOLDRAKE_BINARY_DIR) / "demos-actual";
  fs::create_directories(actualDir);
  const fs::path actualFile = actualDir / (name + ".tape.out");
  std::ofstream(actualFile, std::ios::binary) << transcript;
  const char* updating = std::getenv("MOLDRAKE_UPDATE_DEMOS");
  if (updating != nullptr && *updating != '\0') {
    std::ofstream(expectedFile, std::ios::binary) << transcript;
    return;
  }
  const std::vector<std::string> expected = linesOf(readFileBytes(expectedFile));
  const std::vector<std::string> actual = linesOf(transcript);
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < common && expected[at] == actual[at]) ++at;
  if (at == common && expected.size() == actual.size()) return;
  auto show = [](const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("(the end)");
  };
  ADD_FAILURE() << "tapes/" << name << ".out line " << at + 1 << " differs:\n  got      "
                << show(actual, at) << "\n  expected " << show(expected, at)
                << "\nthis run's transcript: " << actualFile.string()
                << " (if the change is meant: sh scripts/update-demos.sh; moldrake-sim --replay "
                   "FILE --every-frame names each frame's digest)";
}

INSTANTIATE_TEST_SUITE_P(Recorded, Tape, testing::ValuesIn(listTapes()),
                         [](const testing::TestParamInfo<std::string>& tested) {
                           std::string name = tested.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
