#include "cli/command_line.h"

#include <limits>
#include <ostream>

namespace cli {

namespace {

const CommandOption* findOption(const CommandLine& line, const std::string& name) {
  for (const CommandOption& option : line.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string optionText(const CommandOption& option) {
  if (option.valueName.empty()) return option.name;
  if (option.valueOptional) return option.name + "[=" + option.valueName + "]";
  return option.name + " " + option.valueName;
}

CommandOutcome stop(int status) {
  return CommandOutcome{false, status};
}

}  // namespace

std::string usageLine(const CommandLine& line) {
  std::string usage = "usage: " + line.program;
  for (const CommandOption& option : line.options) usage += " [" + optionText(option) + "]";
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
    if (arg == "--help") {
      out << usageLine(line) << '\n' << line.summary << "\n\n";
      for (const CommandOption& option : line.options) {
        const std::string text = optionText(option);
        out << "  " << text << std::string(text.size() < 20 ? 20 - text.size() : 1, ' ')
            << option.help << '\n';
      }
      out << "  --help              show this help and exit\n"
          << "  --version           show the version and exit\n";
      return stop(0);
    }
    if (arg == "--version") {
      out << line.program << ' ' << line.version << '\n';
      return stop(0);
    }
    const std::size_t equals = arg.find('=');
    const CommandOption* option = findOption(line, arg.substr(0, equals));
    if (option == nullptr) return wrong(wrongUse(line, "unknown option " + arg.substr(0, equals)));
    std::string value;
    if (equals != std::string::npos) {
      if (option->valueName.empty()) return wrong(wrongUse(line, option->name + " takes no value"));
      value = arg.substr(equals + 1);
    } else if (!option->valueName.empty() && !option->valueOptional) {
      if (i + 1 >= argc) return wrong(wrongUse(line, option->name + " needs " + option->valueName));
      value = argv[++i];
    }
    const std::string why = option->take(value);
    if (!why.empty()) return wrong(line.program + ": " + why);
  }
  if (!line.operandName.empty() && !line.operandOptional && !operandTaken) {
    return wrong(usageLine(line));
  }
  return {};
}

std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t least,
                                         std::uint64_t most) {
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kLargest - digit) / 10) return std::nullopt;  // past any bound there is
    value = value * 10 + digit;
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace cli
