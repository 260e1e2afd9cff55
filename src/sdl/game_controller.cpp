/*
 * Turns what SDL reports about controllers and plain joysticks into typed keys and held Shift
 * bits. update() has SDL read the devices into its event queue, and the window's events then come
 * back through onEvent(), which opens and closes devices and passes presses on to the shared
 * GamepadKeys state. The keys that state returns go through follow() into the type-ahead buffer,
 * while repeat() adds those of a held arrow. open() has to succeed first: until then events are
 * ignored and update() reads nothing.
 */
#include "sdl/game_controller.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "sdl/joystick_keys.h"
#include "sdl/subsystem_lock.h"

namespace {

// A plugged-in controller is read every 4 ms, as often as a common pad reports; with none, a
// newly plugged one is noticed within a quarter of a second.
constexpr std::int64_t kPluggedReadMicros = 4000, kUnpluggedReadMicros = 250000;

std::optional<GamepadKeys::Button> buttonFor(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadKeys::kDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadKeys::kDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadKeys::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadKeys::kDpadRight;
    case SDL_CONTROLLER_BUTTON_A:  // SDL names the buttons by their place: A is the south one
      return GamepadKeys::kSouth;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadKeys::kWest;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadKeys::kEast;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadKeys::kStart;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadKeys::kBack;
    // Buttons without a meaning here, such as the shoulder buttons, give no value, and onEvent()
    // drops them before they reach the pad state.
    default:
      return std::nullopt;
  }
}

}  // namespace

bool GameControllers::open() {
  if (open_) return true;
  {
    // The sound device's helper thread starts and quits its own SDL subsystem under the same lock,
    // so the two never overlap.
    const std::lock_guard subsystems(sdlSubsystemLock());
    // Set before any event is pumped: with it off, SDL's event loop no longer reads the joysticks
    // itself and update() has to.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    open_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  // Replaces the initial longest wait of 0 with a real one; after a failed start it returns at
  // once.
  update();
  return open_;
}

void GameControllers::close() {
  if (!open_) return;
  // The devices are closed while the subsystem that owns them is still running.
  for (SDL_GameController* controller : opened_) SDL_GameControllerClose(controller);
  opened_.clear();
  for (SDL_Joystick* joystick : joysticks_) SDL_JoystickClose(joystick);
  joysticks_.clear();
  pads_.releaseAll();
  const std::lock_guard subsystems(sdlSubsystemLock());
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

bool GameControllers::follow(const std::vector<std::string>& typed, KeyBuffer& keys,
                             ModifierKeys& modifiers) {
  // The callers' pad call has already run as the argument `typed`, so dropHeld() sees the state
  // after the event. The results are joined with |= because || would skip the remaining calls once
  // one had returned true.
  bool changed =
      modifiers.onPadButton(ModifierKeys::kPadWest, pads_.dropHeld(GamepadKeys::kWestSide));
  changed |= modifiers.onPadButton(ModifierKeys::kPadEast, pads_.dropHeld(GamepadKeys::kEastSide));
  for (const std::string& key : typed) changed |= keys.push(key);
  return changed;
}

bool GameControllers::onEvent(const SDL_Event& event, std::int64_t now, KeyBuffer& keys,
                              ModifierKeys& modifiers) {
  if (!open_) return false;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index; in the removal event it is the instance id, hence the
      // search by id below.
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
        if (std::find(opened_.begin(), opened_.end(), controller) == opened_.end()) {
          opened_.push_back(controller);
        } else {
          SDL_GameControllerClose(controller);  // opened twice: SDL counts each open
        }
      }
      return false;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto gone = std::find_if(opened_.begin(), opened_.end(), [&](SDL_GameController* c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == event.cdevice.which;
      });
      if (gone != opened_.end()) {
        SDL_GameControllerClose(*gone);
        opened_.erase(gone);
      }
      // Done even if the controller was not in the list, so that nothing stays held under that id.
      return follow(pads_.onRemoved(event.cdevice.which, now), keys, modifiers);
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto button = buttonFor(event.cbutton.button);
      if (!button) return false;
      return follow(
          pads_.onButton(event.cbutton.which, *button, event.type == SDL_CONTROLLERBUTTONDOWN, now),
          keys, modifiers);
    }
    case SDL_JOYDEVICEADDED:
      // Every joystick comes as one; those with a mapping come again as controllers.
      if (!SDL_IsGameController(event.jdevice.which)) {
        if (SDL_Joystick* joystick = SDL_JoystickOpen(event.jdevice.which)) {
          if (std::find(joysticks_.begin(), joysticks_.end(), joystick) == joysticks_.end()) {
            joysticks_.push_back(joystick);
          } else {
            SDL_JoystickClose(joystick);
          }
        }
      }
      return false;
    case SDL_JOYDEVICEREMOVED: {
      const auto gone = std::find_if(joysticks_.begin(), joysticks_.end(), [&](SDL_Joystick* j) {
        return SDL_JoystickInstanceID(j) == event.jdevice.which;
      });
      // A mapped controller's removal also arrives as this event; it is not in this list, and its
      // own removal event lets its keys go.
      if (gone == joysticks_.end()) return false;
      SDL_JoystickClose(*gone);
      joysticks_.erase(gone);
      return follow(pads_.onRemoved(event.jdevice.which, now), keys, modifiers);
    }
    case SDL_JOYHATMOTION:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      // A controller's joystick sends these too; only those without a mapping are read here.
      const SDL_JoystickID from = event.type == SDL_JOYHATMOTION    ? event.jhat.which
                                  : event.type == SDL_JOYAXISMOTION ? event.jaxis.which
                                                                    : event.jbutton.which;
      // Pressing A on a mapped pad sends both a joystick and a controller button event; without
      // this test the one press would be handled twice.
      const bool plain = std::any_of(joysticks_.begin(), joysticks_.end(), [&](SDL_Joystick* j) {
        return SDL_JoystickInstanceID(j) == from;
      });
      if (!plain) return false;
      return follow(JoystickKeys::onEvent(event, now, pads_), keys, modifiers);
    }
    case SDL_CONTROLLERAXISMOTION: {
      // The right stick and the triggers are axes too, and are ignored.
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX &&
          event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
        return false;
      }
      return follow(pads_.onStick(event.caxis.which, event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY,
                                  event.caxis.value, now),
                    keys, modifiers);
    }
    default:
      return false;
  }
}

void GameControllers::update() {
  if (!open_) return;
  SDL_GameControllerUpdate();
  // Counted after the read, so a pad just plugged in shortens the wait at once, from 250 ms to 4
  // ms. Joysticks without a mapping count as well.
  longestWait_ = SDL_NumJoysticks() > 0 ? kPluggedReadMicros : kUnpluggedReadMicros;
}

std::int64_t GameControllers::longestWaitMicros() const {
  // Closed, there is nothing to read and so no limit. Adding this maximum to a positive time would
  // overflow, so compare it with other waits first.
  return open_ ? longestWait_ : std::numeric_limits<std::int64_t>::max();
}

bool GameControllers::repeat(std::int64_t now, KeyBuffer& keys) {
  bool typed = false;
  for (const std::string& key : pads_.repeat(now)) typed |= keys.push(key);
  return typed;
}
