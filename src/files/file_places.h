#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the game keeps its files: the folder of the four data files and the folder of the score
// file, with what an error about either should add about where it looked.
struct FilePlaces {
  std::filesystem::path dataFolder = ".";
  std::filesystem::path scoresFolder = ".";
  // The score file's own name in scoresFolder, whatever name the game asks for; empty: the name
  // asked, in any letter case.
  std::string scoresName;
  // Added to the reason a data file failed: where the files were looked for, in order; for a
  // run folder, the folder and the data files that made it one (a stray FONT.DAT in a home
  // folder a launcher starts the game in is otherwise a puzzle).
  std::string dataNote;
  // Added to the reason the score file failed: its folder. Empty for the working directory.
  std::string scoresNote;
  // Why no folder for the score file could be named; else empty. The score file's operations
  // then fail with it as their reason.
  std::string error;
};

// The installed data folder relative to the installed binary's folder, as the install lays them
// out (from games/ to share/games/moldrake/; on Windows the binary's own folder): a relocated
// install finds its data all the same.
std::filesystem::path installedDataFromBinary();

// What the choice is made from: the command line, the running binary, the environment and the
// contents of the folders. Paths are absolute.
struct FilePlaceFacts {
  std::optional<std::filesystem::path> dataOption;  // --data DIR
  std::filesystem::path binary;                     // the running binary; empty when unknown
  std::filesystem::path workingDir;
  std::optional<std::string> xdgDataHome;
  std::string home;  // the user's home folder (see homeFolder); empty when there is none
  // Windows only: the user's roaming application data folder (%APPDATA%), empty when there is
  // none; it then takes the place of XDG_DATA_HOME and HOME.
  std::optional<std::filesystem::path> appData;
  std::filesystem::path installedFromBinary = installedDataFromBinary();
  // The data files a folder holds (a regular file, or a link to one, each), as spelt there.
  std::function<std::vector<std::string>(const std::filesystem::path&)> dataFilesIn;
  // Whether two paths reach the same folder, through links or not.
  std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> sameFolder;
};

// The data folder is the one named by --data when given; else the working directory when it
// holds any of the four data files (a run folder: the missing-files screen names what it lacks)
// and is not the installed folder itself; else the installed folder. The score file is kept
// beside the data files in a run folder, and otherwise in the user's data folder,
// $XDG_DATA_HOME/moldrake (HOME/.local/share/moldrake when that is unset or relative), or on
// Windows %APPDATA%\MolDrake.
FilePlaces chooseFilePlaces(const FilePlaceFacts& facts);

// The same choice on this machine: the binary from /proc/self/exe (on Windows, the module's own
// file), the environment's variables (on Windows, the known folders where they name none), the
// folders as they are now.
FilePlaces findFilePlaces(const std::optional<std::string>& dataOption);

// The folder of the user's settings of the game on this machine (the window's): on Windows
// %LOCALAPPDATA%\MolDrake (the local application data folder where the variable names none);
// elsewhere chooseSettingsFolder of XDG_CONFIG_HOME and the home folder (see homeFolder). Empty
// when none can be named.
std::filesystem::path findSettingsFolder();
// $XDG_CONFIG_HOME/moldrake, or HOME/.config/moldrake when that is unset or not absolute; empty
// when neither gives a folder.
std::filesystem::path chooseSettingsFolder(const char* xdgConfigHome, const char* home);

// The data files (files/data_files.h) `folder` holds, each found as the game's start-up finds
// it and named as spelt in the folder; and how many they are.
std::vector<std::string> dataFilesIn(const std::filesystem::path& folder);
int countDataFiles(const std::filesystem::path& folder);

// Whether `a` and `b` are the same folder on this machine (the same device and inode; on Windows
// the same volume serial number and file index); false when either cannot be looked at.
bool sameFolderOnDisk(const std::filesystem::path& a, const std::filesystem::path& b);
