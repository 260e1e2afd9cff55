#pragma once

#include "core/screen_id.h"

class Device;
struct Game;

// Runs the whole program on a device, start-up to exit, and returns its exit status.
int runProgram(Device& device);

// The top-level loop over the screens of an existing Game (the headless runner inspects it).
int runScreens(Game& game);

// The name of a screen, as the runner prints it.
const char* screenName(ScreenId screen);
