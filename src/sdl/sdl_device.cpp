#include "sdl/sdl_device.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "files/scoped_environment.h"
#include "machine/control_flow.h"
#include "sdl/library_messages.h"
#include "sdl/pc_keys.h"
#include "sdl/subsystem_lock.h"
#include "sdl/window_icon.h"
#include "sdl/window_manager_state.h"

namespace {

constexpr const char* kApplicationId = "io.github.moldrake.MolDrake";

// The longest single wait, so that no clock or timeout arithmetic can overflow.
constexpr std::int64_t kLongestWaitMicros = 3600LL * 1000000;

std::int64_t timeOfDayMicros() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000000);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  const std::int64_t daySeconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return daySeconds * 1000000 + sinceEpoch.count() % 1000000;
}

// SDL falls back on drivers that draw into memory when there is no display; the game would then
// run unseen. They count only when asked for by name (SDL_VIDEODRIVER), as the tests do.
bool showsOnScreen(const char* driver) {
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  return requested != nullptr && SDL_strcasestr(requested, driver) != nullptr;
}

// Without a session bus to connect to, the window system's start would launch a bus daemon of its
// own (through dbus-launch, a few milliseconds and a process left behind). The game uses none of
// what the bus offers, so it asks for none there.
// SDL starts an off-screen driver when no display answers and then says no more; each of the
// drivers that would show a window is asked again, for what SDL says of it.
std::string whyNoDisplay(const std::string& firstError) {
  std::string reasons;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || !showsOnScreen(driver)) continue;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (SDL_strcasecmp(driver, "wayland") == 0 && (runtime == nullptr || *runtime == '\0')) {
      // Asked again, the Wayland library would print its own complaint about this once more.
      reasons += std::string(reasons.empty() ? "" : ", ") +
                 "wayland not available (XDG_RUNTIME_DIR is not set)";
      continue;
    }
    SDL_ClearError();
    if (SDL_VideoInit(driver) == 0) {
      SDL_VideoQuit();
      continue;
    }
    std::string reason = SDL_GetError();
    if (reason.empty()) reason = std::string(driver) + " not available";
    if (SDL_strcasecmp(driver, "x11") == 0) {
      const char* display = std::getenv("DISPLAY");
      reason += display == nullptr || *display == '\0'
                    ? " (DISPLAY is not set)"
                    : " (no X display could be opened at DISPLAY=" + std::string(display) + ")";
    }
    reasons += (reasons.empty() ? "" : ", ") + reason;
  }
  if (!reasons.empty()) return "SDL: " + reasons;
  return firstError.empty() ? "SDL found no display" : "SDL: " + firstError;
}

#if defined(_WIN32)
// Windows has no hangup, and no session bus to avoid.
void treatHangUpAsTerminate() {}
void restoreHangUp() {}
void avoidLaunchingABus() {}
#else
// A hangup of the terminal asks the program to stop as SIGTERM does; SDL's handler of that makes
// it a close request. raise is safe in a signal handler.
void hangUpAsTerminate(int) {
  std::raise(SIGTERM);
}

void treatHangUpAsTerminate() {
  struct sigaction current {};
  // A hangup that is ignored (nohup) stays ignored, as SDL leaves a handler it finds alone.
  if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = hangUpAsTerminate;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
}

void restoreHangUp() {
  struct sigaction current {};
  if (sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == hangUpAsTerminate) {
    std::signal(SIGHUP, SIG_DFL);
  }
}

void avoidLaunchingABus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    if (access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}
#endif

}  // namespace

SdlDevice::SdlDevice(PosixFiles files)
    : PosixFileDevice(std::move(files)), terminal_(std::cout, isatty(STDOUT_FILENO) != 0) {
  // For the whole run, so that SIGINT, SIGTERM and SIGHUP become a close request (SDL's own
  // handlers), on the text screens as well as in the window. SDL looks for the session bus
  // already here.
  avoidLaunchingABus();
  {
    const std::lock_guard subsystems(sdlSubsystemLock());
    eventsStarted_ = SDL_Init(SDL_INIT_EVENTS) == 0;
  }
  treatHangUpAsTerminate();
  // While another process keeps the score file locked, the window goes on drawing, and a close
  // (or a signal, which SDL makes one) ends the wait at once.
  PosixFiles::LockWait wait;
  wait.stopWaiting = [this] {
    pumpEvents();
    return closeRequested_;
  };
  files_.setLockWait(std::move(wait));
  counterHz_ = std::max<std::uint64_t>(SDL_GetPerformanceFrequency(), 1);
  counterStart_ = SDL_GetPerformanceCounter();
  startOfDayMicros_ = timeOfDayMicros();
}

SdlDevice::~SdlDevice() {
  destroyWindow();
  terminal_.finish();
  audio_.reset();  // joins the audio's thread, so without the subsystem lock
  const std::lock_guard subsystems(sdlSubsystemLock());
  SDL_Quit();
  restoreHangUp();
}

bool SdlDevice::openGraphics() {
  if (window_ && !textInWindow_) return true;
  // The graphics mode starts black, in a new window or in the one that showed the text screen.
  frame_.fill(0);
  textInWindow_ = false;
  if (window_) {
    redraw();
  } else if (!openWindow()) {
    windowRefused_ = true;
    return false;
  }
  controllers_.open();
  tones();
  return true;
}

bool SdlDevice::openWindow() {
  // Until the window stands: the audio's thread may be opening or closing the sound meanwhile.
  std::unique_lock subsystems(sdlSubsystemLock());
  // Drawn in software straight into the window system's shared image: a 320x200 picture needs
  // no graphics driver, and none is loaded (a GL driver alone takes many megabytes and tens of
  // milliseconds to start).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  {
    // The window system's keyboard tables for a UTF-8 locale take most of the window's start-up
    // (well over 5 ms); the game types only ASCII, which the C locale's small tables cover.
    ScopedEnvironment asciiKeyboard("LC_ALL", "C");
    // The window's class names the application, as the desktop entry does, so that a dock
    // matches the two (unless the player asked for another).
    for (const char* wmClass : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
      if (std::getenv(wmClass) == nullptr) asciiKeyboard.set(wmClass, kApplicationId);
    }
    silenceDisplayLibrary();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const std::string error = SDL_GetError();
      graphicsError_ = whyNoDisplay(error);
      return false;
    }
  }
  if (!showsOnScreen(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    graphicsError_ = whyNoDisplay("");
    return false;
  }

  windowFile_ = findWindowSettingsFile();
  windowOnDisk_ = readWindowSettings(windowFile_);
  SDL_Rect desktop{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &desktop);
  const WindowSettings start = startingWindow(windowOnDisk_, desktop.w, desktop.h);
  // Hidden until its image stands, so the window is mapped once and black from the start.
  window_ = SDL_CreateWindow("MolDrake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             start.width, start.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    graphicsError_ = std::string("SDL: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (!SDL_GetWindowSurface(window_)) {
    graphicsError_ = std::string("SDL: ") + SDL_GetError();
    subsystems.unlock();
    destroyWindow();
    return false;
  }
  subsystems.unlock();
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  restoredSize_ = RestoredSize();
  restoredSize_.observe(true, start.width, start.height);
  followWindowManagerMessages();
  setWindowIcon(window_);
  SDL_DisplayMode mode;
  pacer_.setRefreshRate(SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0
                            ? mode.refresh_rate
                            : 0);
  SDL_ShowWindow(window_);
  // Maximised only once shown, from its plain size, which it goes back to. (Made maximised while
  // hidden, the window is at times never reported mapped, and SDL's show waits for that forever.)
  if (start.maximised) SDL_MaximizeWindow(window_);
  if (fullScreenAtStart_.value_or(start.fullScreen)) fullScreen_.enter(window_);
  redraw();
  // A missing or broken file is put right at once.
  if (!windowOnDisk_) rememberWindow();
  return true;
}

void SdlDevice::followWindowManager() {
  fullScreen_.follow(window_);
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  restoredSize_.observe(!fullScreen_.active() && !windowMaximised(window_), width, height);
}

void SdlDevice::rememberWindow() {
  followWindowManager();
  WindowSettings now;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  now.maximised = windowMaximised(window_);
  now.fullScreen = fullScreen_.active();
  restoredSize_.restoredFor(!now.fullScreen && !now.maximised, width, height, now.width,
                            now.height);
  if (windowOnDisk_ == now) return;
  if (writeWindowSettings(windowFile_, now)) windowOnDisk_ = now;
}

void SdlDevice::closeGraphics() {
  // The text mode is shown in the same window, as the PC showed it on the same monitor; the
  // window closes with the device.
  if (!window_ || textInWindow_) return;
  rememberWindow();
  textInWindow_ = true;
  textChanged_ = true;
  // A text screen runs for its time whether or not the player is there.
  followPresence();
}

void SdlDevice::destroyWindow() {
  if (!window_) return;
  rememberWindow();
  controllers_.close();
  fullScreen_.forget();
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  scaler_.reset();
  {
    const std::lock_guard subsystems(sdlSubsystemLock());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The keyboard belonged to the window.
  modifiers_.releaseAll();
  presence_.reset();
  followPresence();
  closeRequested_ = false;
  textInWindow_ = false;
}

void SdlDevice::showTextScreen() {
  // A text screen before any window (missing files) opens one for itself, once.
  if (!window_ && !windowRefused_ && !textScreen_.blank()) {
    textInWindow_ = true;
    if (!openWindow()) {
      windowRefused_ = true;
      textInWindow_ = false;
    }
  }
  if (!window_) {
    terminal_.show();
  } else if (textInWindow_ && textChanged_) {
    redraw();
  }
}

void SdlDevice::redraw() {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after every resize
  if (!surface) return;
  const int sourceWidth = textInWindow_ ? TextScreen::kWidth : kScreenWidth;
  const int sourceHeight = textInWindow_ ? TextScreen::kHeight : kScreenHeight;
  const ScreenLayout layout = layoutForWindow(surface->w, surface->h, sourceWidth, sourceHeight);
  if (layout.width <= 0 || layout.height <= 0) return;
  if (!scaler_ || !(scaler_->layout() == layout) || scaler_->sourceWidth() != sourceWidth) {
    scaler_.emplace(layout, sourceWidth, sourceHeight);
  }

  // Any 32-bit format with a byte per channel is drawn into directly; others through a copy.
  const bool direct =
      surface->format->BytesPerPixel == 4 && surface->format->format != SDL_PIXELFORMAT_ARGB2101010;
  SDL_Surface* target = surface;
  if (!direct) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
      if (!staging_) return;
    }
    target = staging_;
  }

  const Palette& palette = textInWindow_ ? TextScreen::palette() : palette_;
  std::array<std::uint32_t, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb6 c = palette[i];
    colours[i] = SDL_MapRGB(target->format, widenLevel(c.r & 63), widenLevel(c.g & 63),
                            widenLevel(c.b & 63));
  }
  // The bars beside the picture.
  const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
  const SDL_Rect bars[] = {
      {0, 0, surface->w, layout.y},
      {0, layout.y + layout.height, surface->w, surface->h - layout.y - layout.height},
      {0, layout.y, layout.x, layout.height},
      {layout.x + layout.width, layout.y, surface->w - layout.x - layout.width, layout.height}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, black);
  }
  if (SDL_LockSurface(target) != 0) return;
  scaler_->draw(textInWindow_ ? textScreen_.pixels() : frame_.data(), colours,
                static_cast<std::uint32_t*>(target->pixels), target->pitch);
  if (textInWindow_) textChanged_ = false;
  SDL_UnlockSurface(target);
  if (!direct) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(window_);
}

bool SdlDevice::present(const Frame& frame, const Palette& palette) {
  if (!window_ || textInWindow_) return true;
  const std::int64_t now = fineMicros();
  if (!pacer_.ready(now)) return false;
  frame_ = frame;
  palette_ = palette;
  redraw();
  pacer_.presented(now);
  return true;
}

bool SdlDevice::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      return true;
    case SDL_WINDOWEVENT:
      if (window_ && presence_.onWindowEvent(event.window.event)) followPresence();
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Key releases while another window has the keyboard never reach us.
          controllers_.releaseAll();
          return modifiers_.releaseAll();
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          if (window_) followWindowManager();
          redraw();
          return false;
        case SDL_WINDOWEVENT_EXPOSED:
          redraw();
          return false;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
          SDL_DisplayMode mode;
          if (SDL_GetCurrentDisplayMode(event.window.data1, &mode) == 0) {
            pacer_.setRefreshRate(mode.refresh_rate);
          }
          return false;
        }
        default:
          return false;
      }
    case SDL_SYSWMEVENT:
      if (window_ && isWindowManagerStateChange(event.syswm.msg)) followWindowManager();
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
      const bool modifiersChanged = modifiers_.onEvent(event);
      const KeyTranslation translation = translateKeyEvent(event);
      if (translation.toggleFullScreen && window_) fullScreen_.toggle(window_);
      bool typed = false;
      for (const std::string& key : translation.keys) typed |= keys_.push(key);
      return modifiersChanged || typed;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYHATMOTION:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      return controllers_.onEvent(event, fineMicros(), keys_, modifiers_);
    default:
      return false;
  }
}

bool SdlDevice::pumpEvents() {
  if (!eventsStarted_) return false;
  bool input = false;
  controllers_.update();
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) input |= handleEvent(event);
  return controllers_.repeat(fineMicros(), keys_) || input;
}

void SdlDevice::throwIfClosed() {
  // Keys typed before the window was closed are delivered first.
  if (!closeRequested_ || keys_.size() != 0) return;
  closeRequested_ = false;
  throw WindowClosed{};
}

std::string SdlDevice::takeKey() {
  pumpEvents();
  throwIfClosed();
  return keys_.take();
}

int SdlDevice::shiftState() {
  pumpEvents();
  return modifiers_.shiftState();
}

void SdlDevice::clearShiftState() {
  pumpEvents();
  modifiers_.clear();
}

std::int64_t SdlDevice::runningMicros() const {
  const std::uint64_t ticks = SDL_GetPerformanceCounter() - counterStart_;
  return static_cast<std::int64_t>(ticks / counterHz_ * 1000000 +
                                   ticks % counterHz_ * 1000000 / counterHz_);
}

std::int64_t SdlDevice::fineMicros() {
  return *peekFineMicros();
}

std::optional<std::int64_t> SdlDevice::peekFineMicros() const {
  return clock_.read(runningMicros());
}

bool SdlDevice::pausedByAbsence() const {
  return presence_.away() && !textInWindow_;
}

void SdlDevice::followPresence() {
  const bool away = pausedByAbsence();
  if (away) {
    clock_.pause(runningMicros());
  } else {
    clock_.resume(runningMicros());
  }
  if (audio_) audio_->hold(away);
}

void SdlDevice::sleepUntil(std::int64_t fineDeadline) {
  // The text screen is put up when the program waits with it: a closing text the program does not
  // wait on is written to the terminal only once, as it ends.
  showTextScreen();
  bool input = pumpEvents();
  throwIfClosed();
  while (!input) {
    if (clock_.paused()) {
      // Away, nothing the game waits for can come but an event: asleep until one does (the
      // controllers are still read now and then, for one plugged in or out).
      const std::int64_t wait = std::min(controllers_.longestWaitMicros(), kLongestWaitMicros);
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(wait / 1000, 1))) ==
          1) {
        input = handleEvent(event);
      }
      input |= pumpEvents();
      throwIfClosed();
      continue;
    }
    const std::int64_t now = fineMicros();
    std::int64_t remaining = std::min(fineDeadline - now, kLongestWaitMicros);
    if (remaining <= 0) return;
    // The controllers are read between waits; a held arrow types its repeat on time.
    remaining = std::min(remaining, controllers_.longestWaitMicros());
    if (const auto repeat = controllers_.nextRepeatMicros()) {
      remaining = std::clamp<std::int64_t>(*repeat - now, 0, remaining);
    }
    if (window_ && remaining >= 1000) {
      // Asleep in the window system until an event comes or the whole milliseconds have passed;
      // what is left below a millisecond is slept off by the clock on the next round.
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(remaining / 1000)) == 1) {
        input = handleEvent(event);
      }
      input |= pumpEvents();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(remaining));
      input = pumpEvents();
    }
    throwIfClosed();
  }
}

ToneQueue& SdlDevice::tones() {
  if (!audio_) {
    SdlAudio::FirstOpen firstOpen;
    firstOpen.before = beforeFirstSoundOpen_;
    // Said from the audio's own thread, as it opens beside the first frames: in one write, so
    // that it is not cut by a line of the game's thread.
    firstOpen.noDevice = [](const std::string& whyNot) {
      std::cerr << "moldrake: playing without sound: " + whyNot + "\n" << std::flush;
    };
    audio_ = std::make_unique<SdlAudio>(SdlAudio::kCloseAfter, std::move(firstOpen));
    audio_->hold(pausedByAbsence());
  }
  return audio_->queue();
}

void SdlDevice::tonesQueued() {
  if (audio_) audio_->queued();
}

void SdlDevice::textClear() {
  terminal_.clear();
  textScreen_.clear();
  textChanged_ = true;
}

void SdlDevice::textPrint(int row, std::string_view text) {
  terminal_.print(row, text);
  textScreen_.print(row, text);
  textChanged_ = true;
}

void SdlDevice::textNote(std::string_view note) {
  // The window only: on a terminal the error line that ends the screen says the same.
  textScreen_.note(note);
  textChanged_ = true;
}

void SdlDevice::errorLine(std::string_view line) {
  // The fatal screens end with this line: below the text they showed, outside the alternate
  // screen.
  terminal_.finish();
  std::cerr << line << std::endl;
}
