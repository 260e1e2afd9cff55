#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/key_buffer.h"
#include "play/piece_tables.h"
#include "present/block_sprites.h"
#include "support/test_support.h"

// A machine with the play screen reduced to what play reads: an empty well, a floor and walls
// of a colour no cell has, and cell images that are solid squares of their signature colours.
class PlayTest : public ::testing::Test {
 protected:
  static constexpr int kFloorColour = 26;   // no signature colour, no blast colour
  static constexpr int kMeterColour = 200;  // the meter step
  static constexpr int kPanelColour = colour::kPanel;

  // The signature colours of shapes 1 to 7 and of the special kinds 1 and 2.
  static int shapeColour(int shape) {
    return colour::kShapeSignature[static_cast<std::size_t>(shape - 1)];
  }
  static int specialColour(int kind) {
    return kind == 1 ? colour::kGemSignature : colour::kBombSignature;
  }

  PlayTest();

  // A settled cell: a solid 10x10 square with its top-left corner at (x, y).
  void putBlock(int x, int y, int colour);
  // Fills row y of the well with blocks, skipping the columns (by their left x) in `gaps`.
  void fillRow(int y, int colour, std::vector<int> gaps = {});
  // The falling shape at an origin, drawn there, with prev* equal to it.
  void placeShape(int shape, int x, int y, int rotation);

  int pixel(int x, int y) const { return machine.screen.readPixel(x, y); }
  // The well as 19 rows of 12 characters: '#' when a cell's top-left pixel is occupied.
  std::vector<std::string> well() const;
  // True when the 10x10 square at (x, y) is all `colour`.
  bool cellIs(int x, int y, int colour) const;
  // How many pixels of the rectangle, corners included, have `colour`.
  int countColour(int x1, int y1, int x2, int y2, int colour) const;
  int countColour(const place::Rect& r, int colour) const {
    return countColour(r.x1, r.y1, r.x2, r.y2, colour);
  }

  void pushKey(const std::string& key) { machine.device.pushKey(key); }
  static std::string extended(int scanCode) { return KeyBuffer::extended(scanCode); }

  TestMachine machine;
  Game& game = machine.game;
  GameState& state = machine.game.state;
};

// Records every different frame the screen shows, looking at it each `periodMicros` of virtual
// time while the game waits or sleeps.
class FrameRecorder {
 public:
  FrameRecorder(TestMachine& machine, std::int64_t periodMicros = 1000);
  ~FrameRecorder();
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  void look();
  TestMachine& machine_;
  std::int64_t period_;
  std::vector<Frame> frames_;
};

// One run of an effect with the speaker recording: how long it took on the virtual clock and
// whether anything was heard.
struct HeardRun {
  std::int64_t micros = 0;
  bool heard = false;
};

inline HeardRun runHearing(TestMachine& run, const std::function<void()>& effect) {
  run.screen.playTune("MBt255l63");  // as at every shape start
  run.device.captureAudio(true);
  const auto start = run.device.now();
  effect();
  HeardRun result;
  result.micros = run.device.now() - start;
  for (auto sample : run.device.audioSamples()) result.heard = result.heard || sample != 0;
  return result;
}

inline int frameAt(const Frame& frame, int x, int y) {
  return frame[static_cast<std::size_t>(y * kScreenWidth + x)];
}
