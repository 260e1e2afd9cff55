#pragma once

#include "core/screen_id.h"

struct Game;

// The three fatal screens: a message on the text screen, with the reason as the device's note
// under it (TextOutput::textNote), for three seconds (fatalPause), then a
// cleared screen, one line on the error stream, and the end of the program with status 1
// (fatalReport, also at once when the window is closed during the pause).
ScreenId showMissingFiles(Game& game);
ScreenId showVgaRequired(Game& game);
ScreenId showProgramError(Game& game);
ScreenId fatalPause(Game& game);
ScreenId fatalReport(Game& game);

// The normal end: the closing text stays on the text screen, the program pauses a moment on it
// (closingPause) and ends with status 0.
ScreenId exitGame(Game& game);
ScreenId closingPause(Game& game);
// The end once the window is closed: the closing text, and status 0 at once.
ScreenId leaveAtOnce(Game& game);
