#pragma once

// Control transfers that are not errors. They deliberately do not derive from std::exception, so
// that no guard of the game (which catches std::exception) can swallow them.

// The player closed the game window: the program leaves by its normal exit path.
struct WindowClosed {};

// The headless runner's script has ended: the run stops where it stands.
struct ScriptEnded {};
