#include "present/screen_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "platform/default_palette.h"

namespace {

// The PC timer: 1193182 Hz divided by 65536, about 18.2 ticks a second; 1573040 ticks a day.
constexpr std::int64_t kTimerHz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kTicksPerDay = 1573040;
constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;
constexpr std::int64_t kMicrosPerSecond = 1000000;

constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max() / 4;

std::int64_t ticksAt(std::int64_t timeOfDayMicros) {
  // Microseconds of a day times the timer rate stay far inside 64 bits (about 1e17).
  std::int64_t ticks = timeOfDayMicros * kTimerHz / (kTimerDivisor * kMicrosPerSecond);
  return ticks >= kTicksPerDay ? ticks - kTicksPerDay : ticks;
}

// The first time of day (microseconds) at which the tick count reaches `ticks`.
std::int64_t timeOfTick(std::int64_t ticks) {
  const std::int64_t num = ticks * kTimerDivisor * kMicrosPerSecond;
  return (num + kTimerHz - 1) / kTimerHz;
}

bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

void checkColour(int colour) {
  if (colour < 0 || colour > 255)
    throw ScreenError("colour out of range: " + std::to_string(colour));
}

}  // namespace

ScreenServices::ScreenServices(Device& device, std::optional<std::uint64_t> seed)
    : device_(device), seedOverride_(seed) {
  palette_ = defaultVgaPalette();
}

// --- modes and the text screen ---------------------------------------------------------------

void ScreenServices::setGraphicsMode() {
  if (!device_.openGraphics()) {
    const std::string reason = device_.graphicsError();
    throw ScreenError("no 320x200 256-colour screen available" +
                      (reason.empty() ? std::string() : ": " + reason));
  }
  graphics_ = true;
  shownValid_ = false;
  frame_.fill(0);
  palette_ = defaultVgaPalette();
  pen_ = DrawPen{};
  touch();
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

void ScreenServices::printLine(std::string_view text) {
  if (textRow_ <= 25)
    device_.textPrint(textRow_, text.substr(0, std::min<std::size_t>(text.size(), 80)));
  textRow_ = std::min(textRow_ + 1, 26);
}

void ScreenServices::reportError(std::string_view line) {
  device_.errorLine(line);
}

// --- drawing ---------------------------------------------------------------------------------

void ScreenServices::setPixel(int x, int y, int colour) {
  if (!onScreen(x, y)) return;
  frame_[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(colour);
  touch();
}

int ScreenServices::readPixel(int x, int y) const {
  if (!onScreen(x, y)) return -1;
  return frame_[static_cast<std::size_t>(y * kScreenWidth + x)];
}

void ScreenServices::fillBox(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) {
    auto* row = frame_.data() + y * kScreenWidth;
    std::memset(row + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
  }
  touch();
}

void ScreenServices::drawBox(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  drawLine(x1, y1, x2, y1, colour);
  drawLine(x1, y2, x2, y2, colour);
  drawLine(x1, y1, x1, y2, colour);
  drawLine(x2, y1, x2, y2, colour);
}

void ScreenServices::drawLine(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  // Bresenham's line, both ends included, in closed form: after k steps along the major axis the
  // minor axis has stepped floor((2k*minor + major) / (2*major)) times. Only the steps whose
  // major coordinate lies on the screen are walked, so a line from far off the screen costs no
  // more than one across it.
  const std::int64_t ax = std::llabs(static_cast<std::int64_t>(x2) - x1);
  const std::int64_t ay = std::llabs(static_cast<std::int64_t>(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  const bool xMajor = ax >= ay;
  const std::int64_t major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
  const std::int64_t start = xMajor ? x1 : y1;
  const int step = xMajor ? sx : sy;
  const std::int64_t limit = (xMajor ? kScreenWidth : kScreenHeight) - 1;
  // The steps k in [0, major] whose major coordinate start + step*k lies in [0, limit].
  std::int64_t kFirst = step > 0 ? -start : start - limit;
  std::int64_t kLast = step > 0 ? limit - start : start;
  kFirst = std::max<std::int64_t>(kFirst, 0);
  kLast = std::min(kLast, major);
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    const std::int64_t minorSteps = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    const std::int64_t x = xMajor ? x1 + sx * k : x1 + sx * minorSteps;
    const std::int64_t y = xMajor ? y1 + sy * minorSteps : y1 + sy * k;
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      frame_[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(colour);
    }
  }
  touch();
}

void ScreenServices::floodFill(int x, int y, int paint, int border) {
  checkColour(paint);
  checkColour(border);
  if (!onScreen(x, y) || readPixel(x, y) == border) return;
  // Every pixel reachable by horizontal and vertical steps without crossing the border colour,
  // a row's run at a time. The mask keeps painted pixels apart from the rest even when the paint
  // is the border colour; a new mark value stands for a cleared mask, so most fills clear nothing.
  if (fillMask_.empty()) fillMask_.assign(kScreenPixels, 0);
  if (++fillMark_ == 0) {
    std::fill(fillMask_.begin(), fillMask_.end(), std::uint8_t{0});
    fillMark_ = 1;
  }
  const std::uint8_t mark = fillMark_;
  const std::uint8_t wall = static_cast<std::uint8_t>(border);
  const std::uint8_t colour = static_cast<std::uint8_t>(paint);
  std::uint8_t* const pixels = frame_.data();
  std::uint8_t* const done = fillMask_.data();
  auto unfilled = [&](int p) { return done[p] != mark && pixels[p] != wall; };

  fillSeeds_.clear();
  fillSeeds_.push_back(y * kScreenWidth + x);
  while (!fillSeeds_.empty()) {
    const int seed = fillSeeds_.back();
    fillSeeds_.pop_back();
    if (!unfilled(seed)) continue;
    const int row = seed / kScreenWidth * kScreenWidth;
    int left = seed, right = seed;
    while (left > row && unfilled(left - 1)) --left;
    while (right < row + kScreenWidth - 1 && unfilled(right + 1)) ++right;
    std::fill(done + left, done + right + 1, mark);
    std::fill(pixels + left, pixels + right + 1, colour);
    // One seed for each unfilled run of the rows above and below, under this run.
    for (const int step : {-kScreenWidth, kScreenWidth}) {
      const int from = left + step;
      if (from < 0 || from >= kScreenPixels) continue;
      bool inRun = false;
      for (int p = from; p <= right + step; ++p) {
        const bool isUnfilled = unfilled(p);
        if (isUnfilled && !inRun) fillSeeds_.push_back(p);
        inRun = isUnfilled;
      }
    }
  }
  touch();
}

Image ScreenServices::captureImage(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!onScreen(x1, y1) || !onScreen(x2, y2)) throw ScreenError("image rectangle off the screen");
  Image image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (int row = 0; row < image.height; ++row) {
    const auto* src = frame_.data() + (y1 + row) * kScreenWidth + x1;
    std::copy(src, src + image.width, image.pixels.begin() + row * image.width);
  }
  return image;
}

void ScreenServices::putImage(int x, int y, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width * image.height)) {
    throw ScreenError("not an image");
  }
  if (!onScreen(x, y) || !onScreen(x + image.width - 1, y + image.height - 1)) {
    throw ScreenError("image off the screen");
  }
  for (int row = 0; row < image.height; ++row) {
    std::copy(image.pixels.begin() + row * image.width,
              image.pixels.begin() + (row + 1) * image.width,
              frame_.begin() + (y + row) * kScreenWidth + x);
  }
  touch();
}

// --- palette ---------------------------------------------------------------------------------

void ScreenServices::setPaletteEntry(int index, long colourValue) {
  if (index < 0 || index > 255) throw ScreenError("palette index out of range");
  if (colourValue == -1) return;
  if (colourValue < 0) throw ScreenError("colour value out of range");
  const long red = colourValue & 0xFF, green = (colourValue >> 8) & 0xFF,
             blue = (colourValue >> 16) & 0xFF;
  if (red > 63 || green > 63 || blue > 63 || (colourValue >> 24) != 0) {
    throw ScreenError("colour level above 63");
  }
  palette_[static_cast<std::size_t>(index)] =
      Rgb6{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
           static_cast<std::uint8_t>(blue)};
  touch();
}

void ScreenServices::restoreDefaultPalette() {
  palette_ = defaultVgaPalette();
  touch();
}

// --- pictures --------------------------------------------------------------------------------

void ScreenServices::loadPicture(std::string_view fileName) {
  const std::string bytes = readDataFile(fileName);
  constexpr std::size_t kHeaderSize = 7;
  if (bytes.size() < kHeaderSize) {
    throw ScreenError(std::string(fileName) + ": shorter than its header");
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const int segment = byte(1) | (byte(2) << 8);
  const int offset = byte(3) | (byte(4) << 8);
  const int length = byte(5) | (byte(6) << 8);
  if (segment != 0xA000 || offset != 0 || length != kScreenPixels) {
    throw ScreenError(std::string(fileName) + ": not a 320x200 screen picture");
  }
  if (bytes.size() - kHeaderSize < static_cast<std::size_t>(kScreenPixels)) {
    throw ScreenError(std::string(fileName) + ": shorter than its header says");
  }
  // What follows the screen is not read.
  std::memcpy(frame_.data(), bytes.data() + kHeaderSize, kScreenPixels);
  touch();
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
  return std::move(answer.bytes);
}

// --- keyboard --------------------------------------------------------------------------------

void ScreenServices::presentIfChanged() {
  if (!dirty_ || !graphics_) return;
  // A pass redraws the falling shape in place; what reaches the screen is what differs.
  if (shownValid_ && frame_ == shownFrame_ && palette_ == shownPalette_) {
    dirty_ = false;
    return;
  }
  if (device_.present(frame_, palette_)) {
    dirty_ = false;
    shownFrame_ = frame_;
    shownPalette_ = palette_;
    shownValid_ = true;
  }
}

std::int64_t ScreenServices::wakeFor(std::int64_t deadline) const {
  return dirty_ && graphics_ ? std::min(deadline, device_.nextPresentMicros()) : deadline;
}

void ScreenServices::sleepDevice(std::int64_t deadline) {
  presentIfChanged();
  device_.sleepUntil(wakeFor(deadline));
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
    if (device_.fineMicros() >= deadline) return key;
    device_.sleepUntil(wakeFor(deadline));
  }
}

void ScreenServices::flushKeys() {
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
      (device_.startOfDayMicros() + device_.fineMicros()) % kMicrosPerDay;
  return ticksAt(timeOfDay);
}

float ScreenServices::readClock() {
  const std::int64_t hundredths = ticksNow() * kTimerDivisor * 100 / kTimerHz;
  return static_cast<float>(hundredths) / 100.0f;
}

void ScreenServices::waitFor(float seconds) {
  const float start = readClock();
  for (;;) {
    presentIfChanged();
    const std::int64_t fine = device_.fineMicros();
    const std::int64_t dayStart = device_.startOfDayMicros() + fine;
    const std::int64_t timeOfDay = dayStart % kMicrosPerDay;
    const std::int64_t ticks = ticksAt(timeOfDay);
    const float now = static_cast<float>(ticks * kTimerDivisor * 100 / kTimerHz) / 100.0f;
    if (std::fabs(now - start) >= seconds) return;
    // Nothing changes before the clock's next tick: sleep until then.
    const std::int64_t untilNextTick = std::max<std::int64_t>(timeOfTick(ticks + 1) - timeOfDay, 1);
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

void ScreenServices::idleBriefly() {
  sleepUntilFine(device_.fineMicros() + 1000);
}

// --- random ----------------------------------------------------------------------------------

void ScreenServices::seedRandom(float seed) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  randomState_ = seedOverride_.value_or(bits) ^ 0x9E3779B97F4A7C15ULL;
}

float ScreenServices::randomUnit() {
  // splitmix64; the top 24 bits make a float in [0, 1) exactly.
  std::uint64_t z = (randomState_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / 16777216.0f;
}
