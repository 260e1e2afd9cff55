/*
 * Plays tunes through ScreenServices and checks what reaches the device's tone queue and, in two
 * tests, the captured samples. After "mb" playTune works in the background and returns with notes
 * still queued; in the foreground it returns once the tune has played. Tests that read the queue
 * therefore switch to the background first.
 */
#include "present/sound/music_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/sound/audio_analysis.h"
#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

constexpr int kRate = HeadlessDevice::kSampleRate;

// Empties the queue as it reads, so a second call sees only tones added since.
std::vector<Tone> drain(ToneQueue& queue) {
  std::vector<Tone> entries;
  Tone tone;
  while (queue.tryPop(tone)) entries.push_back(tone);
  return entries;
}

void expectTones(const std::vector<Tone>& actual, const std::vector<Tone>& expected) {
  // Guards the indexing below; on failure it leaves this helper only, not the calling test.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].frequencyHz, expected[i].frequencyHz, 0.001) << "entry " << i;
    EXPECT_EQ(actual[i].durationMicros, expected[i].durationMicros) << "entry " << i;
    EXPECT_EQ(actual[i].restMicros, expected[i].restMicros) << "entry " << i;
  }
}

// Multiplies before dividing, in 64 bits, so the result is rounded down just once.
std::size_t samplesFor(std::int64_t micros) {
  return static_cast<std::size_t>(micros * kRate / 1000000);
}

TEST(MusicPlayer, ANoteAndItsSilentPartTakeOneEntry) {
  struct Case {
    std::string tune;
    std::vector<Tone> entries;
  };
  // The sounding and silent parts add up to the note's full time: 437 + 63 = 500 ms, as long as
  // the pause p4. At t255l63 a note takes 14 ms, split 13 + 1 normally and 11 + 3 after ms.
  const std::vector<Case> cases = {
      {"o2a", {{440.0, 437000, 63000}}},
      {"mlo2a", {{440.0, 500000, 0}}},  // legato: no silent part
      {"p4", {{0.0, 500000, 0}}},
      {"t255l63c", {{1046.502, 13000, 1000}}},
      {"mst255l63o2ap63", {{440.0, 11000, 3000}, {0.0, 14000, 0}}},
      {"t255", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tune);
    TestMachine m;
    m.screen.playTune("mb");
    const std::int64_t before = m.device.now();
    m.screen.playTune(c.tune);
    // Background mode: back at once, the notes left in the queue.
    EXPECT_LT(m.device.now() - before, 1000);
    expectTones(drain(m.device.tones()), c.entries);
  }
}

TEST(MusicPlayer, TheStateCarriesFromOneTuneToTheNext) {
  TestMachine m;
  m.screen.playTune("mbt255l63");
  // Sets only octaves; the 13 + 1 ms notes show that tempo and length came from the tune before.
  m.screen.playTune("o0co5co1c");
  expectTones(drain(m.device.tones()),
              {{65.406, 13000, 1000}, {2093.005, 13000, 1000}, {130.813, 13000, 1000}});
  EXPECT_EQ(ScreenProbe::music(m.screen).state(),
            (MusicState{true, 255, 63, 1, Articulation::Normal}));
}

TEST(MusicPlayer, AFullQueueMakesThePlayerWaitAndDropsNothing) {
  TestMachine m;
  m.device.captureAudio(true);
  m.screen.playTune("mbt255l63");
  // 22 notes of 13 ms + 1 ms more than the queue holds.
  const std::size_t notes = ToneQueue::kCapacity + 22;
  const std::string tune = "o2" + std::string(notes, 'a');
  const std::int64_t before = m.device.now();
  m.screen.playTune(tune);
  const std::int64_t waited = m.device.now() - before;
  // Room for the last note comes once 22 have been taken, the first of them at once: 21 notes
  // have played by then.
  EXPECT_GE(waited, 21 * 14000);
  EXPECT_LE(waited, 21 * 14000 + 2000);
  EXPECT_FALSE(m.device.tones().empty());

  // Lets the queued rest play out, so that the samples hold every note.
  m.screen.sleepUntilFine(m.device.now() + 1000000);
  EXPECT_TRUE(m.device.tones().empty());
  // Notes of one pitch are told apart only by the silence between them, which must last at least
  // 10 samples.
  const std::vector<audio::Burst> bursts = audio::findBursts(m.device.audioSamples(), 10);
  EXPECT_EQ(bursts.size(), notes);
}

TEST(MusicPlayer, ForegroundReturnsWhenTheTuneHasPlayed) {
  TestMachine m;  // the player starts in foreground mode
  const std::int64_t before = m.device.now();
  m.screen.playTune("o2ap8");
  const std::int64_t waited = m.device.now() - before;
  // The note takes 500 ms and the pause 250 ms, so the closing pause is waited for too.
  EXPECT_GE(waited, 750000);
  EXPECT_LE(waited, 752000);
  EXPECT_TRUE(m.device.tones().empty());
}

TEST(MusicPlayer, AFaultyTuneThrowsAndQueuesNothing) {
  TestMachine m;
  m.screen.playTune("mbt200");
  // The fault is the last character, after a valid tempo and note. Neither may take effect: the
  // queue stays empty and the tempo stays 200.
  EXPECT_THROW(m.screen.playTune("t100o2ax"), TuneError);
  EXPECT_TRUE(m.device.tones().empty());
  EXPECT_EQ(ScreenProbe::music(m.screen).state().tempo, 200);
}

TEST(MusicPlayer, TheCapturedSoundOfATuneHasItsPitchesAndLengths) {
  TestMachine m;
  m.device.captureAudio(true);
  m.screen.playTune("mb");
  // Sound captured before the tune is subtracted from the burst positions below.
  const std::size_t start = m.device.audioSamples().size();
  m.screen.playTune("o2a t240 l8 o3c p8 o2a");
  m.screen.sleepUntilFine(m.device.now() + 1500000);
  const std::vector<std::int16_t>& samples = m.device.audioSamples();
  const std::vector<audio::Burst> bursts = audio::findBursts(samples, 20);
  ASSERT_EQ(bursts.size(), 3u);
  // 500 ms, then 125 ms, a 125 ms pause and 125 ms: each starts where the one before ended.
  const std::int64_t starts[] = {0, 500000, 750000};
  // Only the sounding parts count: 109 of the 125 ms of an eighth at t240.
  const std::int64_t sounds[] = {437000, 109000, 109000};
  const double pitches[] = {440.0, 523.251, 440.0};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(bursts[i].start - start),
                static_cast<double>(samplesFor(starts[i])), 2.0);
    // The fade after the note's end adds a few samples of dying sound.
    EXPECT_GE(bursts[i].length(), samplesFor(sounds[i]));
    EXPECT_LE(bursts[i].length(), samplesFor(sounds[i]) + 3 * SquareVoice::kRampSamples);
    EXPECT_NEAR(audio::measuredHz(samples, bursts[i].start, bursts[i].end, kRate), pitches[i],
                pitches[i] * 0.001);
  }
}

}  // namespace
