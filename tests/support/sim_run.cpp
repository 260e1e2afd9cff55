#include "support/sim_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "support/test_support.h"

SimResult runSim(const std::filesystem::path& folder, const std::string& script,
                 const std::vector<std::string>& options) {
  const auto scriptFile = folder / "script.txt";
  std::ofstream(scriptFile) << script;
  std::string command = "cd '" + folder.string() + "' && '" + simBinary().string() + "'";
  for (const auto& o : options) command += " '" + o + "'";
  command += " script.txt > sim.out 2> sim.err";
  const int raw = std::system(command.c_str());
  SimResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
