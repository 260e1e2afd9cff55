#pragma once

class Device;
struct Game;

// Runs the whole program on a device, start-up to exit, and returns its exit status.
int runProgram(Device& device);

// The top-level loop over the screens of an existing Game (the headless runner inspects it).
int runScreens(Game& game);
