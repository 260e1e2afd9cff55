#include "sdl/sdl_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/scoped_environment.h"
#include "machine/control_flow.h"
#include "machine/tone_queue.h"
#include "sdl_events.h"
#include "settings_folder.h"
#include "support/temp_dir.h"
#include "tapes/replay_device.h"
#include "text_readback.h"
#include "wait_until.h"

namespace {

// The device fed through SDL's own event queue, with the display-less video driver wherever a
// window is needed.
class SdlDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    drivers.set("SDL_VIDEODRIVER", "dummy");
    drivers.set("SDL_AUDIODRIVER", "dummy");
    // Each test's window file of its own, in a temporary folder.
    drivers.set(kSettingsFolderVariable, configFolder.path().string().c_str());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  std::vector<std::string> takeAll() {
    std::vector<std::string> keys;
    for (std::string key = device.takeKey(); !key.empty(); key = device.takeKey()) {
      keys.push_back(key);
    }
    return keys;
  }

  TempDir configFolder;
  ScopedEnvironment drivers;  // outlives the device
  SdlDevice device;
};

TEST_F(SdlDeviceTest, KeysArriveInTheOrderTyped) {
  push(keyDown(SDL_SCANCODE_A));
  push(textInput("a"));
  push(keyDown(SDL_SCANCODE_UP));
  push(keyDown(SDL_SCANCODE_UP, KMOD_NONE, 1));  // held: the system repeats it
  push(keyDown(SDL_SCANCODE_RETURN));
  push(keyDown(SDL_SCANCODE_ESCAPE));
  const std::vector<std::string> expected = {"a", std::string("\0H", 2), std::string("\0H", 2),
                                             "\r", "\x1b"};
  EXPECT_EQ(takeAll(), expected);
}

TEST_F(SdlDeviceTest, FullScreenKeysAreNotDelivered) {
  push(keyDown(SDL_SCANCODE_LALT));
  push(keyDown(SDL_SCANCODE_RETURN, KMOD_LALT));
  push(keyUp(SDL_SCANCODE_RETURN, KMOD_LALT));
  push(keyUp(SDL_SCANCODE_LALT));
  push(keyDown(SDL_SCANCODE_F11));
  push(keyDown(SDL_SCANCODE_RETURN));
  EXPECT_EQ(takeAll(), std::vector<std::string>{"\r"});
}

TEST_F(SdlDeviceTest, TypeAheadHoldsFifteenKeysAndDropsTheRest) {
  const std::string typed = "abcdefghijklmnopqrst";
  for (char c : typed) push(textInput(std::string(1, c).c_str()));
  std::string taken;
  for (const std::string& key : takeAll()) taken += key;
  EXPECT_EQ(taken, typed.substr(0, 15));
  // Room again once the game has read them.
  push(textInput("z"));
  EXPECT_EQ(device.takeKey(), "z");
}

TEST_F(SdlDeviceTest, ShiftStateFollowsTheKeysAndClearMasksThoseHeld) {
  push(keyDown(SDL_SCANCODE_LSHIFT));
  push(keyDown(SDL_SCANCODE_RALT));
  EXPECT_EQ(device.shiftState(), 2 | 8);
  device.clearShiftState();
  EXPECT_EQ(device.shiftState(), 0);
  push(keyDown(SDL_SCANCODE_LCTRL));
  EXPECT_EQ(device.shiftState(), 4);
  push(keyUp(SDL_SCANCODE_LSHIFT));
  push(keyDown(SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(device.shiftState(), 2 | 4);
  // Leaving the window lets go of everything.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  EXPECT_EQ(device.shiftState(), 0);
}

TEST_F(SdlDeviceTest, ClosingTheWindowEndsTheKeyReadsOnceTheKeysTypedBeforeAreTaken) {
  push(textInput("a"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  // A name typed just before the close is not lost.
  EXPECT_NO_THROW(device.sleepUntil(device.fineMicros() + 1000));
  EXPECT_EQ(device.takeKey(), "a");
  EXPECT_THROW(device.takeKey(), WindowClosed);
  // The program leaves by its exit path, which still reads the clock and sleeps.
  EXPECT_NO_THROW(device.sleepUntil(device.fineMicros() + 1000));
  EXPECT_EQ(device.takeKey(), "");
}

TEST_F(SdlDeviceTest, ClosingTheWindowEndsASleep) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
  EXPECT_THROW(device.sleepUntil(device.fineMicros() + 1000), WindowClosed);
}

TEST_F(SdlDeviceTest, SleepLastsUntilTheDeadline) {
  for (std::int64_t length : {0, 300, 2500, 30000}) {
    const std::int64_t start = device.fineMicros();
    device.sleepUntil(start + length);
    const std::int64_t slept = device.fineMicros() - start;
    EXPECT_GE(slept, length);
    // Only a bound against sleeping on past the deadline, loose enough for a loaded machine.
    EXPECT_LT(slept, length + 1000000) << "asked for " << length;
  }
  // A deadline already passed returns without waiting for one.
  const std::int64_t start = device.fineMicros();
  device.sleepUntil(start - 5000000);
  EXPECT_LT(device.fineMicros() - start, 1000000);
}

TEST_F(SdlDeviceTest, FineClockIsMonotonicFromZeroAndStartsAtTheTimeOfDay) {
  const std::int64_t a = device.fineMicros();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::int64_t b = device.fineMicros();
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 1000000);
  EXPECT_GE(b - a, 2000);

  const std::int64_t day = 86400LL * 1000000;
  ASSERT_GE(device.startOfDayMicros(), 0);
  ASSERT_LT(device.startOfDayMicros(), day);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const std::int64_t nowOfDay =
      (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec) * 1000000;
  std::int64_t apart = (nowOfDay - device.startOfDayMicros() - device.fineMicros()) % day;
  if (apart < 0) apart += day;
  EXPECT_TRUE(apart < 2000000 || apart > day - 2000000) << apart;
}

TEST_F(SdlDeviceTest, WithoutADisplayNoWindowOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always has its desktop (under Wine, the one its desktop process keeps)";
#endif
  if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "a console display may be present";
  ScopedEnvironment noDisplay;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    noDisplay.set(name, nullptr);
  // SDL would fall back on a driver that draws into memory; the game must hear "no screen".
  EXPECT_FALSE(device.openGraphics());
  EXPECT_FALSE(device.graphicsOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // Text, keys and the clock go on without one; the text screen stays on the terminal, with no
  // second try at a window.
  device.textClear();
  device.textPrint(10, "no window");
  EXPECT_EQ(device.takeKey(), "");
  EXPECT_NO_THROW(device.sleepUntil(device.fineMicros() + 1000));
  EXPECT_EQ(device.window(), nullptr);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The text screen read back from the window's pixels.
TextRows textInWindow(SdlDevice& device) {
  SDL_Surface* surface = SDL_GetWindowSurface(device.window());
  if (!surface) return {};
  const auto green = [surface](int x, int y) {
    Uint32 pixel = 0;
    std::memcpy(&pixel,
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                    x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return static_cast<int>(g);
  };
  return readTextCells(inkInWindow(surface->w, surface->h, green).data());
}

TEST_F(SdlDeviceTest, ATextScreenBeforeAnyWindowOpensOneForItself) {
  device.textClear();
  device.textPrint(12, "the default directory MUST contain the following files:");
  device.textPrint(13, "BLOCKS.PIC");
  EXPECT_EQ(device.window(), nullptr) << "the window opens when the program waits with the text";
  device.sleepUntil(device.fineMicros());
  ASSERT_NE(device.window(), nullptr);
  EXPECT_TRUE(device.textInWindow());
  EXPECT_FALSE(device.graphicsOpen());
  EXPECT_EQ(textInWindow(device),
            textRows({{12, "the default directory MUST contain the following files:"},
                      {13, "BLOCKS.PIC"}}));
  // What is printed next shows at the next wait.
  device.textPrint(14, "SCREEN.PIC");
  device.sleepUntil(device.fineMicros());
  EXPECT_EQ(textInWindow(device),
            textRows({{12, "the default directory MUST contain the following files:"},
                      {13, "BLOCKS.PIC"},
                      {14, "SCREEN.PIC"}}));
}

// A player started from a desktop sees no error stream: the reason shows in the window itself.
TEST_F(SdlDeviceTest, TheNoteShowsOnTheWindowsLastRowAndGoesWithTheScreen) {
  device.textClear();
  device.textPrint(14, "Unknown program error code encountered.");
  device.textNote("scores.dat: Permission denied");
  device.sleepUntil(device.fineMicros());
  EXPECT_EQ(textInWindow(device), textRows({{14, "Unknown program error code encountered."},
                                            {25, "scores.dat: Permission denied"}}));
  device.textClear();
  device.textPrint(14, "Thanks for playing MolDrake!");
  device.sleepUntil(device.fineMicros());
  EXPECT_EQ(textInWindow(device), textRows({{14, "Thanks for playing MolDrake!"}}));
}

TEST_F(SdlDeviceTest, ABlankTextScreenOpensNoWindow) {
  device.textClear();
  device.textPrint(3, "   ");
  device.sleepUntil(device.fineMicros());
  EXPECT_EQ(device.window(), nullptr);
}

// With the display-less driver the window and its image exist, so what present() draws can be
// read back.
class SdlWindowTest : public SdlDeviceTest {
 protected:
  void SetUp() override {
    SdlDeviceTest::SetUp();
    ASSERT_TRUE(device.openGraphics()) << SDL_GetError();
    window = device.window();
    ASSERT_NE(window, nullptr);
  }

  // Presents, waiting out the refresh pacing.
  void presentNow(const Frame& frame, const Palette& palette) {
    device.sleepUntil(device.nextPresentMicros());
    ASSERT_TRUE(device.present(frame, palette));
  }

  // The window's pixel as 0xRRGGBB.
  Uint32 pixelAt(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
      ADD_FAILURE() << "no pixel " << x << "," << y;
      return 0xDEAD;
    }
    Uint32 pixel = 0;
    std::memcpy(&pixel,
                static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                    x * surface->format->BytesPerPixel,
                surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return Uint32{r} << 16 | Uint32{g} << 8 | b;
  }

  void windowSize(int& w, int& h) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    w = surface->w;
    h = surface->h;
  }

  SDL_Window* window = nullptr;
};

TEST_F(SdlWindowTest, OpensTheTitledWindowAtFourByThree) {
  EXPECT_STREQ(SDL_GetWindowTitle(window), "MolDrake");
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w * 3, h * 4);
  EXPECT_GE(w, 320);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(device.openGraphics());  // already open: the same window
  EXPECT_EQ(device.window(), window);
}

TEST_F(SdlDeviceTest, TheWindowClosesWithTheDevice) {
  {
    SdlDevice own;
    ASSERT_TRUE(own.openGraphics());
    own.closeGraphics();  // the text mode: in the same window
    EXPECT_NE(own.window(), nullptr);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// Giving up on a missing sound device can take SDL a tenth of a second, and the first frame does
// not wait for it: with the open held back, the window opens, the frame is shown and a tune is
// queued; once the open goes on, the tune is played from its first tone (or by the silent player).
TEST_F(SdlDeviceTest, TheFirstFrameDoesNotWaitForTheSoundDevice) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    ScopedEnvironment sound("SDL_AUDIODRIVER", driver);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto openWent = std::make_shared<std::atomic<bool>>(false);
    SdlDevice own;
    // Bounded, so that an open on the game's own thread makes the case fail rather than hang.
    own.beforeFirstSoundOpen([released, openWent] {
      released.wait_for(std::chrono::seconds(5));
      *openWent = true;
    });
    // Let go on every way out, before the device joins the audio's thread.
    struct Release {
      std::promise<void>* promise;
      void now() {
        if (promise) promise->set_value();
        promise = nullptr;
      }
      ~Release() { now(); }
    } letGo{&release};

    ASSERT_TRUE(own.openGraphics());
    Frame frame{};
    frame.fill(3);
    Palette palette{};
    palette[3] = {63, 0, 0};
    EXPECT_TRUE(own.present(frame, palette));
    EXPECT_FALSE(*openWent) << "the first frame waited for the sound device";
    ASSERT_TRUE(own.queueTone({440.0, 20000}));
    ASSERT_TRUE(own.queueTone({0.0, 20000}));
    own.tonesQueued();
    EXPECT_EQ(own.tonesWaiting(), 2u) << "a tone was taken before the device was there";

    letGo.now();
    waitUntil([&own] { return own.tonesWaiting() == 0; }, 10000);
    EXPECT_TRUE(*openWent);
    EXPECT_EQ(own.tonesWaiting(), 0u) << "the tune queued before the open was never played";
  }
}

TEST_F(SdlWindowTest, ShowsThePaletteColoursWidenedToEightBits) {
  Frame frame{};
  Palette palette{};
  palette[7] = {63, 0, 32};
  palette[200] = {1, 62, 16};
  // Left half colour 7, right half colour 200.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      frame[static_cast<std::size_t>(y * kScreenWidth + x)] = x < 160 ? 7 : 200;
  }
  presentNow(frame, palette);
  int w = 0, h = 0;
  windowSize(w, h);
  EXPECT_EQ(pixelAt(w / 4, h / 2), 0xFF0082u);
  EXPECT_EQ(pixelAt(3 * w / 4, h / 2), 0x04FB41u);
  EXPECT_EQ(pixelAt(0, 0), 0xFF0082u);
  EXPECT_EQ(pixelAt(w - 1, h - 1), 0x04FB41u);

  // A palette change alone recolours the picture.
  palette[7] = {0, 0, 63};
  presentNow(frame, palette);
  EXPECT_EQ(pixelAt(w / 4, h / 2), 0x0000FFu);
}

TEST_F(SdlWindowTest, WideWindowIsLetterboxedLeftAndRight) {
  SDL_SetWindowSize(window, 1280, 720);
  device.takeKey();  // lets the device see the new size
  Frame frame;
  frame.fill(1);
  Palette palette{};
  palette[1] = {63, 63, 63};
  presentNow(frame, palette);
  int w = 0, h = 0;
  windowSize(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 720);
  // 960x720 in the middle, black bars of 160 on either side.
  EXPECT_EQ(pixelAt(159, 360), 0u);
  EXPECT_EQ(pixelAt(161, 360), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(1118, 0), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(1121, 719), 0u);
}

TEST_F(SdlWindowTest, PresentsAtMostOncePerRefresh) {
  Frame frame{};
  Palette palette{};
  const std::int64_t start = device.fineMicros();
  presentNow(frame, palette);
  const std::int64_t shown = device.fineMicros();
  const std::int64_t next = device.nextPresentMicros();
  EXPECT_GT(next, start);
  EXPECT_LE(next, shown + 1000000 / 24);
  const bool again = device.present(frame, palette);
  // A second frame asked for within the same refresh is refused. (Drawing the first can take a
  // whole refresh in a sanitizer build on a busy machine; then there is nothing to see.)
  if (device.fineMicros() < next) {
    EXPECT_FALSE(again);
  }
  // Taken after all (that slow refresh passed), it set a new earliest time of its own.
  device.sleepUntil(again ? device.nextPresentMicros() : next);
  EXPECT_TRUE(device.present(frame, palette));
}

TEST_F(SdlWindowTest, TheTextModeShowsInTheSameWindowGreyOnBlack) {
  Frame frame;
  frame.fill(1);
  Palette palette{};
  palette[1] = {63, 63, 63};
  presentNow(frame, palette);
  device.closeGraphics();
  EXPECT_FALSE(device.graphicsOpen());
  EXPECT_TRUE(device.textInWindow());
  EXPECT_EQ(device.window(), window);
  device.textClear();
  device.textPrint(14, "Thanks for playing MolDrake!");
  device.textPrint(15, "");
  // A frame offered in the text mode does not show.
  EXPECT_TRUE(device.present(frame, palette));
  device.sleepUntil(device.fineMicros());
  EXPECT_EQ(textInWindow(device), textRows({{14, "Thanks for playing MolDrake!"}}));
  int w = 0, h = 0;
  windowSize(w, h);
  std::set<Uint32> colours;
  for (int y = 0; y < h; y += 2) {
    for (int x = 0; x < w; x += 3) colours.insert(pixelAt(x, y));
  }
  EXPECT_TRUE(colours.count(0xAAAAAAu));
  EXPECT_TRUE(colours.count(0u));
  EXPECT_FALSE(colours.count(0xFFFFFFu)) << "the game picture still shows";

  // Resized, the window draws the text screen again at its new size.
  SDL_SetWindowSize(window, 1280, 720);
  device.takeKey();
  EXPECT_EQ(textInWindow(device), textRows({{14, "Thanks for playing MolDrake!"}}));

  // Back to the graphics mode in the same window: black until the next frame.
  ASSERT_TRUE(device.openGraphics());
  EXPECT_EQ(device.window(), window);
  EXPECT_EQ(pixelAt(640, 360), 0u);
  presentNow(frame, palette);
  EXPECT_EQ(pixelAt(640, 360), 0xFFFFFFu);
}

TEST_F(SdlWindowTest, AKeyEndsASleepEarly) {
  const std::int64_t start = device.fineMicros();
  std::thread typist([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_Event key = textInput("k");
    SDL_PushEvent(&key);
  });
  device.sleepUntil(start + 5000000);
  typist.join();
  EXPECT_LT(device.fineMicros() - start, 2000000);
  EXPECT_EQ(device.takeKey(), "k");
}

SDL_Event windowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  return event;
}

TEST_F(SdlWindowTest, AwayTheClockStandsStillAndASleepWaitsForThePlayer) {
  using Clock = std::chrono::steady_clock;
  const std::pair<Uint8, Uint8> leaves[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
      {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
  };
  for (const auto& [away, back] : leaves) {
    SCOPED_TRACE(static_cast<int>(away));
    push(windowEvent(away));
    device.takeKey();
    ASSERT_TRUE(device.playerAway());
    const std::int64_t start = device.fineMicros();
    const auto realStart = Clock::now();
    std::thread player([back = back] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      SDL_Event event = windowEvent(back);
      SDL_PushEvent(&event);
    });
    // Asleep for the whole time away, whatever the deadline, and 50 ms more once back.
    device.sleepUntil(start + 50000);
    player.join();
    const std::int64_t slept = device.fineMicros() - start;
    const auto realSlept =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - realStart).count();
    EXPECT_FALSE(device.playerAway());
    EXPECT_GE(slept, 50000);
    EXPECT_GE(realSlept, 200000);
    EXPECT_LE(slept, realSlept - 200000) << "the clock ran while the player was away";
  }
}

TEST_F(SdlWindowTest, AwayTheTuneIsHeld) {
  // Two tones of 300 ms: the second is taken 300 ms after the first, unless the tune is held.
  ToneQueue& tones = device.tones();
  ASSERT_TRUE(tones.tryPush({440.0, 300000}));
  ASSERT_TRUE(tones.tryPush({220.0, 300000}));
  device.tonesQueued();
  const auto until = [](auto condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  };
  ASSERT_TRUE(until([&] { return tones.size() == 1; })) << "the first tone was never taken";
  push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  device.takeKey();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(tones.size(), 1u) << "the tune went on while the player was away";
  push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  device.takeKey();
  EXPECT_TRUE(until([&] { return tones.empty(); })) << "the tune did not go on";
}

TEST_F(SdlWindowTest, AClosedWindowLeavesNoPause) {
  push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  device.takeKey();
  ASSERT_TRUE(device.playerAway());
  device.closeGraphics();
  EXPECT_FALSE(device.playerAway());
  const std::int64_t start = device.fineMicros();
  device.sleepUntil(start + 2000);
  EXPECT_GE(device.fineMicros() - start, 2000);
}

// A replay shown in the window (as moldrake --replay runs it): the viewer's keys never reach the
// game, which has the tape's, and Esc alone leaves.
TEST_F(SdlDeviceTest, AReplayInTheWindowLeavesOnEscAndOnlyOnEsc) {
  tapes::Tape recorded;
  const int readings = 6;
  for (int i = 0; i < readings; ++i) recorded.tokens.push_back({tapes::Answer::ClockAfter, 20000});
  recorded.end = tapes::TapeEnd{tapes::TapeEnd::How::Stopped, 0, recorded.tokens.size()};
  struct Case {
    const char* what;
    std::vector<SDL_Event> typed;
    bool leaves;
  };
  const Case cases[] = {
      {.what = "letters, Enter, Space and arrows",
       .typed = {textInput("a"), keyDown(SDL_SCANCODE_RETURN), textInput(" "),
                 keyDown(SDL_SCANCODE_UP), keyDown(SDL_SCANCODE_F1),
                 keyDown(SDL_SCANCODE_BACKSPACE)},
       .leaves = false},
      {.what = "Esc", .typed = {keyDown(SDL_SCANCODE_ESCAPE)}, .leaves = true},
      {.what = "Esc after other keys",
       .typed = {textInput("q"), keyDown(SDL_SCANCODE_ESCAPE)},
       .leaves = true},
      {.what = "nothing", .typed = {}, .leaves = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapes::ReplayDevice replay(recorded, device, {.paced = true});
    for (const SDL_Event& event : c.typed) push(event);
    std::vector<std::int64_t> seen;
    try {
      for (int i = 0; i < readings; ++i) seen.push_back(replay.fineMicros());
      EXPECT_THROW(replay.fineMicros(), ReplayFinished);
      EXPECT_FALSE(c.leaves) << "played on to the end";
    } catch (const ReplayLeft&) {
      EXPECT_TRUE(c.leaves) << "left at reading " << seen.size() + 1;
    }
    if (!c.leaves) {
      EXPECT_EQ(seen, (std::vector<std::int64_t>{20000, 40000, 60000, 80000, 100000, 120000}));
    }
    EXPECT_EQ(takeAll(), std::vector<std::string>{}) << "the replay took the viewer's keys";
  }
}

}  // namespace
