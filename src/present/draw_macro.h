#pragma once

#include <string_view>

#include "present/draw_pen.h"

class FrameCanvas;

// The drawing-macro interpreter: letters move and draw with a pen that persists between strings.
// A faulty string throws ScreenError.
class DrawMacro {
 public:
  void run(FrameCanvas& canvas, std::string_view commands);

  const DrawPen& pen() const { return pen_; }
  // A fresh screen's pen.
  void reset() { pen_ = DrawPen{}; }

 private:
  DrawPen pen_;
};
