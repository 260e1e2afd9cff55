/*
 * Checks a cache of data file answers against direct reads: each answer the cache gives must equal
 * what PosixFiles reads for the same name at that moment, and answersKept() tells whether it was
 * stored. Temporary folders are backdated by an hour where an answer should be kept. One test then
 * changes the folder, backdates it again and expects the new answer; the other leaves the folder
 * fresh and expects nothing to be kept.
 */
#include "headless/data_file_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/posix_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on file before a
  // caller sets times or reads.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The folder and its files as last changed an hour ago, so that the cache may keep them; `at`
// gives every one the same time, so that a change shows in more than the modification time.
void age(const fs::path& folder) {
  // Static, so the time is taken once: calling age() again after a change restores the very same
  // stamp instead of a slightly later one.
  static const auto at = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::directory_iterator(folder)) setLastWriteTime(entry.path(), at);
  // Adding, renaming or removing an entry updates the folder's own time, so that is set back too.
  setLastWriteTime(folder, at);
}

// Comparing the error and the missing flag as well lets the same check serve for failed reads.
void expectSameAnswer(const FileAnswer& got, const FileAnswer& want) {
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.bytes, want.bytes);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.missing, want.missing);
}

TEST(DataFileCache, AKeptAnswerIsGivenUntilTheFolderOrTheFileChanges) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> apply;
  };
  const std::vector<Case> cases = {
      {"rewritten, same size", [](const fs::path& d) { write(d / "font.dat", "FONT-B"); }},
      {"replaced by a rename",
       [](const fs::path& d) {
         // The rename puts a different file of the same size under the old name, unlike the case
         // above, which rewrites the file in place.
         write(d / "other", "FONT-C");
         fs::rename(d / "other", d / "font.dat");
       }},
      {"another spelling that comes first", [](const fs::path& d) { write(d / "FONT.DAT", "X"); }},
      {"removed", [](const fs::path& d) { fs::remove(d / "font.dat"); }},
      {"made a folder",
       [](const fs::path& d) {
         fs::remove(d / "font.dat");
         fs::create_directory(d / "font.dat");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TempDir dir;
    write(dir.path() / "font.dat", "FONT-A");
    age(dir.path());
    FilePlaces places;
    places.dataFolder = dir.path();
    const PosixFiles files(places);
    DataFileCache cache;
    expectSameAnswer(cache.read(files, "Font.Dat"), files.readDataFile("Font.Dat"));
    expectSameAnswer(cache.read(files, "Font.Dat"), files.readDataFile("Font.Dat"));
    EXPECT_EQ(cache.answersKept(), 1u);
    c.apply(dir.path());
    age(dir.path());
    expectSameAnswer(cache.read(files, "Font.Dat"), files.readDataFile("Font.Dat"));
    // Still one in every case, removal included: a change adds no second entry for the name.
    EXPECT_EQ(cache.answersKept(), 1u);
  }
}

TEST(DataFileCache, AFreshFileOrAFailedReadIsReadEachTime) {
  TempDir dir;
  write(dir.path() / "BLOCKS.PIC", "fresh");  // written just now: a second write may come
  FilePlaces places;
  places.dataFolder = dir.path();
  places.dataNote = "looked in the test's folder";
  const PosixFiles files(places);
  DataFileCache cache;
  // The second round would show an answer wrongly kept from the first.
  for (int i = 0; i < 2; ++i) {
    expectSameAnswer(cache.read(files, "BLOCKS.PIC"), files.readDataFile("BLOCKS.PIC"));
    expectSameAnswer(cache.read(files, "SCREEN.PIC"), files.readDataFile("SCREEN.PIC"));
  }
  EXPECT_EQ(cache.answersKept(), 0u);
  age(dir.path());
  write(dir.path() / "SCREEN.PIC", "late");
  age(dir.path());
  // Earlier reads of this name found no file; that failure must not outlive the file's arrival.
  const FileAnswer late = cache.read(files, "SCREEN.PIC");
  EXPECT_EQ(late.bytes, "late");
  EXPECT_EQ(late.error, "");
}

}  // namespace
