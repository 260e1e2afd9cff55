#pragma once

struct Game;

// F1 or ";": tunes on or off, acknowledged by a dark red flash of everything in colour 0.
void toggleSound(Game& game);
// F2 or "<": the next-shape preview (and the score refresh at each shape start) on or off.
void togglePreview(Game& game);
