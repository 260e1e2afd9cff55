/*
 * Measures the samples a voice makes from queued tones: pitch, level, edges, fades, joins and
 * timing. The tests push tones, each a frequency, a sounding time and an optional rest, and let
 * the voice pull them from the queue by rendering or skipping. They then inspect the samples, or
 * compare idle states and queue sizes. A queue is declared before the voice that reads it, and so
 * is destroyed after it.
 */
#include "machine/square_voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "present/sound/audio_analysis.h"

namespace {

constexpr int kRate = 44100;

std::vector<std::int16_t> renderAll(SquareVoice& voice, std::size_t n) {
  std::vector<std::int16_t> out(n);
  voice.render(out.data(), n);
  return out;
}

// Rounds up to the first sample at or after the given time: 13000 us is 573.3 samples and gives
// 574, while 1000000 us gives exactly 44100. Pass it a running total from the start of the tune,
// since tones rounded one by one do not add up.
std::size_t samplesFor(std::int64_t micros) {
  return static_cast<std::size_t>((micros * kRate + 999999) / 1000000);
}

TEST(SquareVoice, SoundsAtThePitchItIsGiven) {
  for (double hz : {65.406, 261.626, 440.0, 1046.502, 3951.066, 7902.133}) {
    SCOPED_TRACE(hz);
    ToneQueue queue;
    SquareVoice voice(queue, kRate);
    ASSERT_TRUE(queue.tryPush({hz, 1000000}));
    const std::vector<std::int16_t> out = renderAll(voice, kRate);
    // Whole cycles in one second, and the pitch from their spacing.
    const std::size_t cycles = audio::risingCrossings(out, 0, out.size()).size();
    // A second need not hold a whole number of cycles (65.406 Hz does not), so the count may be
    // off by one or so. The spacing check below is tighter: 0.1 percent, or 0.44 Hz at 440.
    EXPECT_NEAR(static_cast<double>(cycles), hz, 1.5);
    EXPECT_NEAR(audio::measuredHz(out, 0, out.size(), kRate), hz, hz * 0.001);
  }
}

TEST(SquareVoice, StaysWellBelowFullScale) {
  for (double hz : {65.406, 440.0, 7902.133}) {
    ToneQueue queue;
    SquareVoice voice(queue, kRate);
    queue.tryPush({hz, 200000});
    const std::vector<std::int16_t> out = renderAll(voice, samplesFor(200000));
    const int top = audio::peak(out, 0, out.size());
    EXPECT_LT(top, 32767 / 3) << hz;
    EXPECT_GT(top, 32767 / 40) << hz;  // still plainly audible, even the highest note
  }
}

TEST(SquareVoice, EdgesAreRoundedNotInstant) {
  // A bare square wave jumps between its two levels in one sample; the speaker's cone does not.
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  queue.tryPush({440.0, 100000});
  const std::vector<std::int16_t> out = renderAll(voice, samplesFor(100000));
  const int top = audio::peak(out, 0, out.size());
  int steepest = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    steepest = std::max(steepest, std::abs(out[i] - out[i - 1]));
  }
  EXPECT_LT(steepest, top * 3 / 2);  // a bare edge would be 2 * top
}

TEST(SquareVoice, FadesInAndOutWithoutAClick) {
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  // The silent tone puts the attack at a known place inside the buffer, sample 441; the release
  // then starts at sample 2646.
  queue.tryPush({0.0, 10000});
  queue.tryPush({440.0, 50000});
  const std::size_t start = samplesFor(10000);
  const std::size_t end = samplesFor(60000);
  const std::vector<std::int16_t> out = renderAll(voice, end + 2000);
  const int top = audio::peak(out, start, end);
  for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(out[i], 0) << i;
  // Rising from nothing and falling back to nothing within a ramp, never jumping to full level.
  for (int k = 0; k < SquareVoice::kRampSamples; ++k) {
    // Multiplied before dividing, since k / kRampSamples alone would be 0 in integers. The bound
    // rises by one ramp step a sample with three steps of slack, and the release bound below
    // mirrors it.
    const int bound = top * (k + 3) / SquareVoice::kRampSamples;
    const auto i = static_cast<std::size_t>(k);
    EXPECT_LE(std::abs(out[start + i]), bound) << "attack sample " << k;
    EXPECT_LE(std::abs(out[end + i]),
              top * (SquareVoice::kRampSamples - k + 3) / SquareVoice::kRampSamples)
        << "release sample " << k;
  }
  // The tail gets three ramps to die away; after that only exact zeros pass.
  for (std::size_t i = end + 3 * SquareVoice::kRampSamples; i < out.size(); ++i) {
    ASSERT_EQ(out[i], 0) << i;
  }
  EXPECT_TRUE(voice.quiet());
}

TEST(SquareVoice, TwoNotesOfOnePitchStayTwoNotes) {
  // The landing tune's shape at 1 ms steps: 13 ms sounding, 1 ms silent, twice.
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  for (int i = 0; i < 2; ++i) queue.tryPush({1046.502, 13000, 1000});
  const std::vector<std::int16_t> out = renderAll(voice, samplesFor(40000));
  const std::vector<audio::Burst> bursts = audio::findBursts(out, 10);
  ASSERT_EQ(bursts.size(), 2u);
  // 14 ms is 617.4 samples, so the second note is due at sample 618, give or take one.
  EXPECT_NEAR(static_cast<double>(bursts[1].start), static_cast<double>(samplesFor(14000)), 1.0);
}

TEST(SquareVoice, ANoteWithItsRestSoundsAsTheNoteAndASilentEntryAfterIt) {
  // Sample for sample, so one entry a note changes nothing that is heard.
  struct Note {
    double hz;
    std::int64_t sound, rest;
  };
  const std::vector<Note> tune = {
      {.hz = 65.406, .sound = 13000, .rest = 1000}, {.hz = 2093.005, .sound = 13000, .rest = 1000},
      {.hz = 440.0, .sound = 21000, .rest = 4000},  {.hz = 0.0, .sound = 14000, .rest = 0},
      {.hz = 523.251, .sound = 573, .rest = 3427},  {.hz = 7902.133, .sound = 13000, .rest = 1000},
      {.hz = 349.228, .sound = 20000, .rest = 0},   {.hz = 392.0, .sound = 20000, .rest = 0}};
  // These sizes put the buffer ends at different points within notes and rests, which must not
  // show in the output.
  for (std::size_t chunk : {1u, 441u, 1024u}) {
    SCOPED_TRACE(chunk);
    ToneQueue joined, split;
    SquareVoice one(joined, kRate), two(split, kRate);
    std::int64_t total = 0;
    for (const Note& n : tune) {
      ASSERT_TRUE(joined.tryPush({n.hz, n.sound, n.rest}));
      ASSERT_TRUE(split.tryPush({n.hz, n.sound}));
      if (n.rest > 0) {
        ASSERT_TRUE(split.tryPush({0.0, n.rest}));
      }
      total += n.sound + n.rest;
    }
    // The tune lasts 125000 us, or 5513 samples; the 500 extra let the last note fade out before
    // quiet() is asked.
    std::vector<std::int16_t> a(samplesFor(total) + 500), b(a.size());
    for (std::size_t at = 0; at < a.size(); at += chunk) {
      const std::size_t count = std::min(chunk, a.size() - at);
      one.render(a.data() + at, count);
      two.render(b.data() + at, count);
      // A joined entry has to stay busy through its rest for as long as the split pair does.
      ASSERT_EQ(one.idle(), two.idle()) << "at " << at;
    }
    EXPECT_EQ(a, b);
    EXPECT_TRUE(one.quiet());
  }
}

TEST(SquareVoice, LegatoNotesJoinWithoutAGap) {
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  queue.tryPush({440.0, 20000});
  queue.tryPush({523.251, 20000});
  const std::vector<std::int16_t> out = renderAll(voice, samplesFor(40000));
  ASSERT_EQ(audio::findBursts(out, 3).size(), 1u);
  const std::size_t middle = samplesFor(20000);
  EXPECT_NEAR(audio::measuredHz(out, 0, middle, kRate), 440.0, 1.0);
  // Starts 40 samples after the join at sample 882, to keep the change of pitch itself out of the
  // average.
  EXPECT_NEAR(audio::measuredHz(out, middle + 40, samplesFor(40000), kRate), 523.251, 1.0);
}

TEST(SquareVoice, TonesEndAtTheirSummedTimeWithoutDrift) {
  // 13 ms is 573.3 samples: rounding each tone on its own would lose a sample a tone.
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  std::int64_t total = 0;
  int pushed = 0;
  while (queue.tryPush({pushed % 2 ? 0.0 : 440.0, 13000})) {
    total += 13000;
    ++pushed;
  }
  ASSERT_EQ(pushed, static_cast<int>(ToneQueue::kCapacity));
  // Rounded once, on the sum: ten tones make exactly 5733 samples, where 573 for each would make
  // 5730. Silent tones count like sounding ones, and idle() has to flip on precisely this sample.
  const std::size_t end = samplesFor(total);
  voice.skip(end - 1);
  EXPECT_FALSE(voice.idle());
  voice.skip(1);
  EXPECT_TRUE(voice.idle());
}

TEST(SquareVoice, ATuneAfterSilenceStartsAtOnce) {
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  voice.skip(12345);
  std::vector<std::int16_t> out = renderAll(voice, 500);
  EXPECT_EQ(audio::peak(out, 0, out.size()), 0);
  queue.tryPush({440.0, 100000});
  // The tone has been pushed but no sample of it rendered, so idle() must take the queue into
  // account too.
  EXPECT_FALSE(voice.idle());
  out = renderAll(voice, 200);
  EXPECT_GT(std::abs(out[4]), 0);
  // A tone leaves the queue when it starts, not when it ends: only 200 of its 4410 samples have
  // been rendered.
  EXPECT_TRUE(queue.empty());
}

TEST(SquareVoice, SkipConsumesTheQueueAtThePaceOfRender) {
  // A sample lasts about 22.7 us, so some of these entries fall between two samples: the 1 us tone
  // runs from 14000 to 14001 us, after sample 617 and before 618. Such entries, and the one of no
  // length, still have to leave the queue in step.
  const std::vector<Tone> tune = {{440.0, 13000, 1000}, {392.0, 1},     {0.0, 0},
                                  {523.0, 25000, 4000}, {0.0, 18000},   {349.0, 27000, 1000},
                                  {0.0, 0, 7},          {7902.0, 13000}};
  for (std::size_t chunk : {1u, 7u, 441u, 512u, 1024u, 4410u}) {
    SCOPED_TRACE(chunk);
    ToneQueue renderedQueue, skippedQueue, mixedQueue;
    SquareVoice rendered(renderedQueue, kRate), skipped(skippedQueue, kRate),
        mixed(mixedQueue, kRate);
    for (const Tone& tone : tune) {
      renderedQueue.tryPush(tone);
      skippedQueue.tryPush(tone);
      mixedQueue.tryPush(tone);
    }
    std::vector<std::int16_t> buffer(chunk);
    // A fifth of a second is 8820 samples, well past the tune's 102008 us or 4499 samples, so the
    // voices have run dry by the end.
    for (std::size_t step = 0; step * chunk < static_cast<std::size_t>(kRate / 5); ++step) {
      rendered.render(buffer.data(), chunk);
      skipped.skip(chunk);
      if (step % 2) {
        mixed.render(buffer.data(), chunk);
      } else {
        mixed.skip(chunk);
      }
      ASSERT_EQ(renderedQueue.size(), skippedQueue.size()) << "after " << (step + 1) * chunk;
      ASSERT_EQ(renderedQueue.size(), mixedQueue.size()) << "after " << (step + 1) * chunk;
      ASSERT_EQ(rendered.idle(), skipped.idle()) << "after " << (step + 1) * chunk;
      ASSERT_EQ(rendered.idle(), mixed.idle()) << "after " << (step + 1) * chunk;
    }
    EXPECT_TRUE(rendered.idle());
  }
}

// Not a check: the cost of the voice, printed for the record.
TEST(SquareVoice, CostOfRenderingOneMinute) {
  ToneQueue queue;
  SquareVoice voice(queue, kRate);
  std::vector<std::int16_t> buffer(512);
  const auto begin = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (done < 60u * kRate) {
    // One tone is 573.3 samples, more than a buffer's 512, so topping up an empty queue once a
    // buffer keeps the voice sounding throughout.
    if (queue.empty()) queue.tryPush({1046.502, 13000});
    voice.render(buffer.data(), buffer.size());
    done += buffer.size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  RecordProperty("render_ms_per_audio_second", std::to_string(seconds * 1000.0 / 60.0));
  std::printf("render: %.3f ms of CPU per second of audio\n", seconds * 1000.0 / 60.0);
}

}  // namespace
