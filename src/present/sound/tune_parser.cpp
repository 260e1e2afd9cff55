/*
 * Turns a tune string into timed notes and the player state that follows them. parseTune takes one
 * command at a time from a TuneReader, which also reads the numbers and dots after it. Settings
 * change a copy of the starting state, and makeNote or makePause times each note with the settings
 * in force at that point. Faults end in the reader's fail, whose exception discards the copy, so
 * the caller's state stays as it was.
 */
#include "present/sound/tune_parser.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

namespace {

constexpr int kHighestOctave = 6;
constexpr int kHighestSemitone = 12 * kHighestOctave + 11;  // the B of octave 6
constexpr int kHighestNoteNumber = kHighestSemitone + 1;    // N1 is the C of octave 0

// Walks the string with blanks removed and letters in upper case.
class TuneReader {
 public:
  // Keeps a view of the caller's string for error texts, so that string must outlive the reader.
  // Dropping blanks joins digits: "L1 6" reads as L16.
  explicit TuneReader(std::string_view tune) : original_(tune) {
    for (char c : tune) {
      if (c == ' ' || c == '\t') continue;
      text_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }

  bool done() const { return pos_ >= text_.size(); }
  char next() { return text_[pos_++]; }
  bool take(char c) {
    if (done() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Takes nothing and returns nullopt when no digit comes next, so a missing number differs from
  // 0. The value stays below 10000000 (999999 can still become 9999999), which fits an int.
  std::optional<int> number() {
    if (done() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return std::nullopt;
    long value = 0;
    while (!done() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // Any value this large is out of range already; stop growing so nothing overflows.
      if (value < 1000000) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return static_cast<int>(value);
  }

  int numberIn(const char* what, int low, int high) {
    const std::optional<int> value = number();
    if (!value) fail(std::string(what) + " needs a number");
    if (*value < low || *value > high) {
      fail(std::string(what) + " " + std::to_string(*value) + " is outside " + std::to_string(low) +
           ".." + std::to_string(high));
    }
    return *value;
  }

  int dots() {
    int count = 0;
    while (take('.')) ++count;
    return count;
  }

  [[noreturn]] void fail(const std::string& why) const {
    throw TuneError("tune \"" + std::string(original_) + "\": " + why);
  }

 private:
  std::string_view original_;
  std::string text_;
  std::size_t pos_ = 0;
};

std::int64_t cutToSteps(double micros) {
  // The small allowance keeps exact multiples of the step from falling one step short.
  return static_cast<std::int64_t>(std::floor(micros / kTimerStepMicros + 1e-9)) * kTimerStepMicros;
}

// 240 / (tempo * length) seconds; each dot adds half of what the previous addition added.
double lengthMicros(const MusicState& state, int length, int dotCount) {
  const double plain = 240e6 / (static_cast<double>(state.tempo) * length);
  // With 0, 1 and 2 dots the factor is 1, 1.5 and 1.75; at tempo 120 a dotted quarter lasts 500000
  // * 1.5 = 750000.
  return plain * (2.0 - std::ldexp(1.0, -dotCount));
}

double soundingShare(Articulation articulation) {
  switch (articulation) {
    case Articulation::Legato:
      return 1.0;
    case Articulation::Staccato:
      return 0.75;
    case Articulation::Normal:
      break;
  }
  return 0.875;
}

TuneNote makeNote(const MusicState& state, int semitone, int length, int dotCount) {
  const double total = lengthMicros(state, length, dotCount);
  // Both ends of the sounding part fall on whole timer steps, so the note keeps its full length.
  const std::int64_t end = cutToSteps(total);
  // At tempo 120 a normal quarter ends at 500000 and sounds for 437500 cut to 437000, leaving
  // 63000 silent. Legato makes both ends equal, with no silence.
  const std::int64_t sound = cutToSteps(total * soundingShare(state.articulation));
  return TuneNote{semitoneFrequency(semitone), sound, end - sound};
}

TuneNote makePause(const MusicState& state, int length, int dotCount) {
  return TuneNote{0.0, cutToSteps(lengthMicros(state, length, dotCount)), 0};
}

int letterStep(char letter) {
  // An octave starts at C, so A and B are its highest letters, at 9 and 11.
  static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kSteps[letter - 'A'];
}

}  // namespace

double semitoneFrequency(int semitone) {
  // Semitone 33 (12 * 2 + 9, the A of octave 2) is 440 Hz and each 12 semitones double it: 57, the
  // A of octave 4, gives 1760.
  return 440.0 * std::pow(2.0, (semitone - 33) / 12.0);
}

ParsedTune parseTune(std::string_view tune, const MusicState& start) {
  ParsedTune out{{}, start};
  MusicState& state = out.state;
  TuneReader in(tune);
  while (!in.done()) {
    const char command = in.next();
    switch (command) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = 12 * state.octave + letterStep(command);
        if (in.take('#') || in.take('+')) {
          ++semitone;
        } else if (in.take('-')) {
          --semitone;
        }
        // A sign may cross into the neighbouring octave: C- in octave 4 is 47, the B of octave 3.
        // Only the outer ends fail: C- in octave 0 gives -1, B+ in octave 6 gives 84.
        if (semitone < 0 || semitone > kHighestSemitone) {
          in.fail(std::string("note ") + command + " is outside the octaves 0..6");
        }
        int length = state.length;
        if (std::optional<int> own = in.number()) {
          if (*own < 1 || *own > 64) {
            in.fail("note length " + std::to_string(*own) + " is outside 1..64");
          }
          length = *own;
        }
        out.notes.push_back(makeNote(state, semitone, length, in.dots()));
        break;
      }
      case 'N': {
        const int number = in.numberIn("N", 0, kHighestNoteNumber);
        const int dotCount = in.dots();
        // N counts from 1, one above the semitone, which leaves 0 free for a pause.
        out.notes.push_back(number == 0 ? makePause(state, state.length, dotCount)
                                        : makeNote(state, number - 1, state.length, dotCount));
        break;
      }
      case 'P': {
        const int length = in.numberIn("P", 1, 64);
        out.notes.push_back(makePause(state, length, in.dots()));
        break;
      }
      case 'O':
        state.octave = in.numberIn("O", 0, kHighestOctave);
        break;
      case 'T':
        state.tempo = in.numberIn("T", 32, 255);
        break;
      case 'L':
        state.length = in.numberIn("L", 1, 64);
        break;
      case '>':
        // At the highest and lowest octave > and < do nothing, whereas O throws when out of range.
        if (state.octave < kHighestOctave) ++state.octave;
        break;
      case '<':
        if (state.octave > 0) --state.octave;
        break;
      case 'M': {
        // next() does not check for the end, so an M that closes the string must be caught here.
        if (in.done()) in.fail("M needs B, F, N, L or S");
        switch (in.next()) {
          case 'B':
            // MusicPlayer reads this from the final state, so the last MB or MF in a string
            // decides for all of it.
            state.background = true;
            break;
          case 'F':
            state.background = false;
            break;
          case 'N':
            state.articulation = Articulation::Normal;
            break;
          case 'L':
            state.articulation = Articulation::Legato;
            break;
          case 'S':
            state.articulation = Articulation::Staccato;
            break;
          default:
            in.fail("M needs B, F, N, L or S");
        }
        break;
      }
      case 'X':
        in.fail("X runs a string from a variable, and there are none");
      default:
        in.fail(std::string("'") + command + "' is not a command");
    }
  }
  return out;
}
