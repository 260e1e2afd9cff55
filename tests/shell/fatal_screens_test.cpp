/*
 * Plays the game's screens on a headless device in virtual time and checks how a run ends: on a
 * fatal screen with status 1, or by the normal exit with status 0. Whole runs set up a temporary
 * working folder first, then call runScreens and compare its status, the text rows and the error
 * lines. Two tests instead call the screen functions one by one, following the ScreenId that each
 * returns. Wakeups reach into a run that is still going, to copy the screen, push keys or close
 * the window. Test names count text rows from one and the code from zero, so row fourteen is index
 * 13.
 */
#include "shell/fatal_screens.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/file_places.h"
#include "machine/control_flow.h"
#include "machine/key_buffer.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The order matters: the missing-files screen lists the names in this order, and with several
// files gone the reason names the first of them, BLOCKS.PIC.
const std::vector<std::string> kDataFiles = {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT",
                                             "INSTRUCT.PIC"};

// A whole run in the current folder; the text screen is also snapshot one second in.
struct ProgramRun {
  // The run takes place inside the constructor, so the working folder, its files and the options
  // must be ready before a ProgramRun is declared; afterwards its fields hold the results.
  explicit ProgramRun(HeadlessDevice::Options options = TestMachine::options())
      : device(options), screen(device), game(screen) {
    // Virtual time is in microseconds. One second falls inside the three that a fatal screen stays
    // up, and the copy has to be made then because the screen is cleared before runScreens
    // returns.
    device.setWakeup(1000000, [this] {
      shown = device.textScreen();
      note = device.textNote();
    });
    status = runScreens(game);
  }
  // The order of these three is the order of construction: the screen services take the device and
  // the game takes the screen services, so moving one would hand over an object not yet built.
  HeadlessDevice device;
  ScreenServices screen;
  Game game;
  std::array<std::string, 25> shown;
  std::string note;
  // A value that no test expects, so it cannot pass for a real exit status of 0 or 1.
  int status = -1;
};

// Creates one-byte files in the working folder. They satisfy a check for presence but hold no real
// picture or font, so they suit runs that stop before the data is read.
void touchFiles(const std::vector<std::string>& names) {
  for (const auto& name : names) std::ofstream(name) << "x";
}

TEST(MissingFilesScreen, AnyMissingFileListsAllFourAndEndsWithStatusOne) {
  for (const std::string& missing : kDataFiles) {
    TempDir dir;
    // From here on relative names lead into the temporary folder, so this has to come before
    // touchFiles and before the run.
    ScopedEnvironment cwd(dir.path());
    std::vector<std::string> present;
    for (const auto& name : kDataFiles) {
      if (name != missing) present.push_back(name);
    }
    touchFiles(present);
    ProgramRun run;
    EXPECT_EQ(run.status, 1) << missing;
    EXPECT_EQ(run.shown[11], "the default directory MUST contain the following files:") << missing;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(run.shown[12 + i], kDataFiles[i]);
    EXPECT_FALSE(run.device.graphicsOpen()) << "the check runs before the graphics mode";
    // Unlike the copy in shown, this is the screen after the run has ended.
    for (const auto& row : run.device.textScreen()) EXPECT_EQ(row, "") << "cleared at the end";
    ASSERT_EQ(run.device.errorLines().size(), 1u);
    EXPECT_NE(run.device.errorLines()[0].find("moldrake: the default directory MUST contain"),
              std::string::npos);
    EXPECT_NE(run.device.errorLines()[0].find(missing), std::string::npos)
        << "names the file that failed";
  }
}

// Started by a launcher in a home folder that happens to hold a font.dat: the folder is a run
// folder, as the rule says, and both the screen's note and the error line say so.
TEST(MissingFilesScreen, AStrayDataFileSaysWhichFolderAndFileMadeARunFolder) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  touchFiles({"font.dat"});
  FilePlaceFacts facts;
  // Nothing is created at this path; it only tells the choice of folders where the program would
  // be.
  facts.binary = dir.path() / "games" / "moldrake";
  facts.workingDir = fs::current_path();
  // Home and working folder are made the same here, so the one stray file alone makes this a run
  // folder.
  facts.home = facts.workingDir.string();
  facts.dataFilesIn = dataFilesIn;
  facts.sameFolder = sameFolderOnDisk;
  HeadlessDevice::Options options = TestMachine::options();
  options.files = chooseFilePlaces(facts);
  ProgramRun run(options);
  EXPECT_EQ(run.status, 1);
  // The file's own reason comes first, then the folder and what made it a run folder. BLOCKS.PIC
  // is named because it is the first of the list that is absent; font.dat is the one present.
  const std::string why = "BLOCKS.PIC: No such file or directory; run folder " +
                          fs::current_path().string() + ": it holds font.dat";
  EXPECT_EQ(run.note, why);
  EXPECT_EQ(run.shown[11], "the default directory MUST contain the following files:")
      << "the game's rows as ever";
  EXPECT_EQ(run.shown[24], "") << "the note is the device's, not a row of the game";
  ASSERT_EQ(run.device.errorLines().size(), 1u);
  EXPECT_EQ(run.device.errorLines()[0],
            "moldrake: the default directory MUST contain the following files: BLOCKS.PIC, "
            "SCREEN.PIC, FONT.DAT, INSTRUCT.PIC (" +
                why + ")");
  EXPECT_EQ(run.device.textNote(), "") << "cleared with the screen";
}

TEST(MissingFilesScreen, ShowsForThreeSecondsWhateverKeysArePressed) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  HeadlessDevice::Options options = TestMachine::options();
  HeadlessDevice device(options);
  ScreenServices screen(device);
  Game game(screen);
  // The folder is empty, so the missing-files screen is up when ten keys arrive at half a second.
  // Were the pause to take keys, the run would end near 0.5 s and miss the lower bound of 2.9 s.
  device.setWakeup(500000, [&device] {
    for (int i = 0; i < 10; ++i) device.pushKey("x");
  });
  EXPECT_EQ(runScreens(game), 1);
  EXPECT_GE(device.now(), 2900000);
  EXPECT_LE(device.now(), 3200000);
}

TEST(VgaRequiredScreen, ShowsOnRowTenWhenNoScreenCanBeShown) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  // All four files must be there, because the file check comes before the graphics mode and would
  // otherwise end the run with its own screen.
  touchFiles(kDataFiles);
  HeadlessDevice::Options options = TestMachine::options();
  options.graphicsAvailable = false;
  ProgramRun run(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.shown[9], "MolDrake Requires a VGA (256-color) graphics card to run... sorry.");
  ASSERT_EQ(run.device.errorLines().size(), 1u);
  EXPECT_EQ(run.device.errorLines()[0].rfind("moldrake: MolDrake Requires a VGA", 0), 0u);
}

// Closed one second into its three, a fatal screen still gives its line and its status, at once.
TEST(FatalScreens, ClosedDuringThePauseTheyReportAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool graphics;
    const char* line;
  };
  // The first case leaves three files out and has graphics, the second has the files but no
  // graphics, so each run reaches a different fatal screen.
  for (const Case& c :
       {Case{"missing files", {"BLOCKS.PIC"}, true, "moldrake: the default"},
        Case{"no screen", kDataFiles, false, "moldrake: MolDrake Requires a VGA"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedEnvironment cwd(dir.path());
    touchFiles(c.files);
    HeadlessDevice::Options options = TestMachine::options();
    options.graphicsAvailable = c.graphics;
    HeadlessDevice device(options);
    ScreenServices screen(device);
    Game game(screen);
    const std::int64_t closeAt = device.now() + 1000000;
    device.setWakeup(closeAt, [&device] { device.requestClose(); });
    EXPECT_EQ(runScreens(game), 1);
    // About two seconds of the pause are still to come at the close; a run that sat them out would
    // end far beyond this tenth of a second.
    EXPECT_LT(device.now(), closeAt + 100000) << "no pause left after the close";
    ASSERT_EQ(device.errorLines().size(), 1u);
    EXPECT_EQ(device.errorLines()[0].rfind(c.line, 0), 0u);
  }
}

// A machine with no display that says why, as the window device gives SDL's reason.
class NoDisplayDevice : public HeadlessDevice {
 public:
  NoDisplayDevice() : HeadlessDevice(options()) {}
  std::string graphicsError() const override { return "SDL: x11 not available"; }

 private:
  // Static because it is called to build the base class, before the object itself exists.
  static Options options() {
    Options o = TestMachine::options();
    o.graphicsAvailable = false;
    return o;
  }
};

TEST(VgaRequiredScreen, TheErrorLineNamesThePlatformsReason) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  touchFiles(kDataFiles);
  NoDisplayDevice device;
  ScreenServices screen(device);
  Game game(screen);
  EXPECT_EQ(runScreens(game), 1);
  ASSERT_EQ(device.errorLines().size(), 1u);
  // The device's reason is put after the general one, inside the same brackets, and the whole
  // stays a single error line.
  EXPECT_EQ(device.errorLines()[0],
            "moldrake: MolDrake Requires a VGA (256-color) graphics card to run... sorry. (no "
            "320x200 256-colour screen available: SDL: x11 not available)");
}

TEST(ProgramErrorScreen, AnErrorAfterTheModeSwitchShowsRowFourteen) {
  TestMachine m;
  // The guard and the error text are set by hand, as no run is there to raise an error;
  // showProgramError works from this state.
  m.game.guard = Guard::General;
  m.game.lastError = "FONT.DAT: read past the end of the file";
  m.device.setWakeup(m.device.now() + 1000000, [] {});
  ASSERT_EQ(showProgramError(m.game), ScreenId::FatalPause);
  EXPECT_EQ(m.device.textNote(), "FONT.DAT: read past the end of the file")
      << "the reason shows with the screen, not only on the error stream";
  EXPECT_EQ(m.device.textScreen()[24], "");
  // The order of the calls is that of a real run: show, pause, report. The error line, the exit
  // status and the return to text mode are checked after the report.
  ASSERT_EQ(fatalPause(m.game), ScreenId::FatalReport);
  EXPECT_EQ(fatalReport(m.game), ScreenId::End);
  EXPECT_EQ(m.game.exitStatus, 1);
  EXPECT_FALSE(m.device.graphicsOpen());
  ASSERT_EQ(m.device.errorLines().size(), 1u);
  EXPECT_EQ(m.device.errorLines()[0],
            "moldrake: Unknown program error code encountered. (FONT.DAT: read past the end of the "
            "file)");
}

// Installed, with no home folder anywhere for the score file: the program-error screen names why,
// and nothing is written in the working directory, which may be the installed folder.
TEST(ProgramErrorScreen, NoHomeFolderForTheScoreFileIsItsReason) {
  TempDir dir;
  const fs::path installed = dir.path() / "share" / "games" / "moldrake";
  fs::create_directories(installed);
  // Real data files are needed, since the run has to get past loading them before the score file
  // can stop it.
  for (const auto& name : kDataFiles) fs::copy_file(sourceDir() / "data" / name, installed / name);
  fs::create_directories(dir.path() / "run");
  ScopedEnvironment cwd(dir.path() / "run");
  FilePlaceFacts facts;
  facts.binary = dir.path() / "games" / "moldrake";
  facts.workingDir = fs::current_path();
  // Relative to the folder of the binary: from games, one step up and down again gives
  // share/games/moldrake, the folder made above. The home folder is left unset in these facts.
  facts.installedFromBinary = "../share/games/moldrake";
  facts.dataFilesIn = dataFilesIn;
  facts.sameFolder = sameFolderOnDisk;
  HeadlessDevice::Options options = TestMachine::options();
  options.files = chooseFilePlaces(facts);
  // Paths compare element by element, so the chosen folder must come out without the "..". It is
  // checked before the run, whose result would mean little with another data folder.
  ASSERT_EQ(options.files.dataFolder, installed);

  ProgramRun run(options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.game.current, ScreenId::End);
  ASSERT_EQ(run.device.errorLines().size(), 1u);
  EXPECT_EQ(run.device.errorLines()[0],
            "moldrake: Unknown program error code encountered. (scores.dat: no home folder to keep "
            "it in: neither XDG_DATA_HOME nor HOME is an absolute path, and the password database "
            "names none)");
  EXPECT_TRUE(fs::is_empty(dir.path() / "run"));
  EXPECT_FALSE(fs::exists(installed / "scores.dat"));
}

// A data file removed while a game is played: the next screen that reads it (the instructions,
// from the menu) stops on the program-error screen with the file's reason.
TEST(ProgramErrorScreen, ADataFileRemovedDuringAGameIsAnErrorOfTheProgram) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  for (const auto& name : kDataFiles) fs::copy_file(sourceDir() / "data" / name, name);
  HeadlessDevice::Options options = TestMachine::options();
  HeadlessDevice device(options);
  ScreenServices screen(device);
  Game game(screen);
  std::array<std::string, 25> shown;
  // Tells the first visit to the menu, which starts a game, from the second, which opens the
  // instructions.
  bool removedInPlay = false;
  const std::string down = KeyBuffer::extended(scan::kDown);
  // Each step waits for the screen it acts on, a second apart in virtual time.
  std::function<void()> step = [&] {
    // Enter on the first menu entry starts the game. Once a shape falls the file is removed and
    // Esc ends the game; back in the menu, two steps down and Enter choose the instructions. On
    // screens without a branch here no key is sent and the step just comes round again.
    if (game.current == ScreenId::RunMainMenu && !removedInPlay) {
      device.pushKey("\r");
    } else if (game.current == ScreenId::ShapeStart && !removedInPlay) {
      fs::remove("INSTRUCT.PIC");
      removedInPlay = true;
      device.pushKey("\x1b");
    } else if (game.current == ScreenId::RunMainMenu) {
      for (const std::string& key : {down, down, std::string("\r")}) device.pushKey(key);
    } else if (game.current == ScreenId::FatalPause) {
      shown = device.textScreen();
      // Returning without a new wakeup time ends the chain of steps, so the copied screen stays as
      // it was.
      return;
    }
    device.setWakeupTime(device.now() + 1000000);
  };
  device.setWakeup(1000000, step);
  EXPECT_EQ(runScreens(game), 1);
  // Shows that the file was there at the start and went during play; otherwise the same status 1
  // could come from the check at the start.
  EXPECT_TRUE(removedInPlay);
  EXPECT_EQ(shown[13], "Unknown program error code encountered.");
  ASSERT_EQ(device.errorLines().size(), 1u);
  EXPECT_EQ(device.errorLines()[0],
            "moldrake: Unknown program error code encountered. (INSTRUCT.PIC: No such file or "
            "directory)");
}

TEST(ExitGame, LeavesTheClosingTextOnRowFourteenAndExitsZero) {
  TestMachine m;
  const auto start = m.device.now();
  EXPECT_EQ(exitGame(m.game), ScreenId::ClosingPause);
  EXPECT_EQ(closingPause(m.game), ScreenId::End);
  EXPECT_EQ(m.game.exitStatus, 0);
  EXPECT_FALSE(m.device.graphicsOpen());
  EXPECT_EQ(m.device.textScreen()[13], "Thanks for playing MolDrake!");
  const double seconds = static_cast<double>(m.device.now() - start) / 1e6;
  // A timer tick lasts 65536 / 1193182 s, about 0.0549 s, so 45 of them make about 2.472 s. The
  // first wait may begin in the middle of a tick and be shorter by up to one tick, which the
  // tolerance of 0.06 s just covers.
  EXPECT_NEAR(seconds, 45 * 65536.0 / 1193182.0, 0.06) << "45 waits, each to the next tick";
  EXPECT_TRUE(m.device.errorLines().empty());
}

// A device whose window is closed by the player at the first key poll after start-up.
class ClosingDevice : public HeadlessDevice {
 public:
  ClosingDevice() : HeadlessDevice(TestMachine::options()) {}
  std::string takeKey() override {
    // Key polls before the graphics mode go to the base class. The flag is set before the throw,
    // so the close happens once and later polls behave normally.
    if (graphicsOpen() && !closed_) {
      closed_ = true;
      throw WindowClosed{};
    }
    return HeadlessDevice::takeKey();
  }

 private:
  bool closed_ = false;
};

TEST(Program, ClosingTheWindowLeavesByTheNormalExit) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  for (const auto& name : kDataFiles) {
    // Whole data files rather than one-byte ones, because the start must succeed and open the
    // graphics mode before this device closes.
    std::filesystem::copy_file(sourceDir() / "data" / name, dir.path() / name);
  }
  ClosingDevice device;
  ScreenServices screen(device);
  Game game(screen);
  // WindowClosed thrown from a key poll must not escape runScreens: it ends in the closing text
  // and status 0.
  EXPECT_EQ(runScreens(game), 0);
  EXPECT_EQ(device.textScreen()[13], "Thanks for playing MolDrake!");
}

}  // namespace
