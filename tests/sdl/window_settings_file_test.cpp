/*
 * Checks the window settings from text to disk: formatting and parsing, fitting the remembered
 * size to the desktop, finding the file's path, then writing and reading it. A missing or broken
 * file reads as an empty optional, the same value that stands for nothing remembered when the
 * starting window is chosen. The disk tests also hold the write to a rule: it succeeds and
 * replaces the old file, or it reports failure and leaves the old settings readable.
 */
#include "sdl/window_settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(WindowSettingsFile, ReadsWhatItWrites) {
  // Both ends of the accepted range are here, 320x240 and 16384x16384, and maximized is tried with
  // and without full screen.
  for (const WindowSettings& settings :
       {WindowSettings{960, 720, false}, WindowSettings{320, 240, true},
        WindowSettings{16384, 16384, false}, WindowSettings{800, 600, false, true},
        WindowSettings{800, 600, true, true}}) {
    EXPECT_EQ(parseWindowSettings(formatWindowSettings(settings)), settings);
  }
}

TEST(WindowSettingsFile, TakesBlanksCommentsAndAnyOrder) {
  // The keys come in reverse order and the last line has no newline. The \r has to count as a
  // blank, or "yes\r" would be neither yes nor no.
  const auto settings =
      parseWindowSettings("\n# saved\n  fullscreen=yes\r\n\theight =  600 \nwidth= 800");
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(*settings, (WindowSettings{800, 600, true}));
  // Files of earlier versions (above) have no maximized: plain windows.
  EXPECT_EQ(parseWindowSettings("width = 800\nheight = 600\nfullscreen = no\nmaximized = yes\n"),
            (WindowSettings{800, 600, false, true}));
}

TEST(WindowSettingsFile, BrokenTextGivesNothing) {
  // One flaw voids the whole text, with no partial result. The sizes 319, 239 and 16385 lie one
  // step outside the limits, and the twenty-digit width is too big for 64 bits, so it must fail
  // instead of wrapping round to some acceptable number.
  const char* const broken[] = {
      "",                                                         // empty
      "width = 800\nheight = 600\n",                              // a key missing
      "width = 800\nheight = 600\nfullscreen = no\nwidth = 900",  // a key twice
      "width = 800\nheight = 600\nfullscreen = no\ncolour = 3",   // an unknown key
      "width = 800\nheight = 600\nfullscreen = no\njunk",         // a line with no '='
      "width = 800\nheight = 600\nfullscreen = maybe",            // not yes or no
      "width = 800\nheight = 600\nfullscreen = YES",              //
      "width = 800\nheight = 600\nfullscreen = no\nmaximized = 1",
      "width = 800\nheight = 600\nfullscreen = no\nmaximized = no\nmaximized = no",
      "width = 800px\nheight = 600\nfullscreen = no",  // not a number
      "width = -800\nheight = 600\nfullscreen = no",   //
      "width = 0x300\nheight = 600\nfullscreen = no",  //
      "width = \nheight = 600\nfullscreen = no",       //
      "width = 319\nheight = 600\nfullscreen = no",    // too small
      "width = 800\nheight = 239\nfullscreen = no",    //
      "width = 16385\nheight = 600\nfullscreen = no",  // too large
      "width = 99999999999999999999\nheight = 600\nfullscreen = no",
      "width 800\nheight = 600\nfullscreen = no",
      "= 800\nheight = 600\nfullscreen = no",
  };
  for (const char* text : broken) {
    EXPECT_FALSE(parseWindowSettings(text).has_value()) << text;
  }
  // A NUL inside a value.
  const std::string withNul(
      "width = 8\0"
      "00\nheight = 600\nfullscreen = no",
      38);
  EXPECT_FALSE(parseWindowSettings(withNul).has_value());
}

TEST(WindowSettingsFile, TheStartingWindowFitsTheDesktop) {
  // With nothing remembered, the default steps down from 960x720 through 640x480 to 320x240 until
  // it fits. A 1024x700 desktop is wide enough for the first but 20 lines too low, so it gets
  // 640x480.
  struct Case {
    // A remembered size is cut to the desktop side by side, not stepped: 3000x2000 on 1920x1080
    // becomes 1920x1080, and 1000x500 keeps its unusual shape. The smallest size still wins over a
    // tiny desktop, so 640x480 on 300x200 gives 320x240, not 300x200.
    std::optional<WindowSettings> remembered;
    int desktopWidth, desktopHeight;
    WindowSettings expected;
  } cases[] = {
      {std::nullopt, 1920, 1080, {960, 720, false}},
      {std::nullopt, 1024, 700, {640, 480, false}},
      {std::nullopt, 600, 400, {320, 240, false}},
      {std::nullopt, 200, 100, {320, 240, false}},  // never below the smallest
      {std::nullopt, 0, 0, {960, 720, false}},      // desktop unknown
      {WindowSettings{1000, 500, true}, 1920, 1080, {1000, 500, true}},
      {WindowSettings{3000, 2000, false}, 1920, 1080, {1920, 1080, false}},
      {WindowSettings{3000, 2000, false}, 0, 0, {3000, 2000, false}},
      {WindowSettings{640, 480, false}, 300, 200, {320, 240, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startingWindow(c.remembered, c.desktopWidth, c.desktopHeight), c.expected)
        << c.desktopWidth << "x" << c.desktopHeight;
  }
}

TEST(WindowSettingsFile, LivesInTheUsersConfigFolder) {
#ifdef _WIN32
  GTEST_SKIP()
      << "the XDG rule; Windows keeps window.conf in %LOCALAPPDATA%\\MolDrake (tests/files)";
#endif
  // XDG_CONFIG_HOME counts only when it is an absolute path; unset, empty or relative, it gives
  // way to .config under the home folder. With no home either, the path is empty, which
  // writeWindowSettings must refuse.
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/conf", "/home/p", "/x/conf/moldrake/window.conf"},
      {nullptr, "/home/p", "/home/p/.config/moldrake/window.conf"},
      {"", "/home/p", "/home/p/.config/moldrake/window.conf"},
      {"relative/conf", "/home/p", "/home/p/.config/moldrake/window.conf"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowSettingsPath(c.xdg, c.home).string(), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// Google Test builds a new fixture for each test, so no settings carry over. SetUp only names the
// folders and creates neither, which leaves it to the first write to make them.
class WindowSettingsDisk : public testing::Test {
 protected:
  void SetUp() override {
    folder = temporary.path() / "config";
    file = folder / "moldrake" / "window.conf";
  }
  TempDir temporary;
  std::filesystem::path folder, file;
};

TEST_F(WindowSettingsDisk, WritesTheFolderAndReadsBack) {
  EXPECT_FALSE(readWindowSettings(file).has_value());  // missing
  ASSERT_TRUE(writeWindowSettings(file, {1024, 768, true}));
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{1024, 768, true}));
  // The name with ".new" added is only a step on the way to the real file and must be gone after a
  // successful write.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
}

TEST_F(WindowSettingsDisk, ReplacesABrokenFileAndAStaleNewOne) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a symbolic link, which libstdc++ 12 cannot make on Windows";
#endif
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "width = lots\n";
  // A link left in the new file's name must not send the write elsewhere.
  const std::filesystem::path elsewhere = folder / "elsewhere";
  std::ofstream(elsewhere) << "keep\n";
  std::filesystem::create_symlink(elsewhere, file.string() + ".new");
  // The file exists but its width is no number, so the read fails; the write must not depend on
  // the old contents being readable.
  EXPECT_FALSE(readWindowSettings(file).has_value());
  ASSERT_TRUE(writeWindowSettings(file, {800, 600, false}));
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{800, 600, false}));
  // Simply opening the ".new" name for writing would follow the link and overwrite this file, so
  // its line shows whether that happened.
  std::ifstream kept(elsewhere);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "keep");
}

TEST_F(WindowSettingsDisk, AHugeFileIsBroken) {
  std::filesystem::create_directories(file.parent_path());
  // Valid settings stand at the front, so a read that stopped after a fixed number of bytes could
  // wrongly accept them.
  std::ofstream(file) << formatWindowSettings({800, 600, false}) << std::string(8000, '#');
  EXPECT_FALSE(readWindowSettings(file).has_value());
}

TEST_F(WindowSettingsDisk, AFolderThatCannotBeWrittenLeavesTheOldFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "a folder's read-only attribute does not keep Windows from writing in it";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
#endif
  ASSERT_TRUE(writeWindowSettings(file, {800, 600, false}));
  // Without write permission no entry can be created, renamed or removed in the folder, while the
  // old file can still be opened through it.
  std::filesystem::permissions(
      file.parent_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(writeWindowSettings(file, {900, 700, true}));
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{800, 600, false}));
  // The folder's contents can be deleted again only once it is writable. The checks above are
  // EXPECTs, so a failing one still lets the test get here.
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
}

TEST_F(WindowSettingsDisk, ANewFileThatCannotBeMadeLeavesTheOldFile) {
  ASSERT_TRUE(writeWindowSettings(file, {800, 600, false}));
  // A folder with something in it can be neither opened as a file nor removed by a plain delete,
  // unlike the stale link above, so the write has to give up.
  std::filesystem::create_directories(file.string() + ".new/in-the-way");
  EXPECT_FALSE(writeWindowSettings(file, {900, 700, true}));
  EXPECT_EQ(readWindowSettings(file), (WindowSettings{800, 600, false}));
}

TEST_F(WindowSettingsDisk, NoPathWritesNothing) {
  // The empty path is what windowSettingsPath gives when no config or home folder is known.
  EXPECT_FALSE(writeWindowSettings({}, {}));
}

}  // namespace
