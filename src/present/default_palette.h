#pragma once

#include "machine/frame.h"

// The VGA 256-colour mode's palette as the adapter sets it on a mode switch.
const Palette& defaultVgaPalette();
