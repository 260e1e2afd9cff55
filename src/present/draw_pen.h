#pragma once

// State of the drawing-macro interpreter that carries from one drawing string to the next.
struct DrawPen {
  int x = 160;  // a fresh 320x200 screen puts the pen at its centre
  int y = 100;
  int colour = 15;
  int scale = 4;         // S: n/4 pixels per step
  int quarterTurns = 0;  // A
  int angle = 0;         // TA, degrees
};
