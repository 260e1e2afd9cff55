// The command line read from its table of options: values, flags, the operand, --help,
// --version, and every way a command line can be wrong.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A "-" in number means the row never stored a value, since the digit check below would refuse it.
struct Taken {
  std::string number = "-";
  bool flag = false;
  std::string operand = "-";
};

// The handlers keep a reference to taken, so it must outlive the returned CommandLine. A handler
// accepts its value by returning an empty string; other text is the complaint shown after the
// program's name, with status 2.
CommandLine sample(Taken& taken, bool withOperand) {
  CommandLine line{"prog",
                   "1.2.3",
                   "Does a thing.",
                   {{"--number", "N", "a number",
                     [&taken](const std::string& v) -> std::string {
                       // An empty value passes this check, because it holds no character that
                       // could offend.
                       if (v.find_first_not_of("0123456789") != std::string::npos) {
                         return "--number takes digits";
                       }
                       taken.number = v;
                       return "";
                     }},
                    {"--flag", "", "a flag",
                     [&taken](const std::string&) { return taken.flag = true, std::string(); }}}};
  // Without these two members a stray word is a usage error. With them exactly one operand is
  // required: none, or two as in "a b", ends with status 2.
  if (withOperand) {
    line.operandName = "FILE";
    line.takeOperand = [&taken](const std::string& v) { taken.operand = v; };
  }
  return line;
}

// When run is false, status tells a request that was met (0 for --help and --version) from a wrong
// command line (2). The last three members matter only when run is true.
struct Case {
  std::vector<const char*> args;
  bool withOperand;
  bool run;
  int status;
  std::string out;  // "" or the start of standard output
  std::string err;  // the whole of standard error
  std::string number = "-";
  bool flag = false;
  std::string operand = "-";
};

TEST(CommandLine, EachArgumentIsTakenByItsRowOrEndsTheProgram) {
  // --help and --version appear in the usage line although the sample's table has no rows for
  // them.
  const std::string usage = "usage: prog [--number N] [--flag] [--help] [--version]\n";
  const std::string usageWithFile = "usage: prog [--number N] [--flag] [--help] [--version] FILE\n";
  // The rows also fix precedence: a repeated --number keeps the last value, --help wins over a bad
  // option after it, and "--" turns a following "--flag" into the operand.
  const std::vector<Case> cases = {
      {{}, false, true, 0, "", ""},
      {{"--number", "12", "--flag"}, false, true, 0, "", "", "12", true},
      {{"--number=7"}, false, true, 0, "", "", "7"},
      {{"--number", "1", "--number", "2"}, false, true, 0, "", "", "2"},
      {{"--number", "x1"}, false, false, 2, "", "prog: --number takes digits\n"},
      {{"--number"}, false, false, 2, "", usage},
      {{"--flag=yes"}, false, false, 2, "", usage},
      {{"--bogus"}, false, false, 2, "", usage},
      {{"-x"}, false, false, 2, "", usage},
      {{"stray"}, false, false, 2, "", usage},
      {{"--version"}, false, false, 0, "prog 1.2.3\n", ""},
      {{"--help"}, false, false, 0, usage + "Does a thing.\n\n  --number N", ""},
      {{"--help", "--bogus"}, false, false, 0, usage, ""},
      {{"--flag", "in.txt"}, true, true, 0, "", "", "-", true, "in.txt"},
      {{"-"}, true, true, 0, "", "", "-", false, "-"},
      {{"--", "--flag"}, true, true, 0, "", "", "-", false, "--flag"},
      {{}, true, false, 2, "", usageWithFile},
      {{"a", "b"}, true, false, 2, "", usageWithFile},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown + (c.withOperand ? "(with FILE)" : ""));
    Taken taken;
    const CommandLine line = sample(taken, c.withOperand);
    // The program's name takes the first place, so a case without arguments is passed with a count
    // of 1.
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const CommandOutcome got =
        readCommandLine(line, static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_EQ(got.run, c.run);
    EXPECT_EQ(got.status, c.status);
    // Only the beginning is compared, because the help text goes on after it. An empty expectation
    // would match anything this way, hence the separate check that follows.
    EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(err.str(), c.err);
    if (c.run) {
      EXPECT_EQ(taken.number, c.number);
      EXPECT_EQ(taken.flag, c.flag);
      EXPECT_EQ(taken.operand, c.operand);
    }
  }
}

}  // namespace
