// The command line read from its table of options: values, flags, the operand, --help,
// --version, and every way a command line can be wrong; and the one rule for a number.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cli {

namespace {

// What the callbacks of one sample line received. "-" stands for never called, which keeps an
// untouched field apart from one given an empty value.
struct Taken {
  std::string number = "-";
  bool flag = false;
  std::string operand = "-";
};

// None makes any bare argument an error. Required and Optional differ only when the operand is
// missing: the first ends with the usage line and status 2, the second runs.
enum class Operand { None, Required, Optional };

// The callbacks keep a reference to `taken`, so it must outlive the returned line and must not be
// moved meanwhile. An empty string from a callback accepts the value. Other text is the complaint,
// which the reader completes: "--number takes digits" comes out as "prog: --number takes digits,
// not "x1"; see --help".
CommandLine sample(Taken& taken, Operand operand) {
  CommandLine line{"prog",
                   "1.2.3",
                   "Does a thing.",
                   {{"--number", "N", "a number",
                     [&taken](const std::string& v) -> std::string {
                       // One foreign character anywhere refuses the value before `taken.number`
                       // changes. An empty value holds none, so this check lets it through.
                       if (v.find_first_not_of("0123456789") != std::string::npos) {
                         return "--number takes digits";
                       }
                       taken.number = v;
                       return "";
                     }},
                    {"--flag", "", "a flag",
                     [&taken](const std::string&) { return taken.flag = true, std::string(); }}}};
  // With None the operand fields keep their defaults, which is what makes "stray" an unexpected
  // argument.
  if (operand != Operand::None) {
    line.operandName = "FILE";
    line.takeOperand = [&taken](const std::string& v) { taken.operand = v; };
    line.operandOptional = operand == Operand::Optional;
  }
  return line;
}

// One command line and all it should cause. `run` false with status 0 is a finished request such
// as --help; `run` false with status 2 is a refused line. The last three fields count only when
// `run` is true.
struct Case {
  std::vector<const char*> args;
  Operand operand;
  bool run;
  int status;
  std::string out;  // "" or the start of standard output
  std::string err;  // the whole of standard error
  std::string number = "-";
  bool flag = false;
  std::string taken = "-";  // the operand taken
};

TEST(CommandLine, EachArgumentIsTakenByItsRowOrEndsTheProgram) {
  // Options stand in table order, then the built-in two, then the operand: bare when required, in
  // brackets when optional.
  const std::string usage = "usage: prog [--number N] [--flag] [--help] [--version]\n";
  const std::string usageWithFile = "usage: prog [--number N] [--flag] [--help] [--version] FILE\n";
  const std::string usageWithOptionalFile =
      "usage: prog [--number N] [--flag] [--help] [--version] [FILE]\n";
  // Some rules show only by comparing rows. A repeated option keeps its last value, so 1 then 2
  // gives "2". An option must be spelled in full: --fla is not short for --flag. --help ends the
  // reading at once, so the --bogus after it is never reported. A lone "-" is an operand, and
  // after "--" so is "--flag", which leaves the flag unset. A missing required operand prints the
  // bare usage line instead of a "prog: ..." message.
  const std::vector<Case> cases = {
      {.args = {}, .operand = Operand::None, .run = true, .status = 0, .out = "", .err = ""},
      {.args = {"--number", "12", "--flag"},
       .operand = Operand::None,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "12",
       .flag = true},
      {.args = {"--number=7"},
       .operand = Operand::None,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "7"},
      {.args = {"--number", "1", "--number", "2"},
       .operand = Operand::None,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "2"},
      {.args = {"--number", "x1"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: --number takes digits, not \"x1\"; see --help\n"},
      {.args = {"--number"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: --number needs N; see --help\n"},
      {.args = {"--flag=yes"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: --flag takes no value; see --help\n"},
      {.args = {"--bogus"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unknown option --bogus; see --help\n"},
      {.args = {"--bogus=3"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unknown option --bogus; see --help\n"},
      {.args = {"--flag", "--fla"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unknown option --fla; see --help\n"},
      {.args = {"-x"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unknown option -x; see --help\n"},
      {.args = {"stray"},
       .operand = Operand::None,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unexpected argument stray; see --help\n"},
      {.args = {"--version"},
       .operand = Operand::None,
       .run = false,
       .status = 0,
       .out = "prog 1.2.3\n",
       .err = ""},
      {.args = {"--help"},
       .operand = Operand::None,
       .run = false,
       .status = 0,
       .out = usage + "Does a thing.\n\n  --number N",
       .err = ""},
      {.args = {"-h"},
       .operand = Operand::None,
       .run = false,
       .status = 0,
       .out = usage + "Does a thing.\n\n  --number N",
       .err = ""},
      {.args = {"--help", "--bogus"},
       .operand = Operand::None,
       .run = false,
       .status = 0,
       .out = usage,
       .err = ""},
      {.args = {"--flag", "in.txt"},
       .operand = Operand::Required,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "-",
       .flag = true,
       .taken = "in.txt"},
      {.args = {"-"},
       .operand = Operand::Required,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "-",
       .flag = false,
       .taken = "-"},
      {.args = {"--", "--flag"},
       .operand = Operand::Required,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "-",
       .flag = false,
       .taken = "--flag"},
      {.args = {},
       .operand = Operand::Required,
       .run = false,
       .status = 2,
       .out = "",
       .err = usageWithFile},
      {.args = {"a", "b"},
       .operand = Operand::Required,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unexpected argument b; see --help\n"},
      {.args = {}, .operand = Operand::Optional, .run = true, .status = 0, .out = "", .err = ""},
      {.args = {"--flag", "in.txt"},
       .operand = Operand::Optional,
       .run = true,
       .status = 0,
       .out = "",
       .err = "",
       .number = "-",
       .flag = true,
       .taken = "in.txt"},
      {.args = {"a", "b"},
       .operand = Operand::Optional,
       .run = false,
       .status = 2,
       .out = "",
       .err = "prog: unexpected argument b; see --help\n"},
      {.args = {"--help"},
       .operand = Operand::Optional,
       .run = false,
       .status = 0,
       .out = usageWithOptionalFile,
       .err = ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    // The operand kind belongs in the trace because the same arguments occur with more than one
    // kind: "a b" is tried with both FILE and [FILE].
    SCOPED_TRACE(shown + (c.operand == Operand::Required   ? "(with FILE)"
                          : c.operand == Operand::Optional ? "(with [FILE])"
                                                           : ""));
    // Fresh for each case, so nothing taken earlier leaks in, and declared before `line`, whose
    // callbacks refer to it.
    Taken taken;
    const CommandLine line = sample(taken, c.operand);
    // The program's name fills the first place, as in main. Unlike main's argv there is no null
    // pointer after the last argument, so the count passed along is the only bound for the reader.
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const CommandOutcome got =
        readCommandLine(line, static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_EQ(got.run, c.run);
    EXPECT_EQ(got.status, c.status);
    // Only the start is compared, so the help cases need not spell out the whole text.
    EXPECT_EQ(out.str().substr(0, c.out.size()), c.out);
    // An empty expectation is a prefix of everything and would pass the comparison above whatever
    // was printed, so silence needs its own check.
    if (c.out.empty()) {
      EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(err.str(), c.err);
    // A refused line leaves open what its callbacks had already taken before the error was met.
    if (c.run) {
      EXPECT_EQ(taken.number, c.number);
      EXPECT_EQ(taken.flag, c.flag);
      EXPECT_EQ(taken.operand, c.taken);
    }
  }
}

}  // namespace

namespace {

// An option whose value may be left out takes it only after "=", and "" without it; the next
// argument stays an operand.
TEST(CommandLine, AnOptionalValueFollowsAnEqualsSignOrIsLeftOut) {
  // In `day`, "" means the option was given without a value and "-" that it was not given at all.
  struct DayCase {
    std::vector<const char*> args;
    std::string day;      // what --day took, "-" if nothing
    std::string operand;  // "-" if none
  };
  // The second and third rows differ only in "=" against a blank: with the blank, --day takes ""
  // and the date becomes the operand.
  const std::vector<DayCase> cases = {
      {{"--day"}, "", "-"},
      {{"--day=2026-12-26"}, "2026-12-26", "-"},
      {{"--day", "2026-12-26"}, "", "2026-12-26"},
      {{}, "-", "-"},
  };
  for (const DayCase& c : cases) {
    std::string day = "-", operand = "-";
    // The last `true` in the row makes the value optional. Without it, as for --number in the
    // sample above, an option that ends the line without its value is an error.
    CommandLine line{"prog",
                     "1.2.3",
                     "Does a thing.",
                     {{"--day", "DATE", "a day",
                       [&day](const std::string& v) { return day = v, std::string(); }, true}}};
    line.operandName = "FILE";
    // The operand has to be optional here, or the rows without one would end with the usage line
    // instead of running.
    line.operandOptional = true;
    line.takeOperand = [&operand](const std::string& v) { operand = v; };
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const CommandOutcome outcome =
        readCommandLine(line, static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_TRUE(outcome.run) << err.str();
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(operand, c.operand);
    // The usage depends on the table alone, so it is the same for every row of arguments.
    EXPECT_EQ(usageLine(line), "usage: prog [--day[=DATE]] [--help] [--version] [FILE]");
  }
}

}  // namespace

namespace {

// Options of one group contradict each other, whatever their order; one of them given again is
// still one choice. The usage line shows the group as a choice.
TEST(CommandLine, TwoOptionsOfOneGroupAreRefusedByName) {
  struct GroupCase {
    std::vector<const char*> args;
    std::string err;    // "" when the line is taken
    std::string where;  // the last of the group taken, "-" if none
  };
  // An option from outside the group does not separate the two: --big --other --small is still
  // refused. The message names the later option first, then the one it contradicts. `where` is not
  // compared for refused lines, so "-" there is no claim about the callbacks.
  const std::vector<GroupCase> cases = {
      {{"--big"}, "", "big"},
      {{"--big", "--big"}, "", "big"},
      {{"--big", "--other", "--small"}, "prog: --small contradicts --big; see --help\n", "-"},
      {{"--small", "--big"}, "prog: --big contradicts --small; see --help\n", "-"},
      {{"--small", "--small", "--big"}, "prog: --big contradicts --small; see --help\n", "-"},
      {{"--other"}, "", "-"},
  };
  for (const GroupCase& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    std::string where = "-";
    // Makes one callback for each option. `to` is captured by value because the parameter is gone
    // once `set` returns, while `where` is captured by reference so that the test sees the last
    // write.
    const auto set = [&where](const char* to) {
      return [&where, to](const std::string&) { return where = to, std::string(); };
    };
    // The last two values of a row are the optional-value switch and the group's name. --big and
    // --small share "size" though --other stands between them; --other names no group and combines
    // with either.
    const CommandLine line{
        "prog",
        "1.2.3",
        "Does a thing.",
        {{"--big", "", "big", set("big"), false, "size"},
         {"--other", "", "other", [](const std::string&) { return std::string(); }},
         {"--small", "", "small", set("small"), false, "size"}}};
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const CommandOutcome got =
        readCommandLine(line, static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_EQ(err.str(), c.err);
    // A case expects either a message or a run, never both.
    EXPECT_EQ(got.run, c.err.empty());
    if (got.run) {
      EXPECT_EQ(where, c.where);
    }
    // The group appears where its first member stands, so --small moves ahead of --other.
    EXPECT_EQ(usageLine(line), "usage: prog [--big | --small] [--other] [--help] [--version]");
  }
}

// Every help starts in one column, however long the widest option, and a help too long for the
// line goes on in that column, cut between words.
TEST(CommandLine, HelpKeepsItsColumns) {
  const auto none = [](const std::string&) { return std::string(); };
  // 115 characters: with the column at 39, a row of 100 leaves 61 for help, so the text needs two
  // rows.
  const std::string longHelp =
      "a help of many words that will not fit on one line of a hundred characters, so it goes "
      "on in the column of the help";
  const CommandLine line{
      "prog",
      "1.2.3",
      "Does a thing.",
      {{"--a", "", "short", none}, {"--a-rather-long-option", "YYYY-MM-DD", longHelp, none, true}}};
  std::vector<const char*> argv = {"prog", "--help"};
  std::ostringstream out, err;
  readCommandLine(line, 2, argv.data(), out, err);
  std::istringstream lines(out.str());
  std::string text;
  for (int i = 0; i < 3; ++i) std::getline(lines, text);  // the usage, the summary, a blank
  // The widest left part with its two blanks of indent and two of gap, 39 characters in all. Its
  // length is the column where each help must start.
  const std::string option = "  --a-rather-long-option[=YYYY-MM-DD]  ";
  const std::size_t column = option.size();
  std::vector<std::string> rows;
  while (std::getline(lines, text)) rows.push_back(text);
  // An assertion, since the rows are indexed below. Five are one for --a, two for the long option,
  // and one each for --help and --version.
  ASSERT_EQ(rows.size(), 5u) << out.str();
  // "  --a" is 5 characters long, so 34 blanks bring "short" to column 39. The 12 and 11 further
  // down are the lengths of their own left parts.
  EXPECT_EQ(rows[0], "  --a" + std::string(column - 5, ' ') + "short");
  EXPECT_EQ(rows[1].substr(0, column), option);
  std::string joined = rows[1].substr(column);
  EXPECT_LE(rows[1].size(), 100u);
  EXPECT_EQ(rows[2].substr(0, column), std::string(column, ' '));
  // The blank at the cut must not be carried over, or the continuation would stand one place too
  // far right.
  EXPECT_NE(rows[2][column], ' ');
  // Puts back the single blank dropped at the cut. Equality with the whole help then shows that no
  // word was split or lost and that the first row has no trailing blank.
  joined += " " + rows[2].substr(column);
  EXPECT_EQ(joined, longHelp);
  EXPECT_EQ(rows[3], "  -h, --help" + std::string(column - 12, ' ') + "show this help and exit");
  EXPECT_EQ(rows[4], "  --version" + std::string(column - 11, ' ') + "show the version and exit");
}

}  // namespace

namespace {

// The one rule for a number: decimal digits alone, within the bounds, whatever their count; so a
// value past 64 bits is refused, not wrapped.
TEST(WholeNumber, TakesDigitsWithinTheBoundsAndNothingElse) {
  // The largest value of 64 bits, 2^64 - 1.
  constexpr std::uint64_t kAll = 18'446'744'073'709'551'615u;
  struct NumberCase {
    std::string text;
    std::uint64_t least, most;
    std::optional<std::uint64_t> value;
  };
  // Both bounds are inclusive, and leading zeros do not count against a number: "007" is 7. The
  // text one above the 64-bit maximum matters most: wrapped, it would become 0, which lies within
  // 0 to kAll, so the bounds alone could not catch it.
  const std::vector<NumberCase> cases = {
      {"0", 0, 10, 0},
      {"10", 0, 10, 10},
      {"11", 0, 10, std::nullopt},
      {"0", 1, 10, std::nullopt},
      {"007", 1, 10, 7},
      {"", 0, 10, std::nullopt},
      {"-1", 0, 10, std::nullopt},
      {"+1", 0, 10, std::nullopt},
      {" 1", 0, 10, std::nullopt},
      {"1 ", 0, 10, std::nullopt},
      {"1.0", 0, 10, std::nullopt},
      {"0x1", 0, 10, std::nullopt},
      {"65535", 0, 65535, 65535},
      {"65536", 0, 65535, std::nullopt},
      {"18446744073709551615", 0, kAll, kAll},
      {"18446744073709551616", 0, kAll, std::nullopt},
      {"99999999999999999999999", 0, kAll, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    // An empty optional equals only std::nullopt, so a refused text cannot pass for the valid
    // value 0.
    EXPECT_EQ(wholeNumber(c.text, c.least, c.most), c.value)
        << "\"" << c.text << "\" from " << c.least << " to " << c.most;
  }
}

}  // namespace

}  // namespace cli
