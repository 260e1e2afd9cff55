#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/scoped_environment.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits in real time, up to a limit, for the condition; how long it took in ms, or -1.
template <typename Condition>
double waitUntil(Condition condition, double limitMs = 3000) {
  const auto start = Clock::now();
  while (!condition()) {
    if (msSince(start) > limitMs) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return msSince(start);
}

TEST(SdlAudio, RunsOnlyWhileThereIsSomethingToPlay) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio;
  ASSERT_TRUE(audio.hasDevice());
  EXPECT_GT(audio.sampleRate(), 0);
  EXPECT_FALSE(audio.running());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto start = Clock::now();
    ASSERT_TRUE(audio.queue().tryPush({440.0, 60000}));
    ASSERT_TRUE(audio.queue().tryPush({0.0, 20000}));
    audio.queued();
    EXPECT_TRUE(audio.running());
    // The first callback takes the first tone: the delay from a tune's event to its sound.
    const double startedAfter = waitUntil([&] { return audio.queue().size() < 2; });
    ASSERT_GE(startedAfter, 0);
    EXPECT_LT(startedAfter, 500.0);
    std::printf("first tone taken %.1f ms after queued()\n", startedAfter);
    ASSERT_GE(waitUntil([&] { return audio.queue().empty(); }), 0);
    ASSERT_GE(waitUntil([&] { return !audio.running(); }), 0) << "never paused again";
    // The tune played through at its pace before the device stopped.
    EXPECT_GE(msSince(start), 60.0);
  }
}

TEST(SdlAudio, WithoutADeviceASilentPlayerKeepsThePace) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlAudio audio;
  ASSERT_FALSE(audio.hasDevice());
  EXPECT_FALSE(audio.running());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(audio.queue().tryPush({i % 2 ? 0.0 : 440.0, 30000}));
    audio.queued();
    // The last entry is taken as it starts, after the first three have played: 90 ms.
    const double took = waitUntil([&] { return audio.queue().empty(); });
    ASSERT_GE(took, 0);
    EXPECT_GE(took, 85.0);
    EXPECT_LT(took, 1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // let the last one end
  }
}

TEST(SdlAudio, ClosesWithTonesStillQueued) {
  for (const char* name : {"dummy", "no-such-driver"}) {
    ScopedEnvironment driver("SDL_AUDIODRIVER", name);
    SdlAudio audio;
    audio.queue().tryPush({440.0, 5000000});
    audio.queued();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }  // the destructor must not wait for the five seconds
}

}  // namespace
