#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/key_buffer.h"
#include "sdl/gamepad_keys.h"
#include "sdl/modifier_keys.h"

struct _SDL_GameController;
struct _SDL_Joystick;
union SDL_Event;

// The game controllers plugged in while the window is open, through SDL's controller mapping (so
// any pad SDL knows has the same south, west, east, Start and Back), opened and closed as they
// come and go; a joystick without a mapping is read with a default one (JoystickKeys). What they
// press enters the keyboard's own type-ahead buffer and modifier keys.
class GameControllers {
 public:
  GameControllers() = default;
  ~GameControllers() { close(); }
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  // Starts listening for controllers (those already plugged in arrive as events); false when the
  // system offers none.
  bool open();
  void close();

  // Follows one event at fine-clock time `now`; true when it typed a key or changed the fast drop.
  bool onEvent(const SDL_Event& event, std::int64_t now, KeyBuffer& keys, ModifierKeys& modifiers);
  // Types the repeats of a held arrow due by `now`; true when any was typed.
  bool repeat(std::int64_t now, KeyBuffer& keys);
  std::optional<std::int64_t> nextRepeatMicros() const { return pads_.nextRepeatMicros(); }
  // Every button let go, as when the window loses the keyboard (the modifiers are let go there).
  void releaseAll() { pads_.releaseAll(); }

  // Reads the controllers into SDL's event queue. SDL does this on its own only by waking every
  // millisecond while any controller is plugged in (some 2-3% of a core while the game waits);
  // the device reads them itself, no longer apart than longestWaitMicros().
  void update();
  std::int64_t longestWaitMicros() const;

 private:
  bool follow(const std::vector<std::string>& typed, KeyBuffer& keys, ModifierKeys& modifiers);

  bool open_ = false;
  std::int64_t longestWait_ = 0;
  std::vector<_SDL_GameController*> opened_;
  std::vector<_SDL_Joystick*> joysticks_;  // those without a mapping
  GamepadKeys pads_;
};
