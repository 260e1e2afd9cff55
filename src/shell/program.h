#pragma once

#include "core/screen_id.h"

#include <cstdint>
#include <optional>

class Device;
class ScreenWatch;
struct Game;

// Runs the whole program on a device, start-up to exit, and returns its exit status. A seed
// given replaces the one the game takes from the clock (a tape's, the page's).
int runProgram(Device& device, std::optional<std::uint64_t> seed = std::nullopt);

// The top-level loop over the screens of an existing Game (the headless runner inspects it). A
// watch given is told of every screen as it begins and ends.
int runScreens(Game& game, ScreenWatch* watch = nullptr);

// The name of a screen, as the runner prints it.
const char* screenName(ScreenId screen);
