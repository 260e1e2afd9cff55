#include "sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "files/scoped_environment.h"
#include "wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr std::chrono::milliseconds kShortQuiet{100};

TEST(SdlAudio, OpenOnlyWhileThereIsSomethingToPlay) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio(kShortQuiet);
  ASSERT_TRUE(audio.hasDevice());
  EXPECT_GT(audio.sampleRate(), 0);
  // Open at the start for the first tune; with none it closes after the quiet spell.
  EXPECT_TRUE(audio.deviceOpen());
  ASSERT_GE(waitUntil([&] { return !audio.deviceOpen(); }), 0) << "never closed";

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const auto start = Clock::now();
    ASSERT_TRUE(audio.queue().tryPush({440.0, 60000}));
    ASSERT_TRUE(audio.queue().tryPush({0.0, 20000}));
    audio.queued();
    // The first callback takes the first tone: the delay from a tune's event to its sound, here
    // with the device to open first.
    const double startedAfter = waitUntil([&] { return audio.queue().size() < 2; });
    ASSERT_GE(startedAfter, 0) << "the device never took the tune";
    EXPECT_TRUE(audio.deviceOpen());
    std::printf("first tone taken %.1f ms after queued() on a closed device\n", startedAfter);
    ASSERT_GE(waitUntil([&] { return audio.queue().empty(); }), 0);
    ASSERT_GE(waitUntil([&] { return !audio.deviceOpen(); }), 0) << "never closed again";
    // The tune played through at its pace, and then the quiet spell passed, before the close.
    EXPECT_GE(msSince(start), 60.0 + 20.0 + static_cast<double>(kShortQuiet.count()));
  }
}

TEST(SdlAudio, ATuneQueuedAsTheDeviceClosesIsPlayed) {
  // Tunes queued at every moment around the close: each is taken, none waits for the next.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  SdlAudio audio(std::chrono::milliseconds(15));
  ASSERT_TRUE(audio.hasDevice());
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 30));
    ASSERT_TRUE(audio.queue().tryPush({440.0, 1000}));
    audio.queued();
    ASSERT_GE(waitUntil([&] { return audio.queue().empty(); }), 0) << "a tone was left behind";
  }
}

TEST(SdlAudio, WithoutADeviceASilentPlayerKeepsThePace) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlAudio audio;
  ASSERT_FALSE(audio.hasDevice());
  EXPECT_FALSE(audio.deviceOpen());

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

// The game's first frames do not wait for the device: a start with no sound device can take SDL
// some 100 ms to give up on. Held back here, the first open leaves the game free to go on.
TEST(SdlAudio, TheFirstOpenIsTheHelpersAndTheTonesQueuedMeanwhileWait) {
  for (const char* name : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(name);
    ScopedEnvironment driver("SDL_AUDIODRIVER", name);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> toldNoDevice{0};
    SdlAudio::FirstOpen firstOpen;
    firstOpen.before = [released] { released.wait(); };
    firstOpen.noDevice = [&toldNoDevice](const std::string& whyNot) {
      EXPECT_FALSE(whyNot.empty());
      ++toldNoDevice;
    };
    SdlAudio audio(kShortQuiet, firstOpen);
    // What the game does at the start, while the open is still to come.
    ASSERT_TRUE(audio.queue().tryPush({440.0, 20000}));
    audio.queued();
    audio.hold(false);
    EXPECT_FALSE(audio.firstOpenTried());
    EXPECT_EQ(audio.queue().size(), 1u) << "nothing takes the tone before the open";
    release.set_value();
    EXPECT_EQ(audio.hasDevice(), std::string(name) == "dummy");
    EXPECT_TRUE(audio.firstOpenTried());
    EXPECT_GE(waitUntil([&] { return audio.queue().empty(); }), 0) << "the waiting tone was lost";
    EXPECT_EQ(toldNoDevice.load(), audio.hasDevice() ? 0 : 1);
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

TEST(SdlAudio, AHeldTuneStandsStillAndGoesOnWhenReleased) {
  // Through a device and through the silent player alike.
  for (const char* name : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(name);
    ScopedEnvironment driver("SDL_AUDIODRIVER", name);
    SdlAudio audio;
    ASSERT_TRUE(audio.queue().tryPush({440.0, 200000}));
    ASSERT_TRUE(audio.queue().tryPush({220.0, 200000}));
    audio.queued();
    ASSERT_GE(waitUntil([&] { return audio.queue().size() == 1; }), 0);
    audio.hold(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(audio.queue().size(), 1u) << "the tune went on while held";
    // A tone queued while held waits too.
    ASSERT_TRUE(audio.queue().tryPush({330.0, 1000}));
    audio.queued();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(audio.queue().size(), 2u);
    audio.hold(false);
    EXPECT_GE(waitUntil([&] { return audio.queue().empty(); }), 0) << "never went on";
  }
}

}  // namespace
