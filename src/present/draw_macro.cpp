// The drawing-macro language: letters move and draw with a pen that persists between strings.
#include <cmath>
#include <string>
#include <utility>

#include "present/draw_macro.h"
#include "present/frame_canvas.h"
#include "present/screen_error.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the text into the message, so the exception doesn't depend on the caller's string. Being
// noreturn, it also lets a case end without a break.
[[noreturn]] void fail(std::string_view commands, std::string_view why) {
  throw ScreenError("drawing string \"" + std::string(commands) + "\": " + std::string(why));
}

// Walks one drawing string; blanks anywhere are skipped, letters are folded to capitals.
class MacroReader {
 public:
  explicit MacroReader(std::string_view text) : text_(text) {}

  // Skips blanks first, so trailing blanks end the string instead of yielding a '\0' command.
  bool atEnd() {
    skipBlanks();
    return pos_ >= text_.size();
  }

  // The '\0' given at the end matches no letter, digit, sign or comma, so the parsing methods need
  // no end check of their own.
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }

  char take() {
    const char c = peek();
    if (pos_ < text_.size()) ++pos_;
    return c;
  }

  bool numberFollows() {
    const char c = peek();
    return c == '+' || c == '-' || (c >= '0' && c <= '9');
  }

  bool signFollows() {
    const char c = peek();
    return c == '+' || c == '-';
  }

  // Up to five decimal digits after an optional sign.
  long number() {
    bool negative = false;
    if (signFollows()) negative = take() == '-';
    long value = 0;
    int digits = 0;
    // Since peek() skips blanks, digits may be spaced apart: "1 2" reads as 12.
    while (peek() >= '0' && peek() <= '9') {
      // Leading zeros count too. The limit keeps the value within 99999, so it can't overflow.
      if (++digits > 5) fail(text_, "a number has more than five digits");
      value = value * 10 + (take() - '0');
    }
    // Also catches a sign with no digit after it.
    if (digits == 0) fail(text_, "a number is missing or malformed");
    return negative ? -value : value;
  }

  void expectComma() {
    if (take() != ',') fail(text_, "a comma is missing between two numbers");
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  // A view only: the text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Both bounds are allowed. Returning the value lets the check sit inside the cast that stores it.
long inRange(std::string_view commands, long value, long low, long high, std::string_view what) {
  if (value < low || value > high) fail(commands, std::string(what) + " out of range");
  return value;
}

}  // namespace

// Executes commands as it reads them, so those before a faulty one have already drawn and changed
// the pen when the exception leaves. The B and N flags are local: unlike the pen, they don't carry
// into the next string.
void DrawMacro::run(FrameCanvas& canvas, std::string_view commands) {
  DrawPen& pen = pen_;
  MacroReader in(commands);
  bool noDraw = false;  // B: the next move only lifts the pen
  bool goBack = false;  // N: the next move returns the pen to where it was

  // A step of (dx, dy) pen units, scaled by S and turned by A and TA (anticlockwise on the screen).
  auto relative = [&](double dx, double dy) {
    const double s = pen.scale / 4.0;
    // A and TA each reset the other, so at most one term is nonzero.
    const double turn = (pen.quarterTurns * 90 + pen.angle) * kPi / 180.0;
    const double c = std::cos(turn), sn = std::sin(turn);
    // Rows grow downwards, which sets these signs: after A1, U1 is (0, -1) and becomes (-1, 0), a
    // step left.
    const double rx = (dx * c + dy * sn) * s;
    const double ry = (-dx * sn + dy * c) * s;
    // Each step is rounded by itself. At S1, U1 is a quarter pixel and rounds to none, so four of
    // them stay put while U4 moves one pixel.
    return std::pair<long, long>{std::lround(rx), std::lround(ry)};
  };
  auto moveTo = [&](long x, long y) {
    const int toX = static_cast<int>(x), toY = static_cast<int>(y);
    // A move of length zero still draws the pen's pixel.
    if (!noDraw) canvas.drawLine(pen.x, pen.y, toX, toY, pen.colour);
    if (!goBack) {
      pen.x = toX;
      pen.y = toY;
    }
    // Cleared only by a move, so a colour or scale command may stand between B or N and the move
    // it affects. With both set, nothing is drawn and the pen stays.
    noDraw = false;
    goBack = false;
  };
  // Keeps the pen within reach of the screen's numbers however far a string sends it.
  auto clampCoord = [](long v) { return std::max(-1000000L, std::min(1000000L, v)); };

  while (!in.atEnd()) {
    const char command = in.take();
    switch (command) {
      case ';':  // a separator between commands
        break;
      case 'U':
      case 'D':
      case 'L':
      case 'R':
      case 'E':
      case 'F':
      case 'G':
      case 'H': {
        // A bare letter moves one unit; a negative count reverses it, so U-3 equals D3.
        const long n = in.numberFollows() ? in.number() : 1;
        int dx = 0, dy = 0;
        switch (command) {
          case 'U':
            dy = -1;
            break;
          case 'D':
            dy = 1;
            break;
          case 'L':
            dx = -1;
            break;
          case 'R':
            dx = 1;
            break;
          case 'E':
            dx = 1;
            dy = -1;
            break;
          case 'F':
            dx = 1;
            dy = 1;
            break;
          case 'G':
            dx = -1;
            dy = 1;
            break;
          // Only H gets here, as the outer labels admit just these eight letters.
          default:
            dx = -1;
            dy = -1;
            break;
        }
        // Diagonals apply n to both axes: E5 goes 5 right and 5 up.
        const auto step = relative(static_cast<double>(dx * n), static_cast<double>(dy * n));
        moveTo(clampCoord(pen.x + step.first), clampCoord(pen.y + step.second));
        break;
      }
      case 'M': {
        // The sign of x alone decides: "M+10,5" is an offset, while "M10,-5" is absolute with y at
        // -5.
        const bool offset = in.signFollows();
        const long x = in.number();
        in.expectComma();
        const long y = in.number();
        if (offset) {
          const auto step = relative(static_cast<double>(x), static_cast<double>(y));
          moveTo(clampCoord(pen.x + step.first), clampCoord(pen.y + step.second));
        } else {
          // Absolute targets are neither scaled nor turned, and five digits already keep them
          // inside the clamp's range.
          moveTo(x, y);
        }
        break;
      }
      case 'B':
        noDraw = true;
        break;
      case 'N':
        goBack = true;
        break;
      case 'C':
        pen.colour = static_cast<int>(inRange(commands, in.number(), 0, 255, "colour"));
        break;
      case 'S':
        pen.scale = static_cast<int>(inRange(commands, in.number(), 1, 255, "scale"));
        break;
      case 'A':
        pen.quarterTurns = static_cast<int>(inRange(commands, in.number(), 0, 3, "turn"));
        pen.angle = 0;
        break;
      case 'T':
        if (in.take() != 'A') fail(commands, "T must be followed by A");
        pen.angle = static_cast<int>(inRange(commands, in.number(), -360, 360, "angle"));
        pen.quarterTurns = 0;
        break;
      case 'P': {
        const long paint = inRange(commands, in.number(), 0, 255, "paint colour");
        in.expectComma();
        const long border = inRange(commands, in.number(), 0, 255, "border colour");
        canvas.floodFill(pen.x, pen.y, static_cast<int>(paint), static_cast<int>(border));
        break;
      }
      case 'X':
        fail(commands, "X needs a string variable, and this program has none");
      default:
        fail(commands, std::string("unknown command '") + command + "'");
    }
  }
}
