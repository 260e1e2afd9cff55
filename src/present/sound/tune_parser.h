#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

// A tune string that is out of range or not in the music-macro language.
class TuneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Articulation { Normal, Legato, Staccato };

// The player's state, which carries from one tune string to the next for the whole run.
struct MusicState {
  bool background = false;
  int tempo = 120;  // quarter notes per minute
  int length = 4;   // default note length: 1 whole, 4 quarter, 64 sixty-fourth
  int octave = 4;
  Articulation articulation = Articulation::Normal;
  bool operator==(const MusicState&) const = default;
};

// The player's timer: every duration is cut down to whole steps of it, and a silent part shorter
// than one step is left out. One millisecond keeps the shortest notes of the game (about 15 ms)
// close to their nominal length.
inline constexpr std::int64_t kTimerStepMicros = 1000;

// One note or pause as it goes to the speaker: the pitch (0 Hz for a pause) sounds for
// soundMicros and is followed by silentMicros of silence. A pause sounds nothing for soundMicros.
struct TuneNote {
  double frequencyHz = 0.0;
  std::int64_t soundMicros = 0;
  std::int64_t silentMicros = 0;
  bool operator==(const TuneNote&) const = default;
};

struct ParsedTune {
  std::vector<TuneNote> notes;
  MusicState state;  // the state after the string
};

// Reads the string from left to right, starting from `state`. Throws TuneError on anything out of
// range or outside the language; the state is then not changed.
ParsedTune parseTune(std::string_view tune, const MusicState& state);

// The pitch of semitone number s = 12 * octave + k (k = 0 for C ... 11 for B).
double semitoneFrequency(int semitone);
