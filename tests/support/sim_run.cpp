/*
 * Runs moldrake-sim or another program as a child process in a given folder and collects its exit
 * status and output. The child's two output streams go to files in that folder; once it has ended,
 * the sim runs read those files back into a SimResult, while runProgramIn leaves them for the
 * caller. Windows starts the child directly through windows_child, and other systems build a shell
 * command for std::system. Both branches define the same three functions, and the helpers at the
 * end serve both.
 */
#include "support/sim_run.h"

#if defined(_WIN32)
#include "support/windows_child.h"
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

#if defined(_WIN32)

namespace {

// The program started directly (no shell on Windows), its output into two files of the folder.
// As on POSIX, a run that hangs is stopped after two minutes and reads as -1.
int runInFolder(const std::filesystem::path& folder, const std::filesystem::path& program,
                std::vector<std::string> arguments, const char* outName, const char* errName) {
  // The program's path goes first because start takes element 0 as the executable and the child
  // sees it as its own name. The list is taken by value, so the caller's is unchanged.
  arguments.insert(arguments.begin(), program.string());
  HANDLE input = windows_child::nullInput();
  HANDLE out = windows_child::fileToWrite(folder / outName);
  HANDLE err = windows_child::fileToWrite(folder / errName);
  HANDLE process = windows_child::start(arguments, folder, input, out, err);
  // The child has its own inherited copies by now, so these can be closed before the wait. An open
  // that failed left INVALID_HANDLE_VALUE, which is not a handle to close.
  for (HANDLE h : {input, out, err}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return windows_child::finish(process, std::chrono::minutes(2));
}

SimResult runInFolder(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  SimResult result;
  result.status = runInFolder(folder, simBinary(), args, "sim.out", "sim.err");
  result.out = readFileBytes(folder / "sim.out");
  result.err = readFileBytes(folder / "sim.err");
  return result;
}

}  // namespace

int runProgramIn(const std::filesystem::path& folder, const std::filesystem::path& program,
                 const std::vector<std::string>& args) {
  return runInFolder(folder, program, args, "out.txt", "err.txt");
}

SimResult runSim(const std::filesystem::path& folder, const std::string& script,
                 const std::vector<std::string>& options) {
  // The unnamed stream is closed at the end of this statement, so the script is complete on disk
  // before the child opens it. Binary mode keeps its line ends as given.
  std::ofstream(folder / "script.txt", std::ios::binary) << script;
  std::vector<std::string> arguments = options;
  // The bare name is enough because the child's working directory is the folder.
  arguments.push_back("script.txt");
  return runInFolder(folder, arguments);
}

SimResult runSimArgs(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  return runInFolder(folder, args);
}

#else

SimResult runSim(const std::filesystem::path& folder, const std::string& script,
                 const std::vector<std::string>& options) {
  const auto scriptFile = folder / "script.txt";
  std::ofstream(scriptFile) << script;
  // A run that hangs is stopped after two minutes and reads as status -1, so it fails its test
  // instead of stalling the suite.
  std::string command =
      "cd '" + folder.string() + "' && exec timeout -s KILL 120 '" + simBinary().string() + "'";
  for (const auto& o : options) command += " '" + o + "'";
  command += " script.txt > sim.out 2> sim.err";
  // system returns a wait status, not the exit code, hence the macros below. As exec puts timeout
  // in the shell's place, a signal that ends timeout makes WIFEXITED false and also reads as -1.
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
  // Statuses of 124 and up are kept here, since no timeout command runs whose own codes would have
  // to be told apart.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readFileBytes(folder / "sim.out");
  result.err = readFileBytes(folder / "sim.err");
  return result;
}

int runProgramIn(const std::filesystem::path& folder, const std::filesystem::path& program,
                 const std::vector<std::string>& args) {
  std::string command =
      "cd '" + folder.string() + "' && exec timeout -s KILL 120 '" + program.string() + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  // A program that exits with 3 gives 3; a status of 137, which timeout uses for a killed run,
  // gives -1.
  return WIFEXITED(raw) && WEXITSTATUS(raw) < 124 ? WEXITSTATUS(raw) : -1;
}
#endif

// Files already in the folder are replaced, so a repeated call is no error; a missing source file
// throws.
void copyDataFiles(const std::filesystem::path& folder) {
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "FONT.DAT", "INSTRUCT.PIC"}) {
    std::filesystem::copy_file(sourceDir() / "data" / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// With 30 lines of output, row 1 is index 30 - 25 + 1 - 1 = 5 and row 25 is index 29, the last
// line. The row is not checked, so it must lie in 1..25.
std::string finalTextRow(const std::string& out, int row) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 25) return "(no text screen)";
  return lines[lines.size() - 25 + static_cast<std::size_t>(row) - 1];
}
