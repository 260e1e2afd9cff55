// moldrake-sim --record and --replay: what a bug report's tape relies on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/sim_run.h"
#include "support/test_support.h"
#include "tapes/tape_format.h"

namespace fs = std::filesystem;

namespace {

const char* kShortGame =
    "wait 3\nkey Enter\nwait 1\nkey Left\nhold LeftShift\nwait 1\nrelease LeftShift\nkey Up\n"
    "wait 2\nkey Esc\nwait 4\ntype abc\nkey Enter\nwait 1\nstate\nscores\n";

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The lines a script's `state` and `scores` printed last, as the replay prints them first.
std::string lastStateAndScores(const std::string& out) {
  const std::size_t at = out.rfind("pieceType: ");
  return at == std::string::npos ? "" : out.substr(at);
}

TEST(SimTape, RecordingChangesNothingAndTheReplayEndsWhereTheRecordingDid) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult plain = runSim(dir.path(), kShortGame, {"--seed", "9"});
  fs::remove(dir.path() / "scores.dat");
  const SimResult recorded = runSim(dir.path(), kShortGame, {"--seed", "9", "--record", "t.mdr"});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_EQ(recorded.out, plain.out);
  const std::string table = readFileBytes(dir.path() / "scores.dat");

  // The replay starts from the score file as it was (none) and leaves the folder's alone.
  writeFile(dir.path() / "scores.dat", "the player's own table");
  const SimResult replay = runSimArgs(dir.path(), {"--replay", "t.mdr"});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(replay.out.substr(0, lastStateAndScores(recorded.out).size()),
            lastStateAndScores(recorded.out));
  EXPECT_NE(replay.out.find("\nframes: "), std::string::npos);
  EXPECT_NE(replay.out.find("\nframes digest: "), std::string::npos);
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat"), "the player's own table");
  EXPECT_NE(table.size(), 0u);
}

TEST(SimTape, AFatalScreenEndsTheTapeWholeWithTheProgramsStatus) {
  TempDir dir;
  copyDataFiles(dir.path());
  fs::remove(dir.path() / "FONT.DAT");
  const SimResult recorded = runSim(dir.path(), "wait 10\n", {"--record", "t.mdr"});
  ASSERT_EQ(recorded.status, 1);
  const tapes::Tape tape = tapes::parseTape(readFileBytes(dir.path() / "t.mdr"));
  ASSERT_TRUE(tape.end.has_value());
  EXPECT_EQ(tape.end->status, 1);
  // Replayed where FONT.DAT is present: the tape says it was missing, and so it is again.
  copyDataFiles(dir.path());
  const SimResult replay = runSimArgs(dir.path(), {"--replay", "t.mdr"});
  EXPECT_EQ(replay.status, 1) << replay.err;
  EXPECT_NE(replay.err.find("MUST contain the following files"), std::string::npos);
}

TEST(SimTape, BadTapesStopWithAClearErrorAndStatusThree) {
  TempDir dir;
  copyDataFiles(dir.path());
  ASSERT_EQ(runSim(dir.path(), kShortGame, {"--seed", "9", "--record", "good.mdr"}).status, 0);
  const std::string good = readFileBytes(dir.path() / "good.mdr");
  const tapes::Tape parsed = tapes::parseTape(good);

  std::string newer = good;
  newer[8] = static_cast<char>(tapes::kFormatVersion + 1);
  const std::string newerSays = "newer than this program reads (" +
                                std::to_string(tapes::kFormatVersion) +
                                "): it was recorded by a newer";
  std::mt19937 random(3);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  auto rewrite = [&](const std::vector<tapes::Token>& answers, tapes::TapeEnd end) {
    end.answers = answers.size();
    return tapes::encodeStart() + tapes::encodeHeader(parsed.header) +
           tapes::encodeAnswers(answers) + tapes::encodeEnd(end);
  };
  // The same run, one key poll short: the program asks for what the tape no longer holds next;
  // and one answer too many, which the program never asks for.
  std::vector<tapes::Token> shorter = parsed.tokens;
  std::size_t noKey = shorter.size() / 2;
  while (shorter[noKey].kind != tapes::Answer::NoKey) ++noKey;
  shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(noKey));
  const tapes::TapeEnd stopped{tapes::TapeEnd::How::Stopped, 0};
  // A run to the program's own end ("exit game"), then one answer it never asks for.
  ASSERT_EQ(runSim(dir.path(), "wait 3\nkey Esc\nwait 3\n", {"--record", "exits.mdr"}).status, 0);
  const tapes::Tape exits = tapes::parseTape(readFileBytes(dir.path() / "exits.mdr"));
  ASSERT_TRUE(exits.end.has_value());
  std::vector<tapes::Token> longer = exits.tokens;
  longer.push_back({tapes::Answer::NoKey});
  tapes::TapeEnd longerEnd = *exits.end;
  longerEnd.answers = longer.size();
  const std::string tooMany = tapes::encodeStart() + tapes::encodeHeader(exits.header) +
                              tapes::encodeAnswers(longer) + tapes::encodeEnd(longerEnd);
  // The recording's own end, its first half's chunk lost: the end counts answers it lacks.
  const auto half = parsed.tokens.begin() + static_cast<std::ptrdiff_t>(parsed.tokens.size() / 2);
  const std::string lost =
      tapes::encodeStart() + tapes::encodeHeader(parsed.header) +
      tapes::encodeAnswers(std::vector<tapes::Token>(half, parsed.tokens.end())) +
      tapes::encodeEnd(*parsed.end);

  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {.name = "cut short",
       .bytes = good.substr(0, good.size() / 2),
       .says = "moldrake: bad.mdr is cut short at byte"},
      {.name = "a chunk lost",
       .bytes = lost,
       .says = "moldrake: bad.mdr: the tape is damaged at byte"},
      {.name = "wrong magic", .bytes = "MDRTAPF" + good.substr(7), .says = "not a tape"},
      {.name = "newer version", .bytes = newer, .says = newerSays.c_str()},
      {.name = "random bytes", .bytes = noise, .says = "not a tape"},
      {.name = "an answer missing",
       .bytes = rewrite(shorter, stopped),
       .says = "moldrake: the tape ends at answer "},
      {.name = "an answer too many",
       .bytes = tooMany,
       .says = "moldrake: the program ended at answer "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.path() / "bad.mdr", c.bytes);
    const SimResult r = runSimArgs(dir.path(), {"--replay", "bad.mdr"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("moldrake: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

#if !defined(_WIN32)  // FIFOs, devices and symbolic links: POSIX's
// A name given to --replay that is no tape file ends the runner at once with its reason (a folder
// once crashed it, a device was read without end, a FIFO waited for ever).
TEST(SimTape, ANameThatIsNoTapeFileStopsAtOnceWithItsReason) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("self", dir.path() / "self");
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "Is a directory"},
      {"fifo", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"self", "Too many levels of symbolic links"},
      {"none.mdr", "No such file or directory"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const SimResult r = runSimArgs(dir.path(), {"--replay", name});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, std::string("moldrake: ") + name + ": " + reason + "\n");
    EXPECT_EQ(r.out, "");
  }
}
#endif

// A tape whose recording was killed ends after its last whole chunk: the replay says so before it
// starts, plays it as far as it goes, and ends with status 3 (how the run ended is not on it).
TEST(SimTape, ATapeCutOffSaysSoFirstAndPlaysAsFarAsItGoes) {
  TempDir dir;
  copyDataFiles(dir.path());
  ASSERT_EQ(runSim(dir.path(), kShortGame, {"--seed", "9", "--record", "good.mdr"}).status, 0);
  const tapes::Tape whole = tapes::parseTape(readFileBytes(dir.path() / "good.mdr"));
  for (int fifth = 0; fifth < 5; ++fifth) {
    const std::size_t kept = whole.tokens.size() * static_cast<std::size_t>(fifth) / 5;
    SCOPED_TRACE(kept);
    std::string cut = tapes::encodeStart() + tapes::encodeHeader(whole.header);
    if (kept > 0) {
      cut += tapes::encodeAnswers(std::vector<tapes::Token>(
          whole.tokens.begin(), whole.tokens.begin() + static_cast<std::ptrdiff_t>(kept)));
    }
    writeFile(dir.path() / "cut.mdr", cut);
    const SimResult r = runSimArgs(dir.path(), {"--replay", "cut.mdr"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "moldrake: cut.mdr is cut short: it holds " + std::to_string(kept) +
                         " answers and no end (the recording stopped before its end); it is "
                         "replayed as far as it goes\n");
    EXPECT_NE(r.out.find("\nframes digest: "), std::string::npos) << r.out;
  }
}

TEST(SimTape, AReplayNeedsTheDataFilesTheTapeWasRecordedWith) {
  TempDir dir;
  copyDataFiles(dir.path());
  ASSERT_EQ(runSim(dir.path(), "wait 3\n", {"--record", "t.mdr"}).status, 0);
  writeFile(dir.path() / "FONT.DAT", "\"M0,0\"\n");
  SimResult r = runSimArgs(dir.path(), {"--replay", "t.mdr"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "moldrake: FONT.DAT is not the one the tape was recorded with\n");
  fs::remove(dir.path() / "FONT.DAT");
  r = runSimArgs(dir.path(), {"--replay", "t.mdr"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("FONT.DAT: the tape was recorded with it"), std::string::npos) << r.err;
}

// A bug report's tape is replayed anywhere, with --data naming the data files.
TEST(SimTape, AReplayTakesItsDataFilesFromTheDataFolder) {
  TempDir dir;
  const fs::path art = dir.path() / "art", run = dir.path() / "run";
  fs::create_directory(art);
  fs::create_directory(run);
  copyDataFiles(art);
  ASSERT_EQ(runSim(art, kShortGame, {"--seed", "9", "--record", "../t.mdr"}).status, 0);
  const SimResult here = runSimArgs(art, {"--replay", "../t.mdr"});
  ASSERT_EQ(here.status, 0) << here.err;
  const SimResult elsewhere = runSimArgs(run, {"--replay", "../t.mdr", "--data", art.string()});
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.out, here.out);
  EXPECT_EQ(runSimArgs(run, {"--replay", "../t.mdr"}).status, 3) << "no data files there";
  for (const auto& entry : fs::directory_iterator(run)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "sim.out" || name == "sim.err") << "the replay wrote " << name;
  }
}

TEST(SimTape, ReplayTakesNoScriptAndNoOtherOptions) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--replay", "t.mdr", "script"},
        std::vector<std::string>{"--replay", "t.mdr", "--seed", "3"},
        std::vector<std::string>{"--every-frame", "script"}}) {
    EXPECT_EQ(runSimArgs(dir.path(), args).status, 2);
  }
}

}  // namespace
