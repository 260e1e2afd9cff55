#include "present/sound/tune_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Expected {
  double hz;
  std::int64_t soundMicros;
  std::int64_t silentMicros;
};

struct TuneCase {
  std::string tune;
  std::vector<Expected> notes;
};

// From the state at program start: foreground, tempo 120, length 4, octave 4, normal.
const std::vector<TuneCase> kTunes = {
    // A quarter at tempo 120 lasts 500 ms: 7/8 sounds, the rest is silent.
    {"o2a", {{440.0, 437000, 63000}}},
    {"c", {{1046.502, 437000, 63000}}},
    {"O2A", {{440.0, 437000, 63000}}},
    {" o 2  a ", {{440.0, 437000, 63000}}},
    {"o2a#", {{466.164, 437000, 63000}}},
    {"o2a+", {{466.164, 437000, 63000}}},
    {"o2b-", {{466.164, 437000, 63000}}},
    {"o3c-", {{493.883, 437000, 63000}}},  // a flat C is the B below
    {"o2b#", {{523.251, 437000, 63000}}},  // a sharp B is the C above
    {"o0c", {{65.406, 437000, 63000}}},
    {"o6b", {{7902.133, 437000, 63000}}},
    // Own lengths and dots; each dot adds half of the previous addition.
    {"o2a8", {{440.0, 218000, 32000}}},
    {"o2a4.", {{440.0, 656000, 94000}}},
    {"o2a4..", {{440.0, 765000, 110000}}},
    {"o2a1", {{440.0, 1750000, 250000}}},
    {"l8o2a", {{440.0, 218000, 32000}}},
    {"l8o2a4", {{440.0, 437000, 63000}}},
    {"t60o2a", {{440.0, 875000, 125000}}},
    // Articulation: legato sounds the whole length, staccato three quarters.
    {"mlo2a", {{440.0, 500000, 0}}},
    {"mso2a", {{440.0, 375000, 125000}}},
    {"mlmno2a", {{440.0, 437000, 63000}}},
    // Pauses are one silent stretch of the whole length, whatever the articulation.
    {"p4", {{0.0, 500000, 0}}},
    {"msp8.", {{0.0, 375000, 0}}},
    {"n0", {{0.0, 500000, 0}}},
    // Notes by number: N1 is the C of octave 0, N84 the B of octave 6; the octave is untouched.
    {"n1", {{65.406, 437000, 63000}}},
    {"n34", {{440.0, 437000, 63000}}},
    {"n84", {{7902.133, 437000, 63000}}},
    {"n34.", {{440.0, 656000, 94000}}},
    // ">" and "<" move the octave but not past 6 or 0.
    {"o1>a", {{440.0, 437000, 63000}}},
    {"o3<a", {{440.0, 437000, 63000}}},
    {"o6>>c", {{4186.009, 437000, 63000}}},
    {"o0<c", {{65.406, 437000, 63000}}},
    // The game's own shortest notes: 240 / (255 * 63) s = 14.94 ms, cut to whole 1 ms steps.
    {"t255l63c", {{1046.502, 13000, 1000}}},
    {"t255l63mlc", {{1046.502, 14000, 0}}},
    // The four-row tune's notes: 25 ms each.
    {"t240l40o3d", {{587.330, 21000, 4000}}},
    {"o2ap4a", {{440.0, 437000, 63000}, {0.0, 500000, 0}, {440.0, 437000, 63000}}},
    {"mbt255l63", {}},
    {"", {}},
};

TEST(TuneParser, TurnsEachStringIntoTheNotesItQueues) {
  for (const TuneCase& c : kTunes) {
    SCOPED_TRACE("tune \"" + c.tune + "\"");
    const ParsedTune parsed = parseTune(c.tune, MusicState{});
    ASSERT_EQ(parsed.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_NEAR(parsed.notes[i].frequencyHz, c.notes[i].hz, 0.001) << "note " << i;
      EXPECT_EQ(parsed.notes[i].soundMicros, c.notes[i].soundMicros) << "note " << i;
      EXPECT_EQ(parsed.notes[i].silentMicros, c.notes[i].silentMicros) << "note " << i;
    }
  }
}

TEST(TuneParser, RejectsWhatIsOutOfRangeOrNotInTheLanguage) {
  const std::vector<std::string> faulty = {
      "o7",   "o",    "t31", "t256", "t",     "t99999999999999",
      "l0",   "l65",  "l",   "c0",   "c65",   "p0",
      "p65",  "p",    "n85", "n",    "o0c-",  "o6b#",
      "x",    "xa$;", "m",   "mx",   "h",     "1",
      "#",    ".",    "c;",  "o=3;", "o2a,b", "t-5",
      "l4c8h"};
  for (const std::string& tune : faulty) {
    EXPECT_THROW(parseTune(tune, MusicState{}), TuneError) << "tune \"" << tune << "\"";
  }
}

TEST(TuneParser, ErrorsAreRuntimeErrorsForTheGuard) {
  EXPECT_THROW(parseTune("t300", MusicState{}), std::runtime_error);
}

TEST(TuneParser, StateStringsSetTheStateAndQueueNothing) {
  const ParsedTune startUp = parseTune("mbt255l63", MusicState{});
  EXPECT_TRUE(startUp.notes.empty());
  EXPECT_EQ(startUp.state, (MusicState{true, 255, 63, 4, Articulation::Normal}));

  MusicState changed{false, 100, 8, 2, Articulation::Staccato};
  const ParsedTune restore = parseTune("MBt255l63", changed);
  EXPECT_TRUE(restore.notes.empty());
  EXPECT_EQ(restore.state, (MusicState{true, 255, 63, 2, Articulation::Staccato}));

  EXPECT_EQ(parseTune("mfmlo6", MusicState{}).state,
            (MusicState{false, 120, 4, 6, Articulation::Legato}));
}

TEST(TuneParser, StateCarriesFromOneStringToTheNext) {
  const ParsedTune first = parseTune("mbt255l63", MusicState{});
  const ParsedTune landing = parseTune("o0co5co1c", first.state);
  ASSERT_EQ(landing.notes.size(), 3u);
  const double pitches[] = {65.406, 2093.005, 130.813};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(landing.notes[i].frequencyHz, pitches[i], 0.001);
    EXPECT_EQ(landing.notes[i].soundMicros, 13000);
    EXPECT_EQ(landing.notes[i].silentMicros, 1000);
  }
  EXPECT_EQ(landing.state.octave, 1);
  EXPECT_EQ(landing.state.tempo, 255);

  // The four-row tune sets its own tempo and length and puts back 255 and 63 at its end.
  const ParsedTune fourRows = parseTune("o4t240l40ccco3dddo2eeeo4gggo5ffft255l63", landing.state);
  ASSERT_EQ(fourRows.notes.size(), 15u);
  std::int64_t total = 0;
  for (const TuneNote& note : fourRows.notes) total += note.soundMicros + note.silentMicros;
  EXPECT_EQ(total, 375000);
  EXPECT_EQ(fourRows.state, (MusicState{true, 255, 63, 5, Articulation::Normal}));

  // The wipe tune: 4 notes and 2 pauses at tempo 205, length 43 and 63.
  const ParsedTune wipe = parseTune("t205l43o2gap63ep63ft255l63", fourRows.state);
  ASSERT_EQ(wipe.notes.size(), 6u);
  EXPECT_EQ(wipe.notes[2].frequencyHz, 0.0);
  EXPECT_EQ(wipe.notes[2].soundMicros, 18000);  // 240 / (205 * 63) s = 18.58 ms
  EXPECT_EQ(wipe.notes[0].soundMicros + wipe.notes[0].silentMicros, 27000);  // 27.23 ms
  EXPECT_EQ(wipe.state.tempo, 255);
  EXPECT_EQ(wipe.state.length, 63);
}

TEST(TuneParser, AFaultyStringLeavesTheCallersStateAlone) {
  const MusicState before{true, 200, 16, 3, Articulation::Legato};
  MusicState copy = before;
  EXPECT_THROW(parseTune("t100l8o5cx", copy), TuneError);
  EXPECT_EQ(copy, before);
}

}  // namespace
