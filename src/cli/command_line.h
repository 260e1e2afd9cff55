#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A program's command line as a table: each row is one option, the value it takes and what it
// does with it. --help and --version are every program's own.
struct CommandOption {
  std::string name;       // "--seed"
  std::string valueName;  // "N"; empty for an option that takes no value
  std::string help;       // one line for --help
  // Takes the option's value ("" for a flag); returns why the value is wrong, or "" when taken.
  std::function<std::string(const std::string& value)> take;
  // The value may be left out ("--daily", or "--daily=2026-12-26"): then it can only follow "=",
  // and the option takes "" without it.
  bool valueOptional = false;
  // Options of one group ask for things that cannot both hold ("--fullscreen", "--window"): a
  // command line may give one of them, as often as it likes, but not two. Empty: no group.
  std::string group = {};
};

struct CommandLine {
  std::string program;  // "moldrake"
  std::string version;  // "0.1.0"
  std::string summary;  // what the program does, one line for --help
  std::vector<CommandOption> options;
  std::string operandName = {};  // "SCRIPT" for a program that takes one; else empty
  std::function<void(const std::string& operand)> takeOperand = {};
  bool operandOptional = false;  // it may be left out (the caller checks what it needs)
};

// What is left to do once the command line is read.
struct CommandOutcome {
  bool run = true;  // false: end at once with `status`
  int status = 0;   // 0 after --help or --version, 2 after a wrong command line
};

// Reads argv[1..]. An option's value is the next argument or follows "=" ("--data=DIR"); "--"
// ends the options, and "-" alone is an operand. --help (or -h) and --version print to `out`; a
// wrong command line prints one line to `err`: what is wrong ("prog: unknown option --ful; see
// --help", the option's own complaint with the value it was given, two options of one group), or
// the usage line where a required operand is missing.
CommandOutcome readCommandLine(const CommandLine& line, int argc, const char* const* argv,
                               std::ostream& out, std::ostream& err);

// "prog: WHAT; see --help", the line for a command line that is wrong in the way `what` says.
std::string wrongUse(const CommandLine& line, const std::string& what);

// "usage: moldrake [--fullscreen | --window] [--data DIR] [--help] [--version]".
std::string usageLine(const CommandLine& line);

// The value of `text` when it is a whole number from `least` to `most`, written in decimal digits
// alone (no sign, no space): every number a program here reads, from its command line or from a
// request, is read by this one rule.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t least,
                                         std::uint64_t most);

}  // namespace cli
