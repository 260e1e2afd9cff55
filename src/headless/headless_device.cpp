/*
 * Plays the machine's screen, keys, clock and sound without a window, on a simulated clock that
 * does not follow real time. Polls move now_ on by a small step and sleeps jump it ahead, both
 * through advanceTo, which brings the sound up to each moment and runs the script's hook when its
 * wake-up falls due. Input reaches the program through the key queue and the held shift bits. A
 * run ends by an exception out of these calls: WindowClosed or ScriptEnded.
 */
#include "headless/headless_device.h"

#include <algorithm>
#include <iostream>

#include "machine/control_flow.h"

HeadlessDevice::HeadlessDevice() : HeadlessDevice(Options{}) {}

HeadlessDevice::HeadlessDevice(Options options)
    : PosixFileDevice(PosixFiles(options.files)), options_(options) {}

bool HeadlessDevice::openGraphics() {
  graphicsOpen_ = options_.graphicsAvailable;
  return graphicsOpen_;
}

void HeadlessDevice::closeGraphics() {
  graphicsOpen_ = false;
  // A close asked for while the window went away has nothing left to close.
  closeRequested_ = false;
}

bool HeadlessDevice::present(const Frame& frame, const Palette& palette) {
  if (!graphicsOpen_) return true;
  // False means the frame came before the next refresh was due and was not shown.
  if (now_ < nextPresent_) return false;
  nextPresent_ = now_ + options_.refreshMicros;
  if (presentWatcher_) presentWatcher_(frame, palette);
  return true;
}

void HeadlessDevice::throwIfClosed() {
  // Keys typed before the window was closed are delivered first.
  if (!closeRequested_ || keys_.size() != 0) return;
  // Cleared first, so one request throws once.
  closeRequested_ = false;
  throw WindowClosed{};
}

std::string HeadlessDevice::takeKey() {
  // Every poll costs simulated time, so a loop waiting for a key does reach the script's next
  // moment.
  advanceTo(now_ + kPollStepMicros);
  throwIfClosed();
  return keys_.take();
}

int HeadlessDevice::shiftState() {
  advanceTo(now_ + kPollStepMicros);
  return held_ & ~masked_;
}

void HeadlessDevice::clearShiftState() {
  // Bits held now read as up until released. With 3 held, shiftState gives 0; after release(1) and
  // hold(1), held_ is 3 and masked_ is 2, so it gives 1.
  masked_ = held_;
}

std::int64_t HeadlessDevice::fineMicros() {
  advanceTo(now_ + kPollStepMicros);
  return now_;
}

void HeadlessDevice::sleepUntil(std::int64_t fineDeadline) {
  throwIfClosed();
  const std::size_t keysBefore = keys_.size();
  const int heldBefore = held_;
  while (now_ < fineDeadline) {
    // Jump straight to the deadline, or to the script's next moment if that comes first; input
    // the script gives there ends the sleep.
    std::int64_t target = fineDeadline;
    if (wakeAt_ && *wakeAt_ > now_ && *wakeAt_ < target) target = *wakeAt_;
    if (!wakeAt_ && !options_.stopAtMicros && fineDeadline - now_ > 3600LL * 1000000 * 24) {
      // Nothing will ever arrive: a wait for input with no script left.
      throw ScriptEnded{};
    }
    advanceTo(target);
    throwIfClosed();
    if (keys_.size() != keysBefore || held_ != heldBefore) return;
  }
}

void HeadlessDevice::advanceTo(std::int64_t t) {
  if (t <= now_) return;
  if (options_.stopAtMicros && t > *options_.stopAtMicros) {
    // The sound is brought exactly up to the stop before the throw, so a capture has its full
    // length.
    runAudioTo(*options_.stopAtMicros);
    now_ = *options_.stopAtMicros;
    throw ScriptEnded{};
  }
  // inHook_ keeps a hook that itself polls or sleeps from starting another hook inside it; time
  // still moves on.
  while (wakeAt_ && *wakeAt_ <= t && !inHook_) {
    // A wake-up set for a moment already past runs now: the clock does not go back.
    const std::int64_t at = std::max(*wakeAt_, now_);
    runAudioTo(at);
    now_ = at;
    // Cleared before the call, so a wake-up set during it is kept, and runs in this same loop if
    // due by t.
    wakeAt_.reset();
    inHook_ = true;
    try {
      if (hook_) hook_();
    } catch (...) {
      inHook_ = false;
      throw;
    }
    inHook_ = false;
  }
  runAudioTo(t);
  // The hook may have moved the clock beyond t.
  now_ = std::max(now_, t);
}

void HeadlessDevice::runAudioTo(std::int64_t t) {
  // Counted from time zero rather than from the last call, so rounding does not add up over many
  // small steps.
  const std::int64_t due = t * kSampleRate / 1000000;
  if (due <= samplesDone_) return;
  const auto n = static_cast<std::size_t>(due - samplesDone_);
  if (capturing_) {
    const std::size_t old = samples_.size();
    samples_.resize(old + n);
    voice_.render(samples_.data() + old, n);
  } else if (!voice_.idle()) {
    voice_.skip(n);
  }
  samplesDone_ = due;
}

void HeadlessDevice::textClear() {
  for (auto& row : text_) row.clear();
  note_.clear();
}

void HeadlessDevice::textNote(std::string_view note) {
  note_ = std::string(note);
}

void HeadlessDevice::textPrint(int row, std::string_view text) {
  // Rows count from 1, so row 1 is text_[0]; others are ignored, and text is cut at 80 bytes.
  if (row < 1 || row > 25) return;
  text_[static_cast<std::size_t>(row - 1)] = std::string(text.substr(0, 80));
}

void HeadlessDevice::errorLine(std::string_view line) {
  errors_.emplace_back(line);
  std::cerr << line << '\n';
}

FileAnswer HeadlessDevice::readDataFile(std::string_view name) {
  return options_.dataCache ? options_.dataCache->read(files_, name) : files_.readDataFile(name);
}

bool HeadlessDevice::pushKey(std::string key) {
  return keys_.push(std::move(key));
}

void HeadlessDevice::hold(int shiftBit) {
  held_ |= shiftBit;
}

void HeadlessDevice::release(int shiftBit) {
  held_ &= ~shiftBit;
  masked_ &= ~shiftBit;
}

void HeadlessDevice::setWakeup(std::int64_t at, std::function<void()> hook) {
  wakeAt_ = at;
  hook_ = std::move(hook);
}
