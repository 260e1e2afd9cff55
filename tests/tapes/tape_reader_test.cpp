#include "tapes/tape_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string wholeTape(std::size_t answers) {
  std::vector<tapes::Token> tokens(answers, tapes::Token{tapes::Answer::NoKey});
  tapes::TapeHeader header;
  header.programVersion = "1.2.3";
  return tapes::encodeStart() + tapes::encodeHeader(header) + tapes::encodeAnswers(tokens) +
         tapes::encodeEnd({tapes::TapeEnd::How::Stopped, 0, answers});
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// What a replay's start says of the file, and whether it plays it.
struct Read {
  bool played;
  std::string said;
};
Read readForReplay(const fs::path& file) {
  std::ostringstream err;
  const bool played = tapes::readTapeForReplay(file, err).has_value();
  return {played, err.str()};
}

#if !defined(_WIN32)  // FIFOs and symbolic links: POSIX's
// Whatever the name is, the replay says at once what it is not, and never waits on it or reads
// it without end.
TEST(TapeReader, ANameThatIsNoTapeFileIsRefusedWithItsReason) {
  TempDir dir;
  const fs::path d = dir.path();
  fs::create_directory(d / "folder");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);  // no writer: opening it would wait
  fs::create_symlink("loop2", d / "loop1");
  fs::create_symlink("loop1", d / "loop2");
  fs::create_symlink("gone.mdr", d / "dangling");
  writeFile(d / "empty.mdr", "");
  writeFile(d / "huge.mdr", wholeTape(1));
  fs::resize_file(d / "huge.mdr", tapes::kMaxTapeBytes + 1);  // sparse: costs no disk
  struct Case {
    fs::path file;
    std::string says;
  };
  const Case cases[] = {
      {d / "folder", ": Is a directory"},
      {d / "fifo", ": not a regular file"},
      {"/dev/zero", ": not a regular file"},
      {"/dev/null", ": not a regular file"},
      {d / "missing.mdr", ": No such file or directory"},
      {d / "dangling", ": No such file or directory"},
      {d / "loop1", ": Too many levels of symbolic links"},
      {d / "huge.mdr", ": larger than the 64 MiB a tape may be"},
      {d / "empty.mdr", ": not a tape (it does not start as one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Read read = readForReplay(c.file);
    EXPECT_FALSE(read.played);
    EXPECT_EQ(read.said, "moldrake: " + c.file.string() + c.says + "\n");
  }
}
#endif

TEST(TapeReader, ATapeUpToTheLimitIsRead) {
  TempDir dir;
  const fs::path file = dir.path() / "t.mdr";
  const std::string bytes = wholeTape(70000);
  writeFile(file, bytes);
  const tapes::Tape tape = tapes::readTapeFile(file);
  EXPECT_EQ(tape.tokens.size(), 70000u);
  // A link to it reads the same (libstdc++ 12 makes no links on Windows); padding it out to the
  // limit exactly is damage, not size.
#ifndef _WIN32
  fs::create_symlink(file, dir.path() / "link.mdr");
  EXPECT_EQ(tapes::readTapeFile(dir.path() / "link.mdr").tokens.size(), 70000u);
#endif
  fs::resize_file(file, tapes::kMaxTapeBytes);
  EXPECT_NE(readForReplay(file).said.find(": the tape is"), std::string::npos);
}

TEST(TapeReader, ACutTapeSaysSoBeforeItPlays) {
  TempDir dir;
  const std::string whole = wholeTape(5);
  const std::string end = tapes::encodeEnd({tapes::TapeEnd::How::Stopped, 0, 5});
  const fs::path file = dir.path() / "game.mdr";

  // Cut where a chunk ends (the recording was killed): played as far as it goes.
  writeFile(file, whole.substr(0, whole.size() - end.size()));
  Read read = readForReplay(file);
  EXPECT_TRUE(read.played);
  EXPECT_EQ(read.said, "moldrake: " + file.string() +
                           " is cut short: it holds 5 answers and no end (the recording stopped "
                           "before its end); it is replayed as far as it goes\n");
  // Cut inside a chunk: refused.
  writeFile(file, whole.substr(0, whole.size() - 2));
  read = readForReplay(file);
  EXPECT_FALSE(read.played);
  EXPECT_EQ(read.said, "moldrake: " + file.string() + " is cut short at byte " +
                           std::to_string(whole.size() - 2) +
                           " (the recording stopped before its end)\n");
  // Whole: nothing to say.
  writeFile(file, whole);
  read = readForReplay(file);
  EXPECT_TRUE(read.played);
  EXPECT_EQ(read.said, "");
}

}  // namespace
