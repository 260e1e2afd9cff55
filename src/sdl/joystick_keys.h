#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdl/gamepad_keys.h"

union SDL_Event;

// A joystick SDL has no game-controller mapping for is read with a default one, as the buttons of
// a controller: its first hat is the d-pad and its first two axes the left stick (the arrows),
// and its first four buttons are the south button (turn), the west one (the fast drop), Start
// (Enter) and Back (Esc). A mapping of its own (SDL_GAMECONTROLLERCONFIG) makes it a controller.
class JoystickKeys {
 public:
  // The keys one joystick event types into `pads`, oldest first; nothing for events of other
  // kinds and for the hats, axes and buttons past the first.
  static std::vector<std::string> onEvent(const SDL_Event& event, std::int64_t now,
                                          GamepadKeys& pads);
  // The controller button a joystick's button stands for.
  static std::optional<GamepadKeys::Button> buttonFor(int button);
};
