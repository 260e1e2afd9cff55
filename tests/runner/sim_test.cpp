// The headless runner's interface, which tests and bug reports rely on.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

// The folder is left empty, with no copyDataFiles, so the program stops on its own error. The
// script waits 10 s, longer than the three seconds the error screen stays, so the run ends with
// the program's status 1 and not with the 0 of a script that ends first.
TEST(Sim, MissingFilesEndTheRunWithStatusOneAndTheClearedTextScreen) {
  TempDir dir;
  const SimResult r = runSim(dir.path(), "wait 10\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(25, '\n')) << "the text screen, cleared after three seconds";
  EXPECT_NE(r.err.find("moldrake: the default directory MUST contain the following files:"),
            std::string::npos);
}

// Here the script runs out while the program is still going, so the status is the runner's 0.
TEST(Sim, TheScriptEndingFirstStopsTheProgramWithStatusZero) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult r = runSim(dir.path(), "wait 0.5\nstate\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("level: 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("blocksFile: BLOCKS.PIC\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nscreen: "), std::string::npos);
}

TEST(Sim, CommandsPrintWhatTheyRead) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult r =
      runSim(dir.path(), "wait 1  # after start-up\npixel 60 5\nwell\nscores\nshot a.png\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 is a starts-with test: `pixel` is the first command that prints, so its
  // line must open the output.
  EXPECT_EQ(r.out.rfind("pixel 60 5 = ", 0), 0u);
  const std::string png = readFileBytes(dir.path() / "a.png");
  // An assertion that stops the test, because the checks below index up to byte 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // A PNG holds its width in bytes 16 to 19 and its height in 20 to 23, high byte first. The low
  // two bytes are enough here: 320 is 1 * 256 + 64.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 320);
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 200);
}

TEST(Sim, SameScriptAndSeedGiveTheSameOutput) {
  const std::string script =
      "wait 8\nkey Enter\nwait 2\nhold LeftShift\nwait 3\nrelease LeftShift\nkey Left\nwait 1\n"
      "state\nwell\nwait 20\nstate\nwell\n";
  std::string outputs[2];
  // Each run gets a fresh folder, so a score file left by the first cannot change the second.
  for (auto& output : outputs) {
    TempDir dir;
    copyDataFiles(dir.path());
    const SimResult r = runSim(dir.path(), script, {"--seed", "42"});
    // Stops at a failed run, since two runs failing alike would compare equal below.
    ASSERT_EQ(r.status, 0) << r.err;
    output = r.out;
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(Sim, MalformedScriptsAndOptionsAreRefused) {
  TempDir dir;
  copyDataFiles(dir.path());
  for (const char* script : {"jump 3\n", "key NoSuchKey\n", "wait soon\n", "hold Meta\n"}) {
    const SimResult r = runSim(dir.path(), script);
    EXPECT_EQ(r.status, 2) << script;
    EXPECT_NE(r.err.find("line 1"), std::string::npos) << script;
  }
  // The script is valid in these two, so status 2 can come only from the option: an hour past 23,
  // then a seed that is no number.
  EXPECT_EQ(runSim(dir.path(), "wait 1\n", {"--start", "25:00:00"}).status, 2);
  EXPECT_EQ(runSim(dir.path(), "wait 1\n", {"--seed", "x"}).status, 2);
}

// --help and --version answer and end before anything runs; a wrong option gives one line that
// names it.
TEST(Sim, HelpVersionAndAWrongOptionEndAtOnce) {
  // No data files are copied: a run that got as far as starting the game would end with status 1,
  // which no case expects.
  TempDir dir;
  struct Case {
    const char* option;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // the start of standard error
  };
  for (const Case& c : {Case{.option = "--help",
                       .status = 0,
                       .out = "usage: moldrake-sim [--seed N | --daily",
                       .err = ""},
                        Case{.option = "-h",
                        .status = 0,
                        .out = "usage: moldrake-sim [--seed N | --daily",
                        .err = ""},
                        Case{.option = "--version", .status = 0, .out = "moldrake-sim ", .err = ""},
                        Case{.option = "--bogus",
                        .status = 2,
                        .out = "",
                        .err = "moldrake-sim: unknown option --bogus; see --help\n"},
                        Case{.option = "--data",
                        .status = 2,
                        .out = "",
                        .err = "usage: moldrake-sim [--seed N | --daily"},  // takes script.txt
                        Case{.option = "--data=",
                        .status = 2,
                        .out = "",
                        .err = "moldrake-sim: --data takes a folder, not \"\"; see --help\n"}}) {
    SCOPED_TRACE(c.option);
    const SimResult r = runSim(dir.path(), "wait 1\n", {c.option});
    EXPECT_EQ(r.status, c.status);
    // An empty expected start matches any text, so the streams that must stay empty are compared
    // exactly below.
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "scores.dat"));
}

}  // namespace
