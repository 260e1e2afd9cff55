// What the file layer's POSIX and Windows sides must do alike, and where a Windows C library's
// defaults would break it: bytes read and written as they are (no stop at 0x1A, no CR added or
// dropped), names outside ASCII, two files told apart, the Windows places; and the score file's
// update on Windows, through the lock file beside it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/data_file.h"
#include "files/file_places.h"
#include "files/posix_files.h"
#include "files/process.h"
#include "files/scoped_environment.h"
#include "files/utf8_path.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

FileAnswer update(const PosixFiles& files, const std::string& head) {
  return files.updateScoreFile("scores.dat", [&](std::string_view) { return head; });
}

// A folder name no ANSI code page spells whole, for a Windows profile like C:\users\Дима.
const char* const kCyrillic = "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0";  // Дима

// The bytes a text mode breaks: 0x1A (where a tape has one, at byte 7), CR LF pairs (as in
// FONT.DAT), a lone LF and a lone CR.
std::string awkwardBytes() {
  std::string bytes = "MDRTAPE";
  bytes += '\x1A';
  bytes += "\"AB\"\r\n\"CD\"\r\nlone LF\nlone CR\r end";
  bytes += '\0';
  bytes += "\x1A\x1A past the zero";
  return bytes;
}

TEST(SystemFiles, BytesAreReadAndWrittenAsTheyAre) {
  TempDir dir;
  const std::string bytes = awkwardBytes();
  writeBytes(dir.path() / "FONT.DAT", bytes);
  const PosixFiles files(dir.path(), dir.path());
  EXPECT_EQ(files.readDataFile("FONT.DAT").bytes, bytes);
  // Through the C library's own reads, as a tape is read.
  int error = 0;
  const int fd = openRegularFile(dir.path() / "FONT.DAT", O_RDONLY, error);
  ASSERT_GE(fd, 0) << openFailureText(error);
  std::string read(bytes.size() + 1, '\0');
  const auto got = ::read(fd, read.data(), static_cast<unsigned>(read.size()));
  ::close(fd);
  EXPECT_EQ(read.substr(0, static_cast<std::size_t>(std::max<decltype(got)>(got, 0))), bytes);

  // The head written over the start, and the bytes past it kept, each as they are.
  writeBytes(dir.path() / "scores.dat", std::string(8, 'x') + bytes);
  std::string seen;
  EXPECT_TRUE(files
                  .updateScoreFile("scores.dat",
                                   [&](std::string_view now) {
                                     seen = std::string(now);
                                     return bytes.substr(0, 20);
                                   })
                  .ok());
  EXPECT_EQ(seen, std::string(8, 'x') + bytes);
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat"), bytes.substr(0, 20) + bytes.substr(12));
}

TEST(SystemFiles, FoldersNamedOutsideAsciiHoldTheDataAndTheScores) {
  TempDir dir;
  const fs::path profile = dir.path() / pathFromUtf8(kCyrillic);
  const fs::path data = profile / pathFromUtf8(std::string(kCyrillic) + " data");
  fs::create_directories(data);
  writeBytes(data / "FONT.DAT", "font");
  // The score folder is made at the first write, with its parents.
  const fs::path scores = profile / "AppData" / pathFromUtf8(kCyrillic) / "MolDrake";
  const PosixFiles files(data, scores);
  EXPECT_EQ(files.readDataFile("font.dat").bytes, "font");
  EXPECT_EQ(dataFilesIn(data), std::vector<std::string>{"FONT.DAT"});
  ASSERT_TRUE(update(files, "table").ok()) << update(files, "table").error;
  EXPECT_EQ(readFileBytes(scores / "scores.dat"), "table");
  // The names come back in UTF-8 as they went in.
  EXPECT_EQ(data.filename().string(), std::string(kCyrillic) + " data");
}

TEST(SystemFiles, AVariableOutsideAsciiComesBackWhole) {
  const std::string value = std::string("C:\\users\\") + kCyrillic;
  {
    const ScopedEnvironment set("MOLDRAKE_TEST_VARIABLE", value.c_str());
    EXPECT_EQ(environmentVariable("MOLDRAKE_TEST_VARIABLE"), value);
  }
  EXPECT_EQ(environmentVariable("MOLDRAKE_TEST_VARIABLE"), std::nullopt);
}

// The C library of Windows gives every file the inode 0: two folders on one drive must still be
// two.
TEST(SystemFiles, TwoFoldersOnOneDriveAreTwoAndOneSpeltTwoWaysIsOne) {
  TempDir dir;
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  writeBytes(dir.path() / "a" / "file", "x");
  writeBytes(dir.path() / "b" / "file", "x");
  EXPECT_FALSE(sameFolderOnDisk(dir.path() / "a", dir.path() / "b"));
  EXPECT_FALSE(sameFolderOnDisk(dir.path() / "a" / "file", dir.path() / "b" / "file"));
  EXPECT_FALSE(sameFolderOnDisk(dir.path() / "a", dir.path()));
  EXPECT_TRUE(sameFolderOnDisk(dir.path() / "a", dir.path() / "b" / ".." / "a"));
  EXPECT_TRUE(sameFolderOnDisk(dir.path() / "a" / "file", dir.path() / "a" / "." / "file"));
  EXPECT_FALSE(sameFolderOnDisk(dir.path() / "a", dir.path() / "none"));
}

// On Windows the user's data folder is %APPDATA%\MolDrake; the installed data are beside the
// .exe, and a folder holding any data file is a run folder as elsewhere.
TEST(SystemFiles, WindowsKeepsTheScoresInTheRoamingApplicationData) {
  struct Case {
    const char* what;
    const char* workingDir;
    int here;  // data files the working directory holds
    fs::path appData;
    fs::path dataFolder;
    fs::path scoresFolder;
    std::string error;
  };
  const fs::path roaming = fs::path("/users") / pathFromUtf8(kCyrillic) / "AppData" / "Roaming";
  const std::vector<Case> cases = {
      {"started beside the .exe", "/games/MolDrake", 4, roaming, "/games/MolDrake",
       roaming / "MolDrake", ""},
      {"started elsewhere", "/users/ann", 0, roaming, "/games/MolDrake", roaming / "MolDrake", ""},
      {"a run folder", "/users/ann/run", 1, roaming, ".", ".", ""},
      {"no application data folder", "/users/ann", 0, "", "/games/MolDrake", "",
       "no folder to keep it in: APPDATA is not an absolute path, and Windows names no roaming "
       "application data folder"},
  };
  for (const Case& c : cases) {
    FilePlaceFacts facts;
    facts.binary = "/games/MolDrake/moldrake.exe";
    facts.installedFromBinary = ".";
    facts.workingDir = c.workingDir;
    facts.appData = c.appData;
    // Set beside it, and not taken: Windows has its own folder for the user's data.
    facts.xdgDataHome = "/xdg";
    facts.home = "/home/ann";
    facts.dataFilesIn = [&](const fs::path&) {
      return std::vector<std::string>(static_cast<std::size_t>(c.here), "FONT.DAT");
    };
    facts.sameFolder = [](const fs::path& a, const fs::path& b) { return a == b; };
    const FilePlaces got = chooseFilePlaces(facts);
    EXPECT_EQ(got.dataFolder, c.dataFolder) << c.what;
    EXPECT_EQ(got.scoresFolder, c.scoresFolder) << c.what;
    EXPECT_EQ(got.error, c.error) << c.what;
  }
}

#ifdef _WIN32

TEST(SystemFiles, OnWindowsTheFoldersComeFromTheProfilesVariables) {
  TempDir dir;
  const fs::path profile = dir.path() / "users" / pathFromUtf8(kCyrillic);
  const fs::path roaming = profile / "AppData" / "Roaming";
  const fs::path local = profile / "AppData" / "Local";
  const ScopedEnvironment appData("APPDATA", roaming.string().c_str());
  const ScopedEnvironment localAppData("LOCALAPPDATA", local.string().c_str());
  const FilePlaces places = findFilePlaces(dir.path().string());
  EXPECT_EQ(places.error, "");
  EXPECT_EQ(places.scoresFolder, roaming / "MolDrake");
  EXPECT_EQ(findSettingsFolder(), local / "MolDrake");
  EXPECT_EQ(installedDataFromBinary(), ".");
  ASSERT_TRUE(update(PosixFiles(places), "table").ok());
  EXPECT_EQ(readFileBytes(roaming / "MolDrake" / "scores.dat"), "table");
}

// An open handle of its own on the file, as another program (a backup, a virus scanner) keeps
// one: reading and writing shared, deleting not, so that Windows cannot replace the file.
class HeldOpen {
 public:
  explicit HeldOpen(const fs::path& file, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
      : handle_(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

TEST(WindowsScoreFile, TheUpdateLocksAFileBesideTheTableAndReplacesTheTable) {
  TempDir dir;
  writeBytes(dir.path() / "scores.dat", "old table and what lies past it");
  const PosixFiles files(dir.path(), dir.path());
  ASSERT_TRUE(update(files, "NEW TABLE").ok());
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat"), "NEW TABLE and what lies past it");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"scores.dat", "scores.dat.lock"}))
      << "the lock file stays; no new file is left behind";
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat.lock"), "") << "the lock file holds nothing";
}

TEST(WindowsScoreFile, ATableAnotherProgramHoldsOpenIsWrittenInPlace) {
  TempDir dir;
  writeBytes(dir.path() / "scores.dat", "old table and what lies past it");
  const HeldOpen other(dir.path() / "scores.dat");
  ASSERT_NE(other.handle(), INVALID_HANDLE_VALUE);
  const PosixFiles files(dir.path(), dir.path());
  const FileAnswer got = update(files, "NEW TABLE");
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat"), "NEW TABLE and what lies past it");
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "scores.dat" || name == "scores.dat.lock") << name << " left behind";
  }
}

TEST(WindowsScoreFile, ALockKeptByAnotherIsWaitedOnForAWhileOnly) {
  TempDir dir;
  const HeldOpen lockFile(dir.path() / "scores.dat.lock",
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  OVERLAPPED whole{};
  ASSERT_TRUE(::LockFileEx(lockFile.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole));
  PosixFiles files(dir.path(), dir.path());
  std::vector<std::string> said;
  int asked = 0;
  PosixFiles::LockWait wait;
  wait.limit = std::chrono::milliseconds(100);
  wait.stopWaiting = [&] { return ++asked > 1000; };
  wait.report = [&](const std::string& line) { said.push_back(line); };
  files.setLockWait(wait);
  ASSERT_TRUE(update(files, "table").ok());
  EXPECT_GE(asked, 1) << "the lock was tried again before the update went on";
  EXPECT_EQ(said,
            std::vector<std::string>{
                "moldrake: scores.dat: locked by another process; going on without the lock"});
  EXPECT_EQ(readFileBytes(dir.path() / "scores.dat"), "table");

  ::UnlockFileEx(lockFile.handle(), 0, 1, 0, &whole);
  said.clear();
  ASSERT_TRUE(update(files, "TABLE").ok());
  EXPECT_TRUE(said.empty()) << "a lock let go is taken at once";
}

#endif  // _WIN32

}  // namespace
