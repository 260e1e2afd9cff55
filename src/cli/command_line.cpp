/*
 * Reads a command line against a table of options and prints the help and usage text from that
 * same table. The reader walks the arguments once, handing each value to its option's `take` and
 * each operand to `takeOperand` as it meets them. It ends at the first error, or at a request for
 * help or the version. What was taken before that point stays taken, so a caller should use the
 * values only when the outcome says to run.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Points into `line.options`, so a name given twice yields the same address; the group check
// compares these pointers.
const CommandOption* findOption(const CommandLine& line, const std::string& name) {
  for (const CommandOption& option : line.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Gives "--version"-like text for a flag, "--data DIR" for a required value and "--daily[=DATE]"
// for one that may be left out.
std::string optionText(const CommandOption& option) {
  if (option.valueName.empty()) return option.name;
  if (option.valueOptional) return option.name + "[=" + option.valueName + "]";
  return option.name + " " + option.valueName;
}

CommandOutcome stop(int status) {
  return CommandOutcome{false, status};
}

// The options' column of --help is as wide as the widest option, so every help starts in one
// column; a help too long for the line goes on in that column.
void printHelp(const CommandLine& line, std::ostream& out) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandOption& option : line.options)
    rows.emplace_back(optionText(option), option.help);
  rows.emplace_back("-h, --help", "show this help and exit");
  rows.emplace_back("--version", "show the version and exit");
  std::size_t column = 0;
  for (const auto& row : rows) column = std::max(column, row.first.size());
  constexpr std::size_t kLineWidth = 100;
  const std::size_t start = 2 + column + 2;
  // Comparing before subtracting keeps the unsigned result from wrapping when the option column is
  // very wide; the help then still gets 30 characters. A widest option of 12 gives a start of 16
  // and room for 84.
  const std::size_t room = kLineWidth > start + 30 ? kLineWidth - start : 30;
  out << usageLine(line) << '\n' << line.summary << "\n\n";
  for (const auto& [text, help] : rows) {
    out << "  " << text << std::string(column - text.size() + 2, ' ');
    std::size_t at = 0;
    while (help.size() - at > room) {
      // Breaks at the last space that fits. A word longer than the room runs over the edge to the
      // next space, and with no space left the rest is printed as it is. Each cut lies past `at`,
      // so the loop moves forward.
      std::size_t cut = help.rfind(' ', at + room);
      if (cut == std::string::npos || cut <= at) cut = help.find(' ', at + room);
      if (cut == std::string::npos) break;
      out << help.substr(at, cut - at) << '\n' << std::string(start, ' ');
      at = cut + 1;
    }
    out << help.substr(at) << '\n';
  }
}

}  // namespace

std::string usageLine(const CommandLine& line) {
  std::string usage = "usage: " + line.program;
  std::vector<std::string> groupsShown;
  for (const CommandOption& option : line.options) {
    if (option.group.empty()) {
      usage += " [" + optionText(option) + "]";
      continue;
    }
    // A group is shown once, where its first option stands: one of them, or none.
    if (std::find(groupsShown.begin(), groupsShown.end(), option.group) != groupsShown.end())
      continue;
    groupsShown.push_back(option.group);
    std::string choice;
    // Gathers the group's members from the whole table, even those that stand apart, into one
    // "[--fullscreen | --window]".
    for (const CommandOption& member : line.options) {
      if (member.group != option.group) continue;
      choice += (choice.empty() ? "" : " | ") + optionText(member);
    }
    usage += " [" + choice + "]";
  }
  usage += " [--help] [--version]";
  if (!line.operandName.empty())
    usage += line.operandOptional ? " [" + line.operandName + "]" : " " + line.operandName;
  return usage;
}

std::string wrongUse(const CommandLine& line, const std::string& what) {
  return line.program + ": " + what + "; see --help";
}

CommandOutcome readCommandLine(const CommandLine& line, int argc, const char* const* argv,
                               std::ostream& out, std::ostream& err) {
  const auto wrong = [&](const std::string& why) {
    err << why << '\n';
    return stop(2);
  };
  bool operandTaken = false;
  bool optionsEnded = false;
  std::vector<const CommandOption*> grouped;  // the options of a group given so far
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before any option name, so after "--" even "--help" is an operand. An empty argument
    // is an operand too, which also keeps `arg[0]` from being read on it.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (line.operandName.empty() || operandTaken) {
        return wrong(wrongUse(line, "unexpected argument " + arg));
      }
      line.takeOperand(arg);
      operandTaken = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Acts at once: arguments after it are not looked at, and a missing operand is no error, but a
    // mistake before it is reported first.
    if (arg == "--help" || arg == "-h") {
      printHelp(line, out);
      return stop(0);
    }
    if (arg == "--version") {
      out << line.program << ' ' << line.version << '\n';
      return stop(0);
    }
    // Splits at the first "=" only, so "--data=a=b" gives the value "a=b". Without one, `equals`
    // is npos and substr returns the whole argument.
    const std::size_t equals = arg.find('=');
    const CommandOption* option = findOption(line, arg.substr(0, equals));
    if (option == nullptr) return wrong(wrongUse(line, "unknown option " + arg.substr(0, equals)));
    std::string value;
    if (equals != std::string::npos) {
      if (option->valueName.empty()) return wrong(wrongUse(line, option->name + " takes no value"));
      value = arg.substr(equals + 1);
    } else if (!option->valueName.empty() && !option->valueOptional) {
      // The next argument is the value whatever it looks like: "--data --help" passes "--help" to
      // the option.
      if (i + 1 >= argc) return wrong(wrongUse(line, option->name + " needs " + option->valueName));
      value = argv[++i];
    }
    if (!option->group.empty()) {
      for (const CommandOption* given : grouped) {
        // The same option may be repeated; only a different one of its group is a contradiction.
        if (given->group == option->group && given != option)
          return wrong(wrongUse(line, option->name + " contradicts " + given->name));
      }
      grouped.push_back(option);
    }
    // `why` is a phrase without an ending, since the rejected value and the pointer to --help are
    // added after it.
    const std::string why = option->take(value);
    if (!why.empty()) return wrong(wrongUse(line, why + ", not \"" + value + "\""));
  }
  if (!line.operandName.empty() && !line.operandOptional && !operandTaken) {
    return wrong(usageLine(line));
  }
  return {};
}

// Leading zeros are accepted, so "007" reads as 7; both bounds are inclusive.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t least,
                                         std::uint64_t most) {
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying, as the product could wrap to a small number that passes the
    // bounds. At 1844674407370955161 a further 5 still fits, being exactly the largest value,
    // while a 6 is refused.
    if (value > (kLargest - digit) / 10) return std::nullopt;  // past any bound there is
    value = value * 10 + digit;
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace cli
