#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include "support/condition_wait.h"

// One runner (moldrake-sim --seed 1 -) in `folder`, its script fed as the test goes; its output
// read through a pipe as it comes, its standard error kept in err.ID. A runner not ended after two
// minutes is killed, so a copy that hangs fails the case.
class DrivenRunner {
 public:
  DrivenRunner(const std::filesystem::path& folder, const std::string& id);
  ~DrivenRunner();
  DrivenRunner(const DrivenRunner&) = delete;
  DrivenRunner& operator=(const DrivenRunner&) = delete;

  void send(const std::string& lines) const;
  // Waits until the output holds `text` `count` times, or the runner ends; whether it does.
  bool waitFor(const std::string& text, int count = 1);
  // Ends the script and waits for the runner: its exit status (-1 when killed).
  int finish();
  std::string err() const;
  std::string out() const { return output_; }

 private:
  static constexpr int kRunning = -2;
  // Waits for more output and adds it: false at its end (the runner has ended) or the deadline.
  bool readSome(Deadline until);
  void record(int raw);

  std::filesystem::path err_;
#if defined(_WIN32)
  // The process, its input's write end, and what a thread of its own reads from its output
  // (driven_runner_windows.cpp).
  struct Child;
  std::unique_ptr<Child> child_;
#else
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
#endif
  std::string output_;
  int status_ = kRunning;
};
