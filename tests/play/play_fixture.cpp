/*
 * Paints an artificial play screen straight into the machine's pixels and reads results back from
 * the same pixels, so the screen is the state that tests and play code share. The constructor
 * prepares images, walls and settings; a test then adds blocks or a piece, runs play code and
 * compares pixels. FrameRecorder works alongside through the device's wakeup, collecting frames
 * that appear in between.
 */
#include "play_fixture.h"

namespace {

Image solid(int width, int height, int colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(colour));
  return image;
}

}  // namespace

PlayTest::PlayTest() {
  for (int shape = 1; shape <= 7; ++shape) {
    game.sprites.shapeImage[static_cast<std::size_t>(shape - 1)] =
        solid(10, 10, shapeColour(shape));
  }
  game.sprites.specialImage[0] = solid(10, 10, specialColour(1));
  game.sprites.specialImage[1] = solid(10, 10, specialColour(2));
  game.sprites.meterImage = solid(40, 10, kMeterColour);
  game.sprites.eraseImage = solid(10, 10, 0);

  ScreenServices& screen = machine.screen;
  const place::Rect& well = place::kWell;
  const int bottom = kScreenHeight - 1;
  screen.fillBox(well.x1 - 10, 0, well.x1 - 1, bottom, kFloorColour);  // left wall
  screen.fillBox(well.x2 + 1, 0, well.x2 + 10, bottom, kFloorColour);  // right wall
  screen.fillBox(well.x1, place::kFloorTop, well.x2, bottom, kFloorColour);
  fillPlace(screen, place::kMeterColumn, kPanelColour);  // the empty meter

  state.level = 1;
  state.startLevel = 1;
  state.soundOn = 1;
  state.previewOn = 1;
  state.specialKindLimit = 2;
  state.meterY = place::kMeterBottomY;
}

void PlayTest::putBlock(int x, int y, int colour) {
  machine.screen.fillBox(x, y, x + 9, y + 9, colour);
}

// Gaps are matched by exact left x: as the well starts at x 50, {50, 60} skips the first two
// columns. A skipped column keeps what it already held; it is not erased.
void PlayTest::fillRow(int y, int colour, std::vector<int> gaps) {
  for (int x = place::kWell.x1; x <= place::kWellLastColumn; x += 10) {
    bool gap = false;
    for (int g : gaps) gap = gap || g == x;
    if (!gap) putBlock(x, y, colour);
  }
}

// The special cell is read from the state while painting, so it must be set before this call.
void PlayTest::placeShape(int shape, int x, int y, int rotation) {
  state.pieceType = shape;
  state.pieceX = state.prevX = x;
  state.pieceY = state.prevY = y;
  state.rotation = state.prevRotation = rotation;
  for (int n = 1; n <= 4; ++n) {
    const Offset c = cellOffsets(shape, rotation, n);
    paintShapeCell(game.screen, game.sprites, shape, n, {state.specialCell, state.specialKind},
                   x + c.x, y + c.y);
  }
}

std::vector<std::string> PlayTest::well() const {
  std::vector<std::string> rows;
  for (int y = place::kWell.y1; y <= place::kWellLastRow; y += 10) {
    std::string row;
    for (int x = place::kWell.x1; x <= place::kWellLastColumn; x += 10)
      row += pixel(x, y) > 0 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

bool PlayTest::cellIs(int x, int y, int colour) const {
  return countColour(x, y, x + 9, y + 9, colour) == 100;
}

int PlayTest::countColour(int x1, int y1, int x2, int y2, int colour) const {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) count += pixel(x, y) == colour ? 1 : 0;
  return count;
}

FrameRecorder::FrameRecorder(TestMachine& machine, std::int64_t periodMicros)
    : machine_(machine), period_(periodMicros) {
  // The starting frame goes in first, so look() has a last frame to compare with.
  frames_.push_back(machine_.screen.frame());
  machine_.device.setWakeup(machine_.device.now() + period_, [this] { look(); });
}

FrameRecorder::~FrameRecorder() {
  // The wakeup's callback holds a pointer to this recorder, so it must not outlive it.
  machine_.device.clearWakeup();
}

void FrameRecorder::look() {
  // Only the latest recorded frame is compared: a picture that returns after another is recorded
  // again, and a change undone between two looks is missed.
  if (machine_.screen.frame() != frames_.back()) frames_.push_back(machine_.screen.frame());
  machine_.device.setWakeupTime(machine_.device.now() + period_);
}
