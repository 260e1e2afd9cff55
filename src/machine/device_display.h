#pragma once

#include <cstdint>
#include <string>

#include "machine/frame.h"

// The 320x200 screen. A replay's answers may throw TapeDiverged or ReplayFinished from any call
// here, and a paced replay ReplayLeft from openGraphics and present (machine/control_flow.h).
class FrameDisplay {
 public:
  virtual ~FrameDisplay() = default;

  // False when no 320x200 screen can be shown at all.
  virtual bool openGraphics() = 0;
  // Why the last openGraphics failed, in the platform's words ("" when it does not say).
  virtual std::string graphicsError() const { return {}; }
  virtual void closeGraphics() = 0;
  // Offers the frame; false when it is too soon after the last one (the caller offers it again).
  virtual bool present(const Frame& frame, const Palette& palette) = 0;
  // Fine-clock time from which present() will take a frame again.
  virtual std::int64_t nextPresentMicros() const { return 0; }
};
