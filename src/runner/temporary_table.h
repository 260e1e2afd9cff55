#pragma once

#include <filesystem>

namespace runner {

// The temporary folder the runner made for its table (runner_scores.h) goes when the run ends:
// at the end of this object, and on SIGINT, SIGTERM or SIGHUP, which would otherwise end the
// process and leave one folder behind for every run. One at a time; a signal then ends the
// process as it would have, and a signal the runner was started to ignore stays ignored.
class TemporaryTable {
 public:
  explicit TemporaryTable(const std::filesystem::path& folder);
  ~TemporaryTable();
  TemporaryTable(const TemporaryTable&) = delete;
  TemporaryTable& operator=(const TemporaryTable&) = delete;

 private:
  std::filesystem::path folder_;
  bool handling_ = false;  // this one's signal handlers are in place
};

}  // namespace runner
