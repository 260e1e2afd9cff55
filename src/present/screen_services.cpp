/*
 * Joins an in-memory canvas to the device: drawing changes the canvas alone, and the frame goes
 * out when a call polls, waits or sleeps. A frame the device does not take stays marked changed,
 * so it is offered again and later sleeps are cut short for it. The waits are loops that look at
 * the clock or the keys again after each sleep, so waking early does no harm. No frame is
 * presented before setGraphicsMode has succeeded or after setTextMode.
 */
#include "present/screen_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "present/pc_timer.h"
#include "present/picture_loader.h"

namespace {

// A quarter of the range, so that adding a clock reading to it cannot overflow.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max() / 4;

}  // namespace

ScreenServices::ScreenServices(Device& device, std::optional<std::uint64_t> seed)
    : device_(device), random_(seed), music_(device, device) {}

// --- modes and the text screen ---------------------------------------------------------------

void ScreenServices::setGraphicsMode() {
  if (!device_.openGraphics()) {
    const std::string reason = device_.graphicsError();
    throw ScreenError("no 320x200 256-colour screen available" +
                      (reason.empty() ? std::string() : ": " + reason));
  }
  graphics_ = true;
  // What the new screen holds is unknown, so the comparison with the last shown frame is off and
  // the black frame goes out even if it equals that one.
  shownValid_ = false;
  canvas_.clear();
  macro_.reset();
  presentIfChanged();
}

void ScreenServices::setTextMode() {
  if (graphics_) device_.closeGraphics();
  graphics_ = false;
  textRow_ = 1;
}

void ScreenServices::clearText() {
  device_.textClear();
  textRow_ = 1;
}

void ScreenServices::locateRow(int row) {
  if (row < 1 || row > 25) throw ScreenError("text row out of range: " + std::to_string(row));
  textRow_ = row;
}

// Row 26 stands for below the screen: lines printed there are dropped, not scrolled, until the row
// is set back.
void ScreenServices::printLine(std::string_view text) {
  if (textRow_ <= 25)
    device_.textPrint(textRow_, text.substr(0, std::min<std::size_t>(text.size(), 80)));
  textRow_ = std::min(textRow_ + 1, 26);
}

void ScreenServices::reportError(std::string_view line) {
  device_.errorLine(line);
}

void ScreenServices::noteText(std::string_view note) {
  device_.textNote(note);
}

// --- pictures --------------------------------------------------------------------------------

void ScreenServices::loadPicture(std::string_view fileName) {
  loadPictureInto(canvas_.pixels(), fileName, readDataFile(fileName));
  // Not reached when the file cannot be read or is no picture, since both throw first.
  canvas_.markChanged();
}

// --- files -----------------------------------------------------------------------------------

namespace {

void throwUnlessRead(std::string_view name, const FileAnswer& answer) {
  if (!answer.ok()) throw DataFileError(std::string(name) + ": " + answer.error);
}

}  // namespace

void ScreenServices::checkDataFile(std::string_view name) {
  throwUnlessRead(name, device_.findDataFile(name));
}

std::string ScreenServices::readDataFile(std::string_view name) {
  FileAnswer answer = device_.readDataFile(name);
  throwUnlessRead(name, answer);
  // Returning a member of a local would copy it; the move spares copying the whole file.
  return std::move(answer.bytes);
}

// --- keyboard --------------------------------------------------------------------------------

void ScreenServices::presentIfChanged() {
  if (!canvas_.changed() || !graphics_) return;
  // A pass redraws the falling shape in place; what reaches the screen is what differs.
  const Frame& frame = canvas_.frame();
  const Palette& palette = canvas_.palette();
  // Only the rows written since the shown frame was taken can differ from it.
  const FrameCanvas::Rows rows =
      shownValid_ ? canvas_.rowsWritten() : FrameCanvas::Rows{0, kScreenHeight};
  // `end` is exclusive: rows 10 up to 20 give from = 3200 and size = 3200. With no rows written
  // the size is 0, and the palette alone decides.
  const auto from = static_cast<std::size_t>(rows.first * kScreenWidth);
  const auto size = static_cast<std::size_t>((rows.end - rows.first) * kScreenWidth);
  if (shownValid_ && std::memcmp(frame.data() + from, shownFrame_.data() + from, size) == 0 &&
      palette == shownPalette_) {
    canvas_.markShown();
    canvas_.forgetRowsWritten();
    return;
  }
  // When the device refuses, the changed mark and the written rows both stay, so the next attempt
  // still covers them.
  if (device_.present(frame, palette)) {
    canvas_.markShown();
    // The other rows already match, so copying these makes shownFrame_ equal to the whole frame
    // again.
    std::memcpy(shownFrame_.data() + from, frame.data() + from, size);
    canvas_.forgetRowsWritten();
    shownPalette_ = palette;
    shownValid_ = true;
  }
}

std::int64_t ScreenServices::wakeFor(std::int64_t deadline) const {
  return canvas_.changed() && graphics_ ? std::min(deadline, device_.nextPresentMicros())
                                        : deadline;
}

void ScreenServices::sleepDevice(std::int64_t deadline) {
  presentIfChanged();
  device_.sleepUntil(wakeFor(deadline));
  // Offers again a frame that was refused before the sleep.
  presentIfChanged();
}

std::string ScreenServices::pollKey() {
  presentIfChanged();
  return device_.takeKey();
}

std::string ScreenServices::waitKeyUntil(std::int64_t deadline) {
  for (;;) {
    // The key is taken before the frame is offered again, so that the next frame the window
    // shows is the one the caller draws for the key.
    std::string key = device_.takeKey();
    if (!key.empty()) return key;
    presentIfChanged();
    // The key is tried before the deadline, so a deadline already past still takes a waiting key.
    if (device_.fineMicros() >= deadline) return key;
    device_.sleepUntil(wakeFor(deadline));
  }
}

void ScreenServices::flushKeys() {
  // Bounded: a sixteenth waiting key would stay for the next read.
  for (int i = 0; i < 15; ++i) device_.takeKey();
}

std::string ScreenServices::waitKey() {
  for (;;) {
    presentIfChanged();
    std::string key = device_.takeKey();
    if (!key.empty()) return key;
    sleepDevice(kForever);
  }
}

int ScreenServices::readShiftState() {
  return device_.shiftState();
}

void ScreenServices::clearShiftState() {
  device_.clearShiftState();
}

// --- clock -----------------------------------------------------------------------------------

std::int64_t ScreenServices::ticksNow() {
  const std::int64_t timeOfDay =
      (device_.startOfDayMicros() + device_.fineMicros()) % PcTimer::kMicrosPerDay;
  return PcTimer::ticksAt(timeOfDay);
}

float ScreenServices::readClock() {
  return PcTimer::secondsAt(ticksNow());
}

// Time is measured in whole ticks: a wait of 0.08 s ends at the second tick after the start, so it
// lasts between about 0.055 and 0.11 s.
void ScreenServices::waitFor(float seconds) {
  const float start = readClock();
  for (;;) {
    presentIfChanged();
    const std::int64_t fine = device_.fineMicros();
    const std::int64_t dayStart = device_.startOfDayMicros() + fine;
    const std::int64_t timeOfDay = dayStart % PcTimer::kMicrosPerDay;
    const std::int64_t ticks = PcTimer::ticksAt(timeOfDay);
    const float now = PcTimer::secondsAt(ticks);
    // At midnight the reading falls from about 86400 to 0. The absolute difference ends the wait
    // there, where a signed one would stay negative and go on.
    if (std::fabs(now - start) >= seconds) return;
    // Nothing changes before the clock's next tick: sleep until then.
    const std::int64_t untilNextTick =
        std::max<std::int64_t>(PcTimer::timeOfTick(ticks + 1) - timeOfDay, 1);
    // Both clocks advance together, so a gap in the time of day can be added to the fine reading.
    // It is at least 1 microsecond, which keeps the deadline ahead of that reading.
    sleepDevice(fine + untilNextTick);
  }
}

std::int64_t ScreenServices::fineMicros() {
  return device_.fineMicros();
}

void ScreenServices::sleepUntilFine(std::int64_t deadline) {
  for (;;) {
    presentIfChanged();
    if (device_.fineMicros() >= deadline) return;
    sleepDevice(deadline);
  }
}

// --- tunes ----------------------------------------------------------------------------------

void ScreenServices::playTune(std::string_view tune) {
  // The player waits through sleepUntilFine, so a changed frame still reaches the screen while a
  // tune holds the game up.
  music_.play(tune, [this](std::int64_t deadline) { sleepUntilFine(deadline); });
}
