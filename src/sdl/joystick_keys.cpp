/*
 * Translates the raw hat, axis and button events of a joystick into the button and stick calls of
 * GamepadKeys, which decides what is typed. The joystick's id from the event serves as the pad id,
 * so its hat, stick and buttons add up in one pad there. Nothing is remembered here between
 * events.
 */
#include "sdl/joystick_keys.h"

#include <SDL.h>

namespace {

template <typename T>
void append(std::vector<std::string>& to, const T& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::optional<GamepadKeys::Button> JoystickKeys::buttonFor(int button) {
  switch (button) {
    case 0:
      return GamepadKeys::kSouth;
    case 1:
      return GamepadKeys::kWest;
    case 2:
      return GamepadKeys::kStart;
    case 3:
      return GamepadKeys::kBack;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> JoystickKeys::onEvent(const SDL_Event& event, std::int64_t now,
                                               GamepadKeys& pads) {
  std::vector<std::string> typed;
  switch (event.type) {
    case SDL_JOYHATMOTION: {
      if (event.jhat.hat != 0) break;
      const Uint8 at = event.jhat.value;  // a diagonal holds two directions
      const struct {
        Uint8 bit;
        GamepadKeys::Button button;
      } directions[] = {{SDL_HAT_UP, GamepadKeys::kDpadUp},
                        {SDL_HAT_DOWN, GamepadKeys::kDpadDown},
                        {SDL_HAT_LEFT, GamepadKeys::kDpadLeft},
                        {SDL_HAT_RIGHT, GamepadKeys::kDpadRight}};
      // The directions let go first, so that a swing from one to another types the new one.
      for (const auto& d : directions) {
        // A hat event carries the whole position, not the change, so all four directions are
        // passed on each time. Going from up to up and right sets up again, which types nothing,
        // and only right is typed.
        if ((at & d.bit) == 0) append(typed, pads.onButton(event.jhat.which, d.button, false, now));
      }
      for (const auto& d : directions) {
        if ((at & d.bit) != 0) append(typed, pads.onButton(event.jhat.which, d.button, true, now));
      }
      break;
    }
    case SDL_JOYAXISMOTION:
      // Axis 0 is taken as across and axis 1 as down.
      if (event.jaxis.axis > 1) break;
      append(typed, pads.onStick(event.jaxis.which, event.jaxis.axis == 1, event.jaxis.value, now));
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      // Buttons from 4 on have no counterpart and are passed over.
      if (const auto button = buttonFor(event.jbutton.button)) {
        append(typed,
               pads.onButton(event.jbutton.which, *button, event.type == SDL_JOYBUTTONDOWN, now));
      }
      break;
    default:
      break;
  }
  return typed;
}
