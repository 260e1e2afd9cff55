// The command line read from its table of options: values, flags, the operand, --help,
// --version, and every way a command line can be wrong.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What the option handlers stored while a command line was read. The "-" in number means its
// handler stored nothing, since that handler refuses any character that is not a digit.
struct Taken {
  std::string number = "-";
  bool flag = false;
  std::string operand = "-";
};

// Which form of command line a case is read against: one that takes no operand, one that must have
// it, or one that may leave it out.
enum class Operand { None, Required, Optional };

// Builds the command line under test. Its handlers keep a reference to `taken`, so that object
// must outlive the returned CommandLine. A handler answers with an empty string when it accepts
// the value, or with the text of the complaint, which the expected errors show after "prog: ".
CommandLine sample(Taken& taken, Operand operand) {
  CommandLine line{"prog",
                   "1.2.3",
                   "Does a thing.",
                   {{"--number", "N", "a number",
                     [&taken](const std::string& v) -> std::string {
                       // The search gives npos when every character is a digit. For "x1" it stops
                       // at position 0, so the complaint is returned before anything is stored. An
                       // empty value would pass, as it holds no wrong character.
                       if (v.find_first_not_of("0123456789") != std::string::npos) {
                         return "--number takes digits";
                       }
                       taken.number = v;
                       return "";
                     }},
                    {"--flag", "", "a flag",
                     [&taken](const std::string&) { return taken.flag = true, std::string(); }}}};
  // With Operand::None the name and the handler stay unset, and the case "stray" expects such an
  // argument to be refused.
  if (operand != Operand::None) {
    line.operandName = "FILE";
    line.takeOperand = [&taken](const std::string& v) { taken.operand = v; };
    line.operandOptional = operand == Operand::Optional;
  }
  return line;
}

// One command line and what reading it must give. The cases use designated initialisers, so their
// fields must keep the order declared here. The last three have defaults and count only when `run`
// is true.
struct Case {
  std::vector<const char*> args;
  Operand operand;
  bool run;
  // 0 when the program goes on and after --help or --version, 2 for a command line that is wrong.
  int status;
  std::string out;  // "" or the start of standard output
  std::string err;  // the whole of standard error
  std::string number = "-";
  bool flag = false;
  std::string taken = "-";  // the operand taken
};

TEST(CommandLine, EachArgumentIsTakenByItsRowOrEndsTheProgram) {
  const std::string usage = "usage: prog [--number N] [--flag] [--help] [--version]\n";
  const std::string usageWithFile = "usage: prog [--number N] [--flag] [--help] [--version] FILE\n";
  const std::string usageWithOptionalFile =
      "usage: prog [--number N] [--flag] [--help] [--version] [FILE]\n";
  const std::vector<Case> cases = {
      {{}, Operand::None, true, 0, "", ""},
      {{"--number", "12", "--flag"}, Operand::None, true, 0, "", "", "12", true},
      {{"--number=7"}, Operand::None, true, 0, "", "", "7"},
      {{"--number", "1", "--number", "2"}, Operand::None, true, 0, "", "", "2"},
      {{"--number", "x1"}, Operand::None, false, 2, "", "prog: --number takes digits\n"},
      {{"--number"}, Operand::None, false, 2, "", "prog: --number needs N; see --help\n"},
      {{"--flag=yes"}, Operand::None, false, 2, "", "prog: --flag takes no value; see --help\n"},
      {{"--bogus"}, Operand::None, false, 2, "", "prog: unknown option --bogus; see --help\n"},
      {{"--bogus=3"}, Operand::None, false, 2, "", "prog: unknown option --bogus; see --help\n"},
      {{"--flag", "--fla"},
       Operand::None,
       false,
       2,
       "",
       "prog: unknown option --fla; see --help\n"},
      {{"-x"}, Operand::None, false, 2, "", "prog: unknown option -x; see --help\n"},
      {{"stray"}, Operand::None, false, 2, "", "prog: unexpected argument stray; see --help\n"},
      {{"--version"}, Operand::None, false, 0, "prog 1.2.3\n", ""},
      {{"--help"}, Operand::None, false, 0, usage + "Does a thing.\n\n  --number N", ""},
      {{"--help", "--bogus"}, Operand::None, false, 0, usage, ""},
      {{"--flag", "in.txt"}, Operand::Required, true, 0, "", "", "-", true, "in.txt"},
      {{"-"}, Operand::Required, true, 0, "", "", "-", false, "-"},
      {{"--", "--flag"}, Operand::Required, true, 0, "", "", "-", false, "--flag"},
      {{}, Operand::Required, false, 2, "", usageWithFile},
      {{"a", "b"}, Operand::Required, false, 2, "", "prog: unexpected argument b; see --help\n"},
      {{}, Operand::Optional, true, 0, "", ""},
      {{"--flag", "in.txt"}, Operand::Optional, true, 0, "", "", "-", true, "in.txt"},
      {{"a", "b"}, Operand::Optional, false, 2, "", "prog: unexpected argument b; see --help\n"},
      {{"--help"}, Operand::Optional, false, 0, usageWithOptionalFile, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown + (c.operand == Operand::Required   ? "(with FILE)"
                          : c.operand == Operand::Optional ? "(with [FILE])"
                                                           : ""));
    Taken taken;
    const CommandLine line = sample(taken, c.operand);
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const CommandOutcome got =
        readCommandLine(line, static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_EQ(got.run, c.run);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(err.str(), c.err);
    if (c.run) {
      EXPECT_EQ(taken.number, c.number);
      EXPECT_EQ(taken.flag, c.flag);
      EXPECT_EQ(taken.operand, c.taken);
    }
  }
}

}  // namespace
