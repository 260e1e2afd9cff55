#pragma once

#include <string>

#include "machine/control_flow.h"

class ScreenServices;
struct VectorFont;

// The window was closed during an entry; `text` is what the entry ends with, as if Enter had been
// pressed ("NO NAME" when nothing was typed). Caught as WindowClosed, it leaves by the normal exit.
struct EntryClosed : WindowClosed {
  std::string text;
};

// Reads a short text at (x, y): capitals (small letters become capitals), digits and blanks,
// echoed in `colour`, at most maxLength of them; Backspace, Del and the left arrow take the last
// one back. Ends on Enter with the text (which may be empty) or on Esc with "NO NAME". When the
// window is closed meanwhile, EntryClosed carries the text so far to the caller.
std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength);
