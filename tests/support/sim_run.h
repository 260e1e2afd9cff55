#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One run of moldrake-sim in a folder, with a script given as text.
struct SimResult {
  int status = -1;
  std::string out;
  std::string err;
};

SimResult runSim(const std::filesystem::path& folder, const std::string& script,
                 const std::vector<std::string>& options = {});

// One run of moldrake-sim in a folder with these arguments alone (no script).
SimResult runSimArgs(const std::filesystem::path& folder, const std::vector<std::string>& args);

// Any program run in `folder` with these arguments, its output into out.txt and err.txt there: its
// exit status (-1 when it did not end within two minutes).
int runProgramIn(const std::filesystem::path& folder, const std::filesystem::path& program,
                 const std::vector<std::string>& args);

// Copies the four committed data files into the folder.
void copyDataFiles(const std::filesystem::path& folder);

// Row `row` (1..25) of the text screen the runner prints last when the program ends (the last 25
// lines of its output), or "(no text screen)".
std::string finalTextRow(const std::string& out, int row);
