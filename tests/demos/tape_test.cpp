// Recorded tapes: every tests/demos/tapes/NAME.mdr is replayed by moldrake-sim --replay and its
// whole transcript (the final state, table and text screen, the frames' digest, standard error
// and exit status) must equal NAME.out beside it. A change to the rules shows here as a
// different frame digest or a tape that no longer matches the program. With MOLDRAKE_UPDATE_DEMOS
// set the same run rewrites the expectations instead (scripts/update-demos.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path tapeDir() {
  return sourceDir() / "tests" / "demos" / "tapes";
}

class Tape : public testing::TestWithParam<std::string> {};

TEST_P(Tape, ReplaysAsRecorded) {
  const std::string name = GetParam();
  TempDir dir;
  copyDataFiles(dir.path());
  fs::copy_file(tapeDir() / (name + ".mdr"), dir.path() / "tape.mdr");
  const SimResult run = runSimArgs(dir.path(), {"--replay", "tape.mdr"});
  const std::string transcript = goldenTranscript(run, dir.path());
  // The replay answers the score file from the tape: the folder it was started in is left as it
  // was.
  EXPECT_FALSE(fs::exists(dir.path() / "scores.dat")) << "the replay wrote the player's scores.dat";

  expectTranscript("tapes/" + name + ".out", tapeDir() / (name + ".out"),
                   goldenActualDir() / (name + ".tape.out"), transcript,
                   "if the change is meant: sh scripts/update-demos.sh; moldrake-sim --replay FILE "
                   "--every-frame names each frame's digest");
}

INSTANTIATE_TEST_SUITE_P(Recorded, Tape, testing::ValuesIn(goldenNames(tapeDir(), ".mdr")),
                         goldenTestName);

}  // namespace
