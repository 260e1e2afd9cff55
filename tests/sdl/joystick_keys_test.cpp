// A joystick without a controller mapping, read with the default one: its events as keys.
#include "sdl/joystick_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/key_buffer.h"

namespace {

using Keys = std::vector<std::string>;
// The arrows are extended keys, so their strings come from KeyBuffer, while Enter and Esc are one
// plain character each.
const std::string kUp = KeyBuffer::extended(scan::kUp), kDown = KeyBuffer::extended(scan::kDown),
                  kLeft = KeyBuffer::extended(scan::kLeft),
                  kRight = KeyBuffer::extended(scan::kRight), kEnter = "\r", kEsc = "\x1b";

// Clears the whole event union before setting the type, so a field that a builder leaves alone
// reads as zero and not as stack garbage.
SDL_Event blank(Uint32 type) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = type;
  return event;
}
// Here which is the number of the hat on the joystick. The joystick itself is id 3 in this and the
// next two builders, so the events of a case belong to one device and a release matches its press.
SDL_Event hat(Uint8 value, Uint8 which = 0) {
  SDL_Event event = blank(SDL_JOYHATMOTION);
  event.jhat.which = 3;
  event.jhat.hat = which;
  event.jhat.value = value;
  return event;
}
SDL_Event axis(Uint8 which, Sint16 value) {
  SDL_Event event = blank(SDL_JOYAXISMOTION);
  event.jaxis.which = 3;
  event.jaxis.axis = which;
  event.jaxis.value = value;
  return event;
}
// The type and the state field both tell down from up. They are set together, so the event agrees
// with itself whichever one is read.
SDL_Event button(Uint8 which, bool down) {
  SDL_Event event = blank(down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
  event.jbutton.which = 3;
  event.jbutton.button = which;
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

// Only a newly pushed direction types. Going from up to right-up, the up is already held, so the
// keys are up then right, not up twice; swinging from left straight to right types both without a
// centre between.
TEST(JoystickKeys, TheFirstHatAxesAndButtonsStandForAController) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    Keys keys;
    bool dropHeld = false;
  } cases[] = {
      {"hat up", {hat(SDL_HAT_UP)}, {kUp}},
      {"hat down", {hat(SDL_HAT_DOWN)}, {kDown}},
      {"hat left", {hat(SDL_HAT_LEFT)}, {kLeft}},
      {"hat right", {hat(SDL_HAT_RIGHT)}, {kRight}},
      {"hat up, held", {hat(SDL_HAT_UP), hat(SDL_HAT_UP)}, {kUp}},
      {"hat up, centred, up",
       {hat(SDL_HAT_UP), hat(SDL_HAT_CENTERED), hat(SDL_HAT_UP)},
       {kUp, kUp}},
      {"hat swung left to right", {hat(SDL_HAT_LEFT), hat(SDL_HAT_RIGHT)}, {kLeft, kRight}},
      {"hat to a diagonal from up", {hat(SDL_HAT_UP), hat(SDL_HAT_RIGHTUP)}, {kUp, kRight}},
      {"a second hat", {hat(SDL_HAT_UP, 1)}, {}},
      {"axis 0 left", {axis(0, -32768)}, {kLeft}},
      {"axis 0 right", {axis(0, 32767)}, {kRight}},
      {"axis 1 up", {axis(1, -32768)}, {kUp}},
      {"axis 1 down", {axis(1, 32767)}, {kDown}},
      {"axis 0 within its dead zone", {axis(0, -8000)}, {}},
      {"axis 2", {axis(2, -32768)}, {}},
      {"button 0 turns", {button(0, true)}, {kUp}},
      {"button 0 pushed twice", {button(0, true), button(0, false), button(0, true)}, {kUp, kUp}},
      {"button 1 drops fast", {button(1, true)}, {}, true},
      {"button 1 let go", {button(1, true), button(1, false)}, {}},
      {"button 2 is Enter", {button(2, true)}, {kEnter}},
      {"button 3 is Esc", {button(3, true)}, {kEsc}},
      {"button 4", {button(4, true)}, {}},
      {"a controller's event", {blank(SDL_CONTROLLERBUTTONDOWN)}, {}},
  };
  for (const Case& c : cases) {
    GamepadKeys pads;
    Keys typed;
    for (const SDL_Event& event : c.events) {
      // Each event comes at time 0, so the keys come from the pushes alone and not from time
      // passing.
      const Keys keys = JoystickKeys::onEvent(event, 0, pads);
      typed.insert(typed.end(), keys.begin(), keys.end());
    }
    EXPECT_EQ(typed, c.keys) << c.what;
    // Read after the last event, so button 1 pushed and let go must end as not held.
    EXPECT_EQ(pads.dropHeld(GamepadKeys::kWestSide), c.dropHeld) << c.what;
  }
}

}  // namespace
