/*
 * Provides the window, keyboard, clock and text output through SDL. A frame goes from palette
 * indices to pixels_, then to frameTexture_, then enlarged by a whole number into scaledTexture_,
 * and last stretched into the window; scaledStale_ marks the enlarged copy as out of date. Events
 * pass through handleEvent, which feeds keys_ and modifiers_ and notes a close request. takeKey
 * and sleepUntil turn that request into a WindowClosed exception. Repaints reuse the textures, so
 * they need no new frame from the game.
 */
#include "platform/sdl/sdl_device.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

#include "platform/control_flow.h"
#include "platform/sdl/pc_keys.h"
#include "platform/sdl/screen_layout.h"

namespace {

// The window's size at start: 320x200 at 4:3, three times over, or less on a small desktop.
constexpr int kDefaultFactor = 3;
// The longest single wait, so that no clock or timeout arithmetic can overflow.
constexpr std::int64_t kLongestWaitMicros = 3600LL * 1000000;

// Local time since midnight in microseconds: 01:02:03.5 gives 3723 seconds and so 3723500000. The
// fraction comes from the epoch count because tm holds whole seconds only.
std::int64_t timeOfDayMicros() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  const std::int64_t daySeconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return daySeconds * 1000000 + sinceEpoch.count() % 1000000;
}

}  // namespace

SdlDevice::SdlDevice()
    : pixels_(kScreenPixels, 0), terminal_(std::cout, isatty(STDOUT_FILENO) != 0) {
  // At least 1, because fineMicros divides by it.
  counterHz_ = std::max<std::uint64_t>(SDL_GetPerformanceFrequency(), 1);
  counterStart_ = SDL_GetPerformanceCounter();
  // Read right after the counter, so it is the time of day that belongs to zero on the fineMicros
  // clock.
  startOfDayMicros_ = timeOfDayMicros();
}

SdlDevice::~SdlDevice() {
  closeGraphics();
  SDL_Quit();
}

bool SdlDevice::openGraphics() {
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;

  int factor = kDefaultFactor;
  SDL_Rect desktop;
  // With 1000x700 usable, factor 3 needs 960x720 and is too tall, so the window opens at factor 2,
  // 640x480.
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
    while (factor > 1 && (factor * 320 > desktop.w || factor * 240 > desktop.h)) --factor;
  }
  // Hidden until the renderer stands, so the window is mapped once and black from the start.
  window_ = SDL_CreateWindow("MolDrake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             factor * 320, factor * 240, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_ || !createTextures()) {
    // closeGraphics checks the renderer and each texture for null, so it can undo a half-finished
    // start.
    closeGraphics();
    return false;
  }
  SDL_DisplayMode mode;
  pacer_.setRefreshRate(SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0
                            ? mode.refresh_rate
                            : 0);
  SDL_ShowWindow(window_);
  redraw();
  return true;
}

void SdlDevice::closeGraphics() {
  if (!window_) return;
  // Textures belong to the renderer and the renderer to the window, so they are destroyed in that
  // order.
  destroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The keyboard belonged to the window.
  modifiers_.releaseAll();
  // A close request left standing would throw at the next takeKey or sleepUntil, after its window
  // had gone.
  closeRequested_ = false;
}

bool SdlDevice::createTextures() {
  SDL_RendererInfo info;
  maxFactor_ = 64;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    // The tighter side decides: a limit of 16384x16384 allows 51 across and 81 down, so 51.
    maxFactor_ = std::clamp(
        std::min(info.max_texture_width / kScreenWidth, info.max_texture_height / kScreenHeight), 1,
        maxFactor_);
  }
  frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    kScreenWidth, kScreenHeight);
  if (!frameTexture_) return false;
  SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
  // Uploads the last pixels, so textures rebuilt after a device reset show the current picture;
  // before the first frame they are black.
  SDL_UpdateTexture(frameTexture_, nullptr, pixels_.data(), kScreenWidth * 4);
  // No layout has factor 0, so the next redraw creates the enlarged texture.
  scaledFactor_ = 0;
  scaledStale_ = true;
  return true;
}

void SdlDevice::destroyTextures() {
  if (scaledTexture_) SDL_DestroyTexture(scaledTexture_);
  if (frameTexture_) SDL_DestroyTexture(frameTexture_);
  scaledTexture_ = nullptr;
  frameTexture_ = nullptr;
  scaledFactor_ = 0;
}

void SdlDevice::redraw() {
  if (!renderer_ || !frameTexture_) return;
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const ScreenLayout layout = layoutForWindow(outputWidth, outputHeight, maxFactor_);
  if (layout.width <= 0 || layout.height <= 0) return;

  // Resizing within one factor only changes the final stretch, so the texture is kept.
  if (layout.factor != scaledFactor_) {
    if (scaledTexture_) SDL_DestroyTexture(scaledTexture_);
    scaledTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       layout.scaledWidth, layout.scaledHeight);
    if (scaledTexture_) {
      SDL_SetTextureBlendMode(scaledTexture_, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
    }
    // Stored even if creation failed, so redraw does not try again on every call at this factor.
    scaledFactor_ = layout.factor;
    scaledStale_ = true;
  }
  if (scaledTexture_ && scaledStale_) {
    SDL_SetRenderTarget(renderer_, scaledTexture_);
    SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    scaledStale_ = false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
  // Without a texture to draw into, the frame goes straight to the window, enlarged unsmoothed.
  SDL_RenderCopy(renderer_, scaledTexture_ ? scaledTexture_ : frameTexture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

// False means the pacer was not ready and the frame was not taken, so the caller may offer it
// again. Without a renderer the answer is true, as there is nothing to wait for.
bool SdlDevice::present(const Frame& frame, const Palette& palette) {
  if (!renderer_) return true;
  const std::int64_t now = fineMicros();
  if (!pacer_.ready(now)) return false;
  std::array<std::uint32_t, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Each channel is cut to 6 bits, 0 to 63, before widening. Converting the 256 colours first
    // leaves one table lookup per pixel.
    const Rgb6 c = palette[i];
    colours[i] = (std::uint32_t{widenLevel(c.r & 63)} << 16) |
                 (std::uint32_t{widenLevel(c.g & 63)} << 8) | widenLevel(c.b & 63);
  }
  for (int i = 0; i < kScreenPixels; ++i) pixels_[i] = colours[frame[i]];
  SDL_UpdateTexture(frameTexture_, nullptr, pixels_.data(), kScreenWidth * 4);
  scaledStale_ = true;
  redraw();
  // Gets the time read before drawing, not the time after it.
  pacer_.presented(now);
  return true;
}

void SdlDevice::toggleFullScreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// Returns whether the event should end a sleep: a typed key, a modifier change or a close request.
// Repaints and display changes give false, so sleepUntil goes on waiting.
bool SdlDevice::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Key releases while another window has the keyboard never reach us.
          return modifiers_.releaseAll();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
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
    case SDL_RENDER_TARGETS_RESET:
      // The enlarged copy's contents are lost, but it can be drawn again from frameTexture_.
      scaledStale_ = true;
      redraw();
      return false;
    case SDL_RENDER_DEVICE_RESET:
      if (renderer_) {
        // After a device reset the textures themselves are unusable, so both are dropped and
        // rebuilt.
        destroyTextures();
        createTextures();
        redraw();
      }
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
      const bool modifiersChanged = modifiers_.onEvent(event);
      const KeyTranslation translation = translateKeyEvent(event);
      if (translation.toggleFullScreen) toggleFullScreen();
      bool typed = false;
      for (const std::string& key : translation.keys) typed |= keys_.push(key);
      return modifiersChanged || typed;
    }
    default:
      return false;
  }
}

bool SdlDevice::pumpEvents() {
  // The event subsystem comes up with video, so before openGraphics there may be nothing to poll.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  bool input = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) input |= handleEvent(event);
  return input;
}

void SdlDevice::throwIfClosed() {
  if (!closeRequested_) return;
  // Cleared before the throw, so one request is reported once and a caller that catches it can go
  // on using the device.
  closeRequested_ = false;
  throw WindowClosed{};
}

std::string SdlDevice::takeKey() {
  pumpEvents();
  // A close request wins over keys still waiting in the buffer.
  throwIfClosed();
  return keys_.take();
}

// Does not throw on a close request; the request stays set for the next takeKey or sleepUntil.
int SdlDevice::shiftState() {
  pumpEvents();
  return modifiers_.shiftState();
}

void SdlDevice::clearShiftState() {
  pumpEvents();
  modifiers_.clear();
}

std::int64_t SdlDevice::fineMicros() {
  // Whole seconds and the remainder are converted apart, as ticks * 1000000 would overflow after
  // about five hours at 1 GHz. At 1000 ticks a second, 2500 ticks give 2000000 + 500000
  // microseconds.
  const std::uint64_t ticks = SDL_GetPerformanceCounter() - counterStart_;
  return static_cast<std::int64_t>(ticks / counterHz_ * 1000000 +
                                   ticks % counterHz_ * 1000000 / counterHz_);
}

// Returns at the deadline or as soon as input arrives, even input already waiting at the call, so
// a caller that needs the full time must check the clock.
void SdlDevice::sleepUntil(std::int64_t fineDeadline) {
  bool input = pumpEvents();
  throwIfClosed();
  while (!input) {
    // Reaching the cap does not end the sleep; the loop measures what remains and waits again.
    const std::int64_t remaining = std::min(fineDeadline - fineMicros(), kLongestWaitMicros);
    if (remaining <= 0) return;
    if (window_ && remaining >= 1000) {
      // Asleep in the window system until an event comes or the whole milliseconds have passed;
      // what is left below a millisecond is slept off by the clock on the next round.
      SDL_Event event;
      // With 2700 microseconds left this waits up to 2 ms, and a later round sleeps the remaining
      // 700 or so.
      if (SDL_WaitEventTimeout(&event, static_cast<int>(remaining / 1000)) == 1) {
        input = handleEvent(event);
        input |= pumpEvents();
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(remaining));
      input = pumpEvents();
    }
    // Checked every round, so closing the window ends even a long sleep.
    throwIfClosed();
  }
}

// Text goes to the terminal on standard output, so it works without a window.
void SdlDevice::textClear() {
  terminal_.clear();
}

void SdlDevice::textPrint(int row, std::string_view text) {
  terminal_.print(row, text);
}

void SdlDevice::errorLine(std::string_view line) {
  std::cerr << line << std::endl;
}
