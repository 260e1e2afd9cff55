/*
 * Runs the simulator as a child process through the shell and hands back its exit status with what
 * it printed. Both runners change into the given folder and send the output to sim.out and sim.err
 * there, so a second run in the same folder replaces the first one's files. finalTextRow then
 * picks a line out of the text captured.
 */
#include "support/sim_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

SimResult runSim(const std::filesystem::path& folder, const std::string& script,
                 const std::vector<std::string>& options) {
  const auto scriptFile = folder / "script.txt";
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // run.
  std::ofstream(scriptFile) << script;
  // A run that hangs is stopped after two minutes and reads as status -1, so it fails its test
  // instead of stalling the suite.
  std::string command =
      "cd '" + folder.string() + "' && exec timeout -s KILL 120 '" + simBinary().string() + "'";
  for (const auto& o : options) command += " '" + o + "'";
  command += " script.txt > sim.out 2> sim.err";
  const int raw = std::system(command.c_str());
  SimResult result;
  // timeout's own statuses (124 and up) mean the runner did not end by itself.
  result.status = WIFEXITED(raw) && WEXITSTATUS(raw) < 124 ? WEXITSTATUS(raw) : -1;
  result.out = readFileBytes(folder / "sim.out");
  result.err = readFileBytes(folder / "sim.err");
  return result;
}

SimResult runSimArgs(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  std::string command = "cd '" + folder.string() + "' && '" + simBinary().string() + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " > sim.out 2> sim.err";
  const int raw = std::system(command.c_str());
  SimResult result;
  // No timeout here, so a status of 124 or above is kept as it comes.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFileBytes(folder / "sim.out");
  result.err = readFileBytes(folder / "sim.err");
  return result;
}

void copyDataFiles(const std::filesystem::path& folder) {
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    std::filesystem::copy_file(sourceDir() / "data" / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

std::string finalTextRow(const std::string& out, int row) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 25) return "(no text screen)";
  // With 30 lines, row 1 is index 5 and row 25 is index 29.
  return lines[lines.size() - 25 + static_cast<std::size_t>(row) - 1];
}
