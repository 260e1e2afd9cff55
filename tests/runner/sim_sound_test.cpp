// What the headless runner records of the speaker: the real program's tunes in a WAV file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "present/sound/audio_analysis.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

struct Wav {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

Wav readWav(const std::filesystem::path& file) {
  const std::string bytes = readFileBytes(file);
  Wav wav;
  if (bytes.size() < 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(36, 4) != "data") {
    ADD_FAILURE() << file << " is not a WAV file";
    return wav;
  }
  EXPECT_EQ(little(bytes, 22, 2), 1u) << "mono";
  EXPECT_EQ(little(bytes, 34, 2), 16u) << "16 bits";
  wav.sampleRate = static_cast<int>(little(bytes, 24, 4));
  const std::size_t count = little(bytes, 40, 4) / 2;
  EXPECT_EQ(bytes.size(), 44 + 2 * count);
  for (std::size_t i = 0; i < count && 45 + 2 * i < bytes.size(); ++i) {
    wav.samples.push_back(static_cast<std::int16_t>(little(bytes, 44 + 2 * i, 2)));
  }
  return wav;
}

TEST(SimSound, TheStartUpWipeTunesAreRecordedAtTheirPitchesAndLengths) {
  TempDir dir;
  copyDataFiles(dir.path());
  const SimResult r = runSim(dir.path(), "wait 2\n", {"--wav", "out.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Wav wav = readWav(dir.path() / "out.wav");
  ASSERT_EQ(wav.sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(wav.samples.size()), 2.0 * 44100, 1.0) << "two virtual seconds";

  // Start-up ends in the game-over wipe with the sound on: six times
  // "t205l43o2gap63ep63ft255l63", the notes G, A, E and F of octave 2 with two pauses.
  const std::vector<audio::Burst> notes = audio::findBursts(wav.samples, 20);
  ASSERT_EQ(notes.size(), 24u);
  const double pitches[] = {391.995, 440.0, 329.628, 349.228};
  // A note of length 43 at tempo 205 lasts 240 / (205 * 43) s, a pause of 63 240 / (205 * 63) s;
  // the player cuts each to whole milliseconds, at most 1 ms per note or pause.
  const double note = 240.0 / (205 * 43), pause = 240.0 / (205 * 63);
  const double offsets[] = {0, note, 2 * note + pause, 3 * note + 2 * pause};
  const double slack[] = {0, 0.001, 0.003, 0.005};
  for (std::size_t tune = 0; tune < 6; ++tune) {
    const std::size_t first = notes[4 * tune].start;
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("tune " + std::to_string(tune) + ", note " + std::to_string(i));
      const audio::Burst& b = notes[4 * tune + i];
      EXPECT_NEAR(audio::measuredHz(wav.samples, b.start, b.end, wav.sampleRate), pitches[i],
                  pitches[i] * 0.001);
      const double at = static_cast<double>(b.start - first) / wav.sampleRate;
      EXPECT_LE(at, offsets[i] + 0.0001);
      EXPECT_GE(at, offsets[i] - slack[i] - 0.0001);
      // 7/8 of the note sounds, then a short fade.
      const double sounding = static_cast<double>(b.length()) / wav.sampleRate;
      EXPECT_NEAR(sounding, note * 7 / 8, 0.001);
    }
  }
}

}  // namespace
