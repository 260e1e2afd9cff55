#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/posix_files.h"
#include "machine/device.h"
#include "machine/key_buffer.h"
#include "sdl/frame_scaler.h"
#include "sdl/full_screen.h"
#include "sdl/game_controller.h"
#include "sdl/modifier_keys.h"
#include "sdl/pausable_clock.h"
#include "sdl/present_pacer.h"
#include "sdl/restored_size.h"
#include "sdl/sdl_audio.h"
#include "sdl/text_screen.h"
#include "sdl/text_terminal.h"
#include "sdl/window_presence.h"
#include "sdl/window_settings_file.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

// The game's machine on a desktop: a resizable window showing the 320x200 screen at 4:3, the
// keyboard as the PC delivered it, the performance counter as the fine clock. The text screen is
// drawn in the window when there is one or one can be opened, and goes to the terminal the game
// was started from as well, so the text screens work without a display.
class SdlDevice : public PosixFileDevice {
 public:
  explicit SdlDevice(PosixFiles files = PosixFiles());
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  bool openGraphics() override;
  std::string graphicsError() const override { return graphicsError_; }
  void closeGraphics() override;
  bool present(const Frame& frame, const Palette& palette) override;
  std::int64_t nextPresentMicros() const override { return pacer_.nextMicros(); }

  std::string takeKey() override;
  int shiftState() override;
  void clearShiftState() override;

  std::int64_t fineMicros() override;
  std::int64_t startOfDayMicros() const override { return startOfDayMicros_; }
  void sleepUntil(std::int64_t fineDeadline) override;
  std::optional<std::int64_t> peekFineMicros() const override;

  bool queueTone(const Tone& tone) override { return tones().tryPush(tone); }
  std::size_t tonesWaiting() override { return tones().size(); }
  // The voice's queue, opening the sound device at the first call.
  ToneQueue& tones();
  void tonesQueued() override;

  void textClear() override;
  void textPrint(int row, std::string_view text) override;
  void errorLine(std::string_view line) override;
  void textNote(std::string_view note) override;

  // Follows one window event; true when it typed a key or changed the modifiers held.
  bool handleEvent(const SDL_Event& event);
  bool graphicsOpen() const { return window_ != nullptr && !textInWindow_; }
  // Whether the window shows the text screen (after closeGraphics, or opened for a text screen).
  bool textInWindow() const { return window_ != nullptr && textInWindow_; }
  bool fullScreen() const { return fullScreen_.active(); }
  // The player has minimised the window or given another one the keyboard: the clock stands
  // still and the tune is held until they are back.
  bool playerAway() const { return clock_.paused(); }
  // Opens the next window full screen or not, whatever the window file remembers.
  void startFullScreen(bool full) { fullScreenAtStart_ = full; }
  SDL_Window* window() const { return window_; }
  // For tests: called on the audio's thread before its first open, to hold the open back.
  void beforeFirstSoundOpen(std::function<void()> hook) { beforeFirstSoundOpen_ = std::move(hook); }

 private:
  bool openWindow();
  void destroyWindow();
  void showTextScreen();
  void redraw();
  void rememberWindow();
  void followWindowManager();
  bool pumpEvents();
  void throwIfClosed();
  std::int64_t runningMicros() const;
  // The clock and the sound stand still while the player is away from the game's picture.
  bool pausedByAbsence() const;
  void followPresence();

  std::uint64_t counterStart_ = 0;
  std::uint64_t counterHz_ = 1;
  std::int64_t startOfDayMicros_ = 0;
  PausableClock clock_;
  WindowPresence presence_;

  SDL_Window* window_ = nullptr;
  std::string graphicsError_;
  // The last frame offered, kept to draw the window again after a resize or an exposure.
  Frame frame_{};
  Palette palette_{};
  std::optional<FrameScaler> scaler_;
  SDL_Surface* staging_ = nullptr;  // for a window whose pixels are not 32 bits
  FullScreen fullScreen_;
  RestoredSize restoredSize_;
  std::optional<bool> fullScreenAtStart_;
  // The window's size and full screen, kept for the next start; what the file holds now.
  std::filesystem::path windowFile_;
  std::optional<WindowSettings> windowOnDisk_;
  PresentPacer pacer_;

  KeyBuffer keys_;
  ModifierKeys modifiers_;
  GameControllers controllers_;
  bool closeRequested_ = false;
  // SDL's event queue, kept for the device's whole life (asking SDL would read its count of
  // users, which the audio's thread changes).
  bool eventsStarted_ = false;

  TextTerminal terminal_;
  TextScreen textScreen_;
  bool textInWindow_ = false;
  bool textChanged_ = false;    // since the window last showed the text screen
  bool windowRefused_ = false;  // no window could be opened: the text screen stays on the terminal
  // Made once the window is up (or by the first tune); it opens the sound on its own thread,
  // since finding no sound device can take SDL a tenth of a second. Ended before SDL shuts down.
  std::unique_ptr<SdlAudio> audio_;
  std::function<void()> beforeFirstSoundOpen_;
  // The data files and scores.dat, where the program was told to keep them.
};
