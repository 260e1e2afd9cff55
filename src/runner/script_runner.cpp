/*
 * Carries out a script line by line: some commands feed keys, modifiers or a close request to the
 * headless device, others write what the game and its screen hold at that moment to out_. A `wait`
 * sets a device wakeup whose callback goes on with the next line, so after the first stretch the
 * script runs from inside the game's own use of the clock. Control leaves by exception:
 * ScriptEnded at the end of the script, Error with the line number for a line that fails. The line
 * number and the stream position live in the runner, which therefore has to outlast a pending
 * wakeup.
 */
#include "runner/script_runner.h"

#include <malloc.h>
#include <stddef.h>

#if defined(_WIN32)
#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs
#else
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (g++ does not ship that header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>

#include "machine/control_flow.h"
#include "machine/key_buffer.h"
#include "png/png_writer.h"
#include "shell/program.h"

namespace runner {

namespace {

// Taking '\r' as well lets a script with CR LF line ends read like one with plain LF. Leading
// blanks stay.
std::string trimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Names are case-sensitive. One visible ASCII character stands for itself, so "a" and "A" are
// different keys; a blank cannot be read as a word and needs the name Space.
std::string keyFromName(const std::string& name) {
  static const std::map<std::string, std::string> kNamed = {
      {"Enter", std::string(1, keycode::kEnter)},
      {"Esc", std::string(1, keycode::kEsc)},
      {"Backspace", std::string(1, keycode::kBackspace)},
      {"Space", " "},
      {"Up", KeyBuffer::extended(scan::kUp)},
      {"Down", KeyBuffer::extended(scan::kDown)},
      {"Left", KeyBuffer::extended(scan::kLeft)},
      {"Right", KeyBuffer::extended(scan::kRight)},
      {"Delete", KeyBuffer::extended(scan::kDelete)},
      {"F1", KeyBuffer::extended(scan::kF1)},
      {"F2", KeyBuffer::extended(scan::kF2)},
  };
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return name;
  throw std::invalid_argument("unknown key: " + name);
}

// An unknown or missing name throws before hold or release is called, so a bad line changes no
// modifier.
int modifierBit(const std::string& name) {
  if (name == "LeftShift") return shiftbit::kLeftShift;
  if (name == "RightShift") return shiftbit::kRightShift;
  if (name == "Ctrl") return shiftbit::kCtrl;
  if (name == "Alt") return shiftbit::kAlt;
  throw std::invalid_argument("unknown modifier: " + name);
}

std::string shortest(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The whole word must be a decimal int: "12x" stops early, "" has no digits and a value beyond int
// is out of range; all three throw. A minus sign is taken, a plus sign is not.
int parseInt(const std::string& text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size())
    throw std::invalid_argument("not a number: " + text);
  return value;
}

}  // namespace

ScriptRunner::ScriptRunner(std::istream& script, std::ostream& out, HeadlessDevice& device,
                           Game& game, const void* stackBase)
    : script_(script), out_(out), device_(device), game_(game), stackBase_(stackBase) {}

// Returns at the first `wait`. The wakeup makes a fresh call later instead of nesting inside this
// one, so a long script does not deepen the stack by itself.
void ScriptRunner::runUntilWait() {
  std::string line;
  while (std::getline(script_, line)) {
    ++lineNumber_;
    bool waited = false;
    try {
      waited = runLine(line);
    } catch (const std::exception& e) {
      throw Error{lineNumber_, e.what()};
    }
    out_.flush();
    if (waited) return;
  }
  // The wakeup's callback points at this runner, so none is left set on the way out. The throw
  // stands outside the try above, which keeps the end of the script from being reported as a bad
  // line.
  device_.clearWakeup();
  throw ScriptEnded{};
}

// True means a wakeup is set and reading must pause. Blank lines and lines with nothing but a
// comment do nothing, yet still count in the line numbers.
bool ScriptRunner::runLine(const std::string& raw) {
  std::string line = raw;
  if (auto hash = line.find('#'); hash != std::string::npos) {
    // `type` and `key` take the rest of the line literally, '#' included.
    std::istringstream peek(line);
    std::string first;
    peek >> first;
    if (first != "type" && first != "key") line.erase(hash);
  }
  line = trimRight(line);
  std::istringstream in(line);
  std::string command;
  if (!(in >> command)) return false;

  if (command == "wait") {
    std::string seconds;
    in >> seconds;
    std::size_t used = 0;
    const double s = std::stod(seconds, &used);
    // stod stops at the first character it cannot use, so "2x" is caught by the length. Writing
    // !(s >= 0) refuses NaN along with negatives, and the upper limit refuses infinity and keeps
    // the microseconds, at most 1e13, well within 64 bits.
    if (used != seconds.size() || !(s >= 0) || s > 1e7)
      throw std::invalid_argument("bad wait: " + seconds);
    // The wakeup is an absolute time: `wait 1.5` at 2000000 sets it to 3500000.
    device_.setWakeup(device_.now() + static_cast<std::int64_t>(std::llround(s * 1e6)),
                      [this] { runUntilWait(); });
    return true;
  }
  if (command == "key") {
    std::string name;
    in >> name;
    device_.pushKey(keyFromName(name));
  } else if (command == "type") {
    // Skips the five characters of "type ", so further blanks before the text are typed as keys,
    // while trailing ones are trimmed.
    const std::string text = raw.size() > 5 ? raw.substr(5) : std::string();
    for (char c : trimRight(text)) device_.pushKey(std::string(1, c));
  } else if (command == "hold" || command == "release") {
    std::string name;
    in >> name;
    command == "hold" ? device_.hold(modifierBit(name)) : device_.release(modifierBit(name));
  } else if (command == "close") {
    device_.requestClose();
  } else if (command == "shot") {
    std::string file;
    in >> file;
    if (file.empty()) throw std::invalid_argument("shot needs a file name");
    png::writeFramePng(file, game_.screen.frame(), game_.screen.palette());
  } else if (command == "pixel") {
    std::string xs, ys;
    in >> xs >> ys;
    const int x = parseInt(xs), y = parseInt(ys);
    out_ << "pixel " << x << ' ' << y << " = " << game_.screen.readPixel(x, y) << '\n';
  } else if (command == "well") {
    printWell();
  } else if (command == "state") {
    printState();
  } else if (command == "scores") {
    printScores();
  } else if (command == "text") {
    printText();
  } else if (command == "stats") {
    printStats();
  } else {
    throw std::invalid_argument("unknown command: " + command);
  }
  return false;
}

// Samples the top left pixel of 10x10 cells, the first at (50, 0): column 3 of row 2 is read at
// (80, 20). It looks at the screen and not at the game state, so whatever is drawn there in a
// colour above 0 shows as '#'.
void ScriptRunner::printWell() {
  for (int row = 0; row < 19; ++row) {
    std::string line;
    for (int column = 0; column < 12; ++column) {
      line += game_.screen.readPixel(50 + 10 * column, 10 * row) > 0 ? '#' : '.';
    }
    out_ << line << '\n';
  }
}

void ScriptRunner::printState() {
  const GameState& s = game_.state;
  out_ << "pieceType: " << s.pieceType << '\n'
       << "pieceX: " << s.pieceX << '\n'
       << "pieceY: " << s.pieceY << '\n'
       << "rotation: " << s.rotation << '\n'
       << "prevX: " << s.prevX << '\n'
       << "prevY: " << s.prevY << '\n'
       << "prevRotation: " << s.prevRotation << '\n'
       << "specialKind: " << s.specialKind << '\n'
       << "specialCell: " << s.specialCell << '\n'
       << "nextPiece: " << s.nextPiece << '\n'
       << "nextSpecialKind: " << s.nextSpecialKind << '\n'
       << "nextSpecialCell: " << s.nextSpecialCell << '\n'
       << "score: " << s.score << '\n'
       << "level: " << s.level << '\n'
       << "startLevel: " << s.startLevel << '\n'
       << "rowsCleared: " << s.rowsCleared << '\n'
       << "rowsTotal: " << s.rowsTotal << '\n'
       << "meterY: " << s.meterY << '\n'
       << "dropBonus: " << shortest(s.dropBonus) << '\n'
       << "lastScore: " << s.lastScore << '\n'
       << "dropDelay: " << s.dropDelay << '\n'
       << "soundOn: " << s.soundOn << '\n'
       << "previewOn: " << s.previewOn << '\n'
       << "specialKindLimit: " << s.specialKindLimit << '\n'
       << "blocksFile: " << s.blocksFile << '\n'
       << "screenFile: " << s.screenFile << '\n'
       << "fontFile: " << s.fontFile << '\n'
       << "instructFile: " << s.instructFile << '\n'
       << "menuCursor: " << s.menuCursor << '\n'
       << "entryText: " << s.entryText << '\n'
       << "screen: " << screenName(game_.current) << '\n';
}

// Shows the table as the game holds it in memory, without reading the score file.
void ScriptRunner::printScores() {
  for (int row = 0; row < 5; ++row) {
    const HighScoreRow& r = game_.scores.rows[static_cast<std::size_t>(row)];
    out_ << row + 1 << ": " << r.name << '|' << r.score << '\n';
  }
}

// Bytes the program holds on the heap now (freed memory does not count).
static std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer puts its own allocator in place of the C library's, so the count has to come
  // from there.
  return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
  // The C runtime's heap, block by block: slower than mallinfo2, and only the stats ask.
  std::size_t used = 0;
  // Zeroed, because a null entry pointer makes _heapwalk start at the first block. The walk stops
  // at the end of the heap or at an error, and the sum so far is returned.
  _HEAPINFO block{};
  while (_heapwalk(&block) == _HEAPOK) {
    if (block._useflag == _USEDENTRY) used += block._size;
  }
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

// The process's memory in RAM now, in kB.
static long residentKilobytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // Divided before the cast, since long has 32 bits on Windows and a large byte count would not
  // fit.
  return static_cast<long>(counters.WorkingSetSize / 1024);
#else
  long residentPages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    long sizePages = 0;
    // The first two fields are total and resident size, in pages; the first is read just to reach
    // the second. A file that cannot be opened or parsed gives 0.
    if (std::fscanf(statm, "%ld %ld", &sizePages, &residentPages) != 2) residentPages = 0;
    std::fclose(statm);
  }
  // With 4096-byte pages the factor is 4, so 250 pages print as 1000 kB.
  return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

void ScriptRunner::printStats() {
  // How deep the program's calls stand below the runner's entry at this moment, and the memory
  // the process holds: a long run shows whether either grows.
  const char here = 0;
  // The stack grows downwards, so the base has the higher address and the difference is positive.
  // The addresses become integers first because subtracting pointers to unrelated objects is
  // undefined.
  const auto depth =
      reinterpret_cast<std::uintptr_t>(stackBase_) - reinterpret_cast<std::uintptr_t>(&here);
  out_ << "time: " << static_cast<double>(device_.now()) / 1000000.0 << '\n'
       << "stack: " << depth << '\n'
       << "heap: " << heapInUse() << '\n'
       << "resident: " << residentKilobytes() << " kB\n";
}

// Flushes by itself because playScript also calls it after the game has ended, outside the flush
// that follows a script line.
void ScriptRunner::printText() {
  for (const std::string& row : device_.textScreen()) out_ << trimRight(row) << '\n';
  out_.flush();
}

}  // namespace runner
