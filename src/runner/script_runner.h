#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "core/game.h"
#include "headless/headless_device.h"

namespace runner {

// Plays a runner script against a running program: everything up to a `wait` happens at one
// moment of virtual time; the wait lets the program run on until the device reaches its end.
class ScriptRunner {
 public:
  // stackBase is an address in the runner's entry frame, from which the `stats` line measures
  // the program's call depth.
  ScriptRunner(std::istream& script, std::ostream& out, HeadlessDevice& device, Game& game,
               const void* stackBase);

  // Runs lines until the next wait (arming the device's wake-up) or the end of the script
  // (throws ScriptEnded).
  void runUntilWait();

  void printText();
  void printState();
  void printScores();

  // A script line that cannot be carried out.
  struct Error {
    int line;
    std::string message;
  };

 private:
  bool runLine(const std::string& line);  // true when the line was a wait
  void printWell();
  void printStats();

  std::istream& script_;
  std::ostream& out_;
  HeadlessDevice& device_;
  Game& game_;
  const void* stackBase_;
  int lineNumber_ = 0;
};

}  // namespace runner
