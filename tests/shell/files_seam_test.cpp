// The whole game on a device that keeps its files in memory, as a browser keeps them in its own
// storage: start-up, the check, the loaders and the score file all reach their files through the
// device, and nothing in the working directory is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/game.h"
#include "machine/key_buffer.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Keeps files in two maps keyed by upper-case name and logs each request in the order it came, so
// a test can compare the whole sequence of file accesses.
class MemoryFilesDevice : public HeadlessDevice {
 public:
  MemoryFilesDevice() : HeadlessDevice(TestMachine::options()) {
    for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"})
      data[name] = readFileBytes(sourceDir() / "data" / name);
  }

  // Goes through readDataFile, so a check is logged just like a load; only the bytes are dropped
  // from the answer.
  FileAnswer findDataFile(std::string_view name) override {
    FileAnswer a = readDataFile(name);
    a.bytes.clear();
    return a;
  }
  FileAnswer readDataFile(std::string_view name) override {
    calls.push_back("data " + std::string(name));
    return lookUp(data, name);
  }
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override {
    calls.push_back("update " + std::string(name));
    // Creates an empty entry when there is none, so a first update starts from an empty file.
    std::string& file = scores[upper(name)];
    const std::string head = update(file);
    // The update returns only the new beginning of the file, and whatever lay beyond that length
    // is kept: with 204 bytes stored and 200 returned, the last four survive.
    file = head + (file.size() > head.size() ? file.substr(head.size()) : "");
    return {upper(name), "", "", false};
  }

  std::map<std::string, std::string> data;
  std::map<std::string, std::string> scores;
  std::vector<std::string> calls;

 private:
  // Makes lookups ignore case, which the game needs: it asks for both "FONT.DAT" and "font.Dat".
  static std::string upper(std::string_view name) {
    std::string u(name);
    for (char& c : u) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return u;
  }
  static FileAnswer lookUp(const std::map<std::string, std::string>& files, std::string_view name) {
    const auto at = files.find(upper(name));
    if (at == files.end()) return {upper(name), "", "No such file or directory", true};
    return {at->first, at->second, "", false};
  }
};

// Starts, leaves through "exit game" from the menu, and returns the exit status.
int startAndLeave(MemoryFilesDevice& device) {
  ScreenServices screen(device);
  Game game(screen);
  device.setWakeup(3000000, [&device] {
    // An extended key is a zero byte followed by its scan code. The zero is built by count because
    // a "\0" literal would convert to an empty string.
    device.pushKey(std::string(1, '\0') + static_cast<char>(scan::kUp));
    device.pushKey(std::string(1, keycode::kEnter));
  });
  return runScreens(game);
}

TEST(FilesSeam, TheGameRunsOnFilesTheDeviceKeepsInItsOwnStorage) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  MemoryFilesDevice device;
  // The table takes 200 bytes; the four after it show whether saving leaves the rest of a longer
  // file alone.
  device.scores["SCORES.DAT"] = std::string(200, '\0') + "kept";
  EXPECT_EQ(startAndLeave(device), 0);
  EXPECT_EQ(device.textScreen()[13], "Thanks for playing MolDrake!");
  EXPECT_EQ(device.errorLines(), std::vector<std::string>{});
  // The first four requests are the start-up check, the next three the loaders, and the score file
  // comes last, once everything else has loaded.
  const std::vector<std::string> expected = {
      "data BLOCKS.PIC", "data SCREEN.PIC", "data FONT.DAT",   "data INSTRUCT.PIC",
      "data font.Dat",   "data BLOCKS.PIC", "data SCREEN.PIC", "update scores.dat"};
  EXPECT_EQ(device.calls, expected);
  const std::string& table = device.scores["SCORES.DAT"];
  ASSERT_EQ(table.size(), 204u);
  EXPECT_EQ(table.substr(0, 6), std::string("\xE3\xEF\xF2\xF7\xE9\xEE"))  // "corwin" scrambled
      << "the default table, for the empty records read";
  EXPECT_EQ(table.substr(200), "kept");
  EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing on disk";
}

TEST(FilesSeam, AFileTheDeviceLacksShowsTheMissingFilesScreen) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    SCOPED_TRACE(name);
    MemoryFilesDevice device;
    device.data.erase(name);
    EXPECT_EQ(startAndLeave(device), 1);
    ASSERT_EQ(device.errorLines().size(), 1u);
    EXPECT_EQ(device.errorLines()[0].rfind("moldrake: the default directory MUST contain", 0), 0u);
    // Even an update that wrote nothing would have added an entry, so an empty map proves that the
    // score file was never asked for.
    EXPECT_TRUE(device.scores.empty());
  }
}

}  // namespace
