#pragma once

#include "machine/device_clock.h"
#include "machine/device_display.h"
#include "machine/device_files.h"
#include "machine/device_keyboard.h"
#include "machine/device_speaker.h"
#include "machine/device_text.h"

// What the machine does for the game, and nothing more: its facets together, so that a recorder
// wrapping one device sees every call of every facet in the one order the game makes them. The
// SDL2 device, the browser's and the headless device implement it; every source of
// nondeterminism (keys, modifiers, clock, files) enters here. The random seed a run is given (the
// runner's --seed, a tape's) is the run's option, not the device's.
class Device : public FrameDisplay,
               public Keyboard,
               public Clock,
               public Speaker,
               public TextOutput,
               public Files {};
