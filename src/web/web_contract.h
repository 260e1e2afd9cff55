#pragma once

// What the program and its page agree on, written once: the page's side (contract.js) is made
// from this file when the page is built, by scripts/web-contract.mjs, so the two cannot drift.
// Its form is kept plain for that: one `inline constexpr` a line, of an int, a string or an array
// of strings, each with a literal value. A value the program shares with more than its page is
// kept in the lower layer that owns it, in the same form, and included here: the page's side then
// has it too (the data files' names, DATA_FILES; the typematic's REPEAT_DELAY_MICROS and
// REPEAT_PERIOD_MICROS).
#include "files/data_files.h"
#include "machine/typematic.h"

namespace webcontract {

// The modifier bits of a key event, page to program.
inline constexpr int kKeyAlt = 1;
inline constexpr int kKeyCtrl = 2;
inline constexpr int kKeyMeta = 4;
inline constexpr int kKeyRepeat = 8;

// The bits of the program's answer to a key event.
inline constexpr int kAnswerPrevent = 1;
inline constexpr int kAnswerToggleFullScreen = 2;

// A key event's code and key are put in two fields of this many bytes each, NUL-terminated UTF-8.
inline constexpr int kKeyFieldBytes = 64;

// The most samples of sound one call renders.
inline constexpr int kAudioChunkMax = 4096;

// The frame the program draws, in pixels, four bytes (R, G, B, A) each.
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;

// Where the page puts the data files it fetched, and the folder the score file's record is kept
// under in the browser's storage (its database's name).
inline constexpr char kDataFolder[] = "/data";
inline constexpr char kScoresFolder[] = "/save";

// The page's tapes, in the program's memory files: the session being recorded, the same with an
// end put after what was played so far (for a download while the program runs), and a tape the
// page gives the program to play back.
inline constexpr char kSessionTape[] = "/tmp/session.mdr";
inline constexpr char kSessionTapeSoFar[] = "/tmp/session-so-far.mdr";
inline constexpr char kReplayTape[] = "/tmp/replay.mdr";

// Why the program's clock stands still: the page is hidden, or it asks whether to leave.
inline constexpr int kAwayHidden = 1;
inline constexpr int kAwayAsking = 2;

}  // namespace webcontract
