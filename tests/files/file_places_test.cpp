// Where the game takes its data files and keeps its score file, from the command line, the
// binary's place, the environment and what the folders hold.
#include "files/file_places.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include "files/home_folder.h"
#endif
#include "files/scoped_environment.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What "../share/games/moldrake" comes to from /opt/mold/games, the folder of the binary in most
// rows.
const char* const kInstalled = "/opt/mold/share/games/moldrake";
// Where the scores are expected when HOME is /home/ann and XDG_DATA_HOME gives no absolute path.
const char* const kHome = "/home/ann/.local/share/moldrake";
// The data files a working directory holds, in the order they are looked for, as spelt there.
const std::vector<std::string> kHereNames = {"blocks.pic", "SCREEN.PIC", "font.dat",
                                             "INSTRUCT.PIC"};
// Spells out kHereNames as the note lists them, so a change to the names or their order has to be
// made in both.
const char* const kFourHere = ": it holds blocks.pic, SCREEN.PIC, font.dat, INSTRUCT.PIC";

// One row of the table: the facts a start-up would find, then the folders and notes that must be
// chosen from them.
struct Case {
  const char* what;
  // Must be 0 to 4, as it is used as an offset into kHereNames: 3 gives blocks.pic, SCREEN.PIC and
  // font.dat, and leaves INSTRUCT.PIC missing.
  int here;       // data files the working directory holds: the first of kHereNames
  int installed;  // data files the installed folder holds
  // The --data option, XDG_DATA_HOME and HOME; none where a case leaves them out.
  std::optional<std::string> data = {};
  // Unset and empty are passed on as different values, and the rows expect both to fall back to
  // HOME.
  std::optional<std::string> xdg = {};
  std::optional<std::string> home = {};
  const char* workingDir;
  const char* binary;
  // Expected
  const char* dataFolder;
  const char* scoresFolder;
  const char* dataNote;
  // When true, some error text is expected and the scores folder and note are not compared, so
  // such rows leave scoresFolder empty.
  bool error = false;
};

// Each row becomes a set of facts for chooseFilePlaces. What the folders hold, and which of them
// are the same, is answered by the two lambdas below, so a row can describe an installation this
// machine does not have.
TEST(FilePlaces, TheDataFolderIsTheFirstThatHoldsThemAndTheScoresFollow) {
#ifdef _WIN32
  // The skip returns from the test at run time only; the rest of the body must still compile on
  // Windows.
  GTEST_SKIP() << "the table's folders and notes are POSIX paths; Windows' own rule is "
                  "SystemFiles.WindowsKeepsTheScoresInTheRoamingApplicationData";
#endif
  // The rows keep bare pointers into these strings, so the strings have to be named locals that
  // outlive the table; a temporary's c_str() would dangle by the time the loop reads it.
  const std::string installedNote =
      std::string("looked in the working directory, then ") + kInstalled;
  const std::string tmpRun = std::string("run folder /tmp") + kFourHere;
  const std::string homeRun = std::string("run folder /home/ann/run") + kFourHere;
  // The rows show the order of choice. A --data folder wins even over a full run folder; next
  // comes a working directory holding at least one data file, even when the installed set is whole
  // (here 3, installed 4 gives "."); then the installed folder, whole or not. Scores stay beside
  // the data only in a run folder, and a working directory that is the installed folder does not
  // count as one.
  const std::vector<Case> cases = {
      {.what = "a run folder: as always",
       .here = 4,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = "/home/ann/run",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = homeRun.c_str()},
      {.what = "an empty folder: the installed data",
       .here = 0,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = "/home/ann",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "XDG_DATA_HOME names the user's data folder",
       .here = 0,
       .installed = 4,
       .xdg = "/x/data",
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = "/x/data/moldrake",
       .dataNote = installedNote.c_str()},
      {.what = "a relative XDG_DATA_HOME is none",
       .here = 0,
       .installed = 4,
       .xdg = "data",
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "an empty XDG_DATA_HOME is none",
       .here = 0,
       .installed = 4,
       .xdg = "",
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "part of a set here, a whole one installed: a run folder, to name what is missing",
       .here = 3,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = "run folder /tmp: it holds blocks.pic, SCREEN.PIC, font.dat"},
      {.what = "one file in the home folder a launcher starts in is a run folder too, and named",
       .here = 1,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = "/home/ann",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = "run folder /home/ann: it holds blocks.pic"},
      {.what = "part of a set here, none whole: here, to name what is missing",
       .here = 3,
       .installed = 0,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = "run folder /tmp: it holds blocks.pic, SCREEN.PIC, font.dat"},
      {.what = "part of a set installed, none here: the installed folder",
       .here = 0,
       .installed = 1,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "nothing anywhere: the installed folder, both places named",
       .here = 0,
       .installed = 0,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "a binary in a build tree",
       .here = 0,
       .installed = 0,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/src/build/bin/moldrake",
       .dataFolder = "/src/build/share/games/moldrake",
       .scoresFolder = kHome,
       .dataNote = "looked in the working directory, then /src/build/share/games/moldrake"},
      {.what = "no binary known, a run folder",
       .here = 4,
       .installed = 0,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = tmpRun.c_str()},
      {.what = "no binary known, nothing here",
       .here = 0,
       .installed = 0,
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = "looked in the working directory"},
      {.what = "started in the installed folder: scores stay out of it",
       .here = 4,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = kInstalled,
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "started in the installed folder by another path: scores stay out of it",
       .here = 4,
       .installed = 4,
       .home = "/home/ann",
       .workingDir = "/srv/games-link/moldrake",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = kHome,
       .dataNote = installedNote.c_str()},
      {.what = "--data over a run folder",
       .here = 4,
       .installed = 4,
       .data = "/srv/art",
       .home = "/home/ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = "/srv/art",
       .scoresFolder = kHome,
       .dataNote = "looked in /srv/art (--data)"},
      {.what = "--data relative",
       .here = 0,
       .installed = 0,
       .data = "art",
       .xdg = "/x",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = "art",
       .scoresFolder = "/x/moldrake",
       .dataNote = "looked in art (--data)"},
      {.what = "no home for the scores",
       .here = 0,
       .installed = 4,
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = "",
       .dataNote = installedNote.c_str(),
       .error = true},
      {.what = "a relative HOME is none",
       .here = 0,
       .installed = 4,
       .home = "ann",
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = kInstalled,
       .scoresFolder = "",
       .dataNote = installedNote.c_str(),
       .error = true},
      {.what = "no home needed in a run folder",
       .here = 4,
       .installed = 4,
       .workingDir = "/tmp",
       .binary = "/opt/mold/games/moldrake",
       .dataFolder = ".",
       .scoresFolder = ".",
       .dataNote = tmpRun.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilePlaceFacts facts;
    // An option that was not given stays unset instead of turning into an empty path, which would
    // read as a folder asked for.
    facts.dataOption = c.data ? std::optional<fs::path>(*c.data) : std::nullopt;
    facts.binary = c.binary;
    facts.workingDir = c.workingDir;
    facts.xdgDataHome = c.xdg;
    // Unlike XDG_DATA_HOME, an unset HOME arrives as an empty string, so the two cannot be told
    // apart here.
    facts.home = c.home.value_or("");
    // Relative to the binary's folder: /src/build/bin/moldrake leads to
    // /src/build/share/games/moldrake.
    facts.installedFromBinary = "../share/games/moldrake";
    facts.dataFilesIn = [&](const fs::path& folder) {
      // The working directory is asked about as ".", not by its full path. Paths compare element
      // by element, with no ".." resolved, so the installed folder is recognised only in its
      // normalised form; other folders, such as /srv/art, hold nothing.
      const int held = folder == "." ? c.here
                       : folder == kInstalled || folder == "/src/build/share/games/moldrake"
                           ? c.installed
                           : 0;
      return std::vector<std::string>(kHereNames.begin(), kHereNames.begin() + held);
    };
    // One folder by two paths: the installed one, also reached through a link.
    facts.sameFolder = [](const fs::path& a, const fs::path& b) {
      // Maps the link's path to the folder it stands for and leaves other paths as they are, so
      // comparing the results acts like following the link.
      const auto folder = [](const fs::path& p) {
        return p == "/srv/games-link/moldrake" ? fs::path(kInstalled) : p;
      };
      return folder(a) == folder(b);
    };
    const FilePlaces got = chooseFilePlaces(facts);
    EXPECT_EQ(got.dataFolder, c.dataFolder);
    EXPECT_EQ(got.dataNote, c.dataNote);
    // Only the presence of an error is checked; its text is printed if the check fails.
    EXPECT_EQ(got.error.empty(), !c.error) << got.error;
    if (!c.error) {
      EXPECT_EQ(got.scoresFolder, c.scoresFolder);
      // A run folder's scores need no explanation, so "." expects an empty note; elsewhere the
      // note is "in " and the folder, as in "in /x/moldrake".
      EXPECT_EQ(got.scoresNote,
                std::string(c.scoresFolder) == "." ? "" : "in " + std::string(c.scoresFolder));
    }
  }
}

// A data file counts only as the start-up's check counts it: in any letter case, a regular
// file or a link to one.
TEST(FilePlaces, AFolderHoldsTheDataFilesTheStartUpWouldTake) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which libstdc++ 12 cannot make on Windows";
#endif
  TempDir dir;
  EXPECT_EQ(countDataFiles(dir.path()), 0);
  // A folder that does not exist counts as one without data files, not as a failure.
  EXPECT_EQ(countDataFiles(dir.path() / "none"), 0);
  std::ofstream(dir.path() / "blocks.pic") << "x";
  std::ofstream(dir.path() / "Font.Dat") << "x";
  // This directory and the dangling link below bear data file names but are not regular files, so
  // four entries give a count of 2.
  fs::create_directory(dir.path() / "SCREEN.PIC");
  fs::create_symlink("gone", dir.path() / "INSTRUCT.PIC");
  EXPECT_EQ(countDataFiles(dir.path()), 2);
  // Byte order would put Font.Dat first; the expected list follows the order in which the files
  // are looked for.
  EXPECT_EQ(dataFilesIn(dir.path()), (std::vector<std::string>{"blocks.pic", "Font.Dat"}))
      << "named as spelt in the folder, for the note that says why it is a run folder";
  // The directory has to go before the link is made, so that screen.pic is the only entry with
  // that name in any letter case.
  fs::remove(dir.path() / "SCREEN.PIC");
  std::ofstream(dir.path() / "target") << "x";
  // The relative target is resolved from the link's own folder. The file named target is no data
  // file itself, so the count rises from 2 to 3 through the link alone.
  fs::create_symlink("target", dir.path() / "screen.pic");
  EXPECT_EQ(countDataFiles(dir.path()), 3);
}

// An install whose data folder is reached through a link, and the game started inside it: the
// score file goes to the user's folder, not among the installed files.
TEST(FilePlaces, TheInstalledFolderIsKnownThroughLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "needs symbolic links, which libstdc++ 12 cannot make on Windows";
#endif
  TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  fs::create_directories(dir.path() / "usr" / "games");
  fs::create_directories(dir.path() / "usr" / "share" / "games");
  // The installed data folder is only a link here; the files themselves lie in data, where the
  // game is then started.
  fs::create_directory_symlink(data, dir.path() / "usr" / "share" / "games" / "moldrake");
  // All four names are present, so the working directory would pass for a run folder if it were
  // not recognised as the installed one.
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"})
    std::ofstream(data / name) << "x";
  EXPECT_TRUE(sameFolderOnDisk(data, dir.path() / "usr/share/games/moldrake"));
  // The same folder by a longer spelling, which a plain comparison of the paths would call
  // different.
  EXPECT_TRUE(sameFolderOnDisk(data, data / "." / ".." / "data"));
  EXPECT_FALSE(sameFolderOnDisk(data, dir.path()));
  // A missing folder is the same as no other, and asking about it does not throw.
  EXPECT_FALSE(sameFolderOnDisk(data, dir.path() / "none"));

  // Has to come before current_path() is read below. Being declared after dir, it is also
  // destroyed before the temporary folder is.
  const ScopedEnvironment inside(data);
  FilePlaceFacts facts;
  // No file is created at this path; it serves only as the starting point for finding the
  // installed folder.
  facts.binary = dir.path() / "usr" / "games" / "moldrake";
  facts.workingDir = fs::current_path();
  facts.home = "/home/ann";
  facts.installedFromBinary = "../share/games/moldrake";
  // The real disk lookups take the place of the table's lambdas, so this test covers them together
  // with the choice.
  facts.dataFilesIn = dataFilesIn;
  facts.sameFolder = sameFolderOnDisk;
  const FilePlaces got = chooseFilePlaces(facts);
  // The folder is reported by the path worked out from the binary, with the link left unresolved.
  EXPECT_EQ(got.dataFolder, dir.path() / "usr/share/games/moldrake");
  // The working directory holds a full set, yet the scores go to the home: the two paths were
  // recognised as one folder.
  EXPECT_EQ(got.scoresFolder, kHome);
}

// The home folder and the password database are POSIX's; Windows has its known folders.
#ifndef _WIN32
TEST(HomeFolder, TheVariableWhenAbsoluteElseThePasswordDatabase) {
  // An unset variable or absent entry is written {}, apart from an empty string. In both sources
  // only an absolute path counts: "ann" gives way to /home/bob, while "ann" with "bob" leaves no
  // home at all.
  struct HomeCase {
    std::optional<std::string> variable;
    std::optional<std::string> database;
    const char* home;
  } cases[] = {
      {"/home/ann", "/home/bob", "/home/ann"},
      {{}, "/home/bob", "/home/bob"},
      {"", "/home/bob", "/home/bob"},
      {"ann", "/home/bob", "/home/bob"},
      {{}, {}, ""},
      {{}, "", ""},
      {"ann", "bob", ""},
  };
  for (const HomeCase& c : cases) {
    EXPECT_EQ(chooseHomeFolder(c.variable, c.database), c.home)
        << c.variable.value_or("(unset)") << " " << c.database.value_or("(none)");
  }
}

// With no HOME at all the game still finds the user's folder, as the other desktop programs do.
TEST(HomeFolder, WithoutTheVariableTheDatabaseNamesIt) {
  // Read from the machine's own database, so the expected folder depends on the user running the
  // test.
  const std::optional<std::string> database = passwordHomeFolder();
  // A missing, empty or relative entry would be turned down by the choice tested above, leaving
  // nothing to compare. The optional is tested first because reading an empty one is undefined.
  if (!database || database->empty() || (*database)[0] != '/')
    GTEST_SKIP() << "this user has no home folder in the password database";
  const ScopedEnvironment noHome("HOME", nullptr);
  EXPECT_EQ(homeFolder(), *database);
  // An absolute XDG_DATA_HOME in the tester's environment would take precedence over the home
  // folder and change the scores folder expected below.
  const ScopedEnvironment noXdg("XDG_DATA_HOME", nullptr);
  const FilePlaces places = findFilePlaces(std::string("/nowhere"));
  EXPECT_EQ(places.error, "");
  EXPECT_EQ(places.scoresFolder, fs::path(*database) / ".local/share/moldrake");
}

#endif  // _WIN32

TEST(FilePlaces, TheInstalledFolderIsBesideTheBinariesAsInstalled) {
#ifdef _WIN32
  EXPECT_EQ(installedDataFromBinary(), ".") << "the data beside the .exe";
#else
  // The same text the tests above pass as installedFromBinary; this check ties their made-up facts
  // to the value the program is built with.
  EXPECT_EQ(installedDataFromBinary(), "../share/games/moldrake");
#endif
}

}  // namespace
