#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// moldrake-sim running in a folder, driven line by line through its standard input while its
// standard output is read back; the runner flushes after every line it prints.
class SimProcess {
 public:
  SimProcess(const std::filesystem::path& folder, const std::vector<std::string>& options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  void send(const std::string& line);
  // The next line of output; throws std::runtime_error at its end or after `timeoutSeconds`.
  std::string readLine(int timeoutSeconds = 60);

  // `wait S`: the game runs on for S virtual seconds.
  void wait(double seconds);
  // `state`: every field as text, and the running screen under "screen".
  std::map<std::string, std::string> state();
  // `well`: 19 rows of 12 characters, '#' where a cell's top-left pixel is occupied.
  std::vector<std::string> well();
  int pixel(int x, int y);

  // Closes the script: the run stops where it stands. Returns the exit status.
  int finish();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};
