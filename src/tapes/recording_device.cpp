#include "tapes/recording_device.h"

#include <utility>

#include "program_version.h"

namespace tapes {

RecordingDevice::RecordingDevice(Device& inner, TapeWriter& writer)
    : inner_(inner), writer_(writer) {}

TapeHeader RecordingDevice::headerFor(const Device& device, std::optional<std::uint64_t> seed) {
  TapeHeader header;
  header.programVersion = kProgramVersion;
  header.startOfDayMicros = device.startOfDayMicros();
  header.seed = seed;
  return header;
}

void RecordingDevice::answered(Answer kind, std::uint64_t value) const {
  answered(Token{kind, value});
}

void RecordingDevice::answered(const Token& token) const {
  writer_.put(token);
  // The tones the voice took while the call ran leave the game's queue now.
  if (passedOn_ == 0) return;
  const std::size_t inReal = inner_.tonesWaiting();
  if (inReal < passedOn_) {
    const std::size_t played = passedOn_ - inReal;
    Tone gone;
    for (std::size_t i = 0; i < played; ++i) queue_.tryPop(gone);
    passedOn_ = inReal;
    writer_.put(Token{Answer::TonesPlayed, played});
  }
}

void RecordingDevice::passOnTones() {
  // What the game appended since the last call follows the entries already passed on. The
  // queue cannot be read in place, so it is taken round once.
  const std::size_t size = queue_.size();
  if (size == passedOn_) return;
  Tone tone;
  for (std::size_t i = 0; i < size && queue_.tryPop(tone); ++i) {
    if (i >= passedOn_) inner_.queueTone(tone);
    queue_.tryPush(tone);
  }
  passedOn_ = size;
}

bool RecordingDevice::openGraphics() {
  passOnTones();
  const bool opened = inner_.openGraphics();
  answered(opened ? Answer::GraphicsOpened : Answer::GraphicsRefused);
  return opened;
}

void RecordingDevice::closeGraphics() {
  passOnTones();
  inner_.closeGraphics();
}

bool RecordingDevice::present(const Frame& frame, const Palette& palette) {
  passOnTones();
  const bool taken = inner_.present(frame, palette);
  answered(taken ? Answer::Presented : Answer::PresentRefused);
  return taken;
}

std::int64_t RecordingDevice::nextPresentMicros() const {
  const std::int64_t next = inner_.nextPresentMicros();
  answered(Answer::NextPresent, zigzag(next - clock_.last()));
  return next;
}

std::string RecordingDevice::takeKey() {
  passOnTones();
  const std::string key = notingClose([this] { return inner_.takeKey(); });
  if (key.empty()) {
    answered(Answer::NoKey);
  } else {
    answered(Answer::Key, packKey(key));
  }
  return key;
}

int RecordingDevice::shiftState() {
  passOnTones();
  const int flags = inner_.shiftState();
  if (flags == lastShift_) {
    answered(Answer::SameShift);
  } else {
    answered(Answer::Shift, static_cast<std::uint64_t>(flags & 0xff));
    lastShift_ = flags & 0xff;
  }
  return flags;
}

void RecordingDevice::clearShiftState() {
  passOnTones();
  inner_.clearShiftState();
  answered(Answer::ShiftCleared);
}

std::int64_t RecordingDevice::fineMicros() {
  passOnTones();
  const std::int64_t reading = inner_.fineMicros();
  answered(clock_.encode(reading));
  return reading;
}

void RecordingDevice::sleepUntil(std::int64_t fineDeadline) {
  passOnTones();
  writer_.flushIfDue(clock_.last(), fineDeadline);
  notingClose([this, fineDeadline] { inner_.sleepUntil(fineDeadline); });
  answered(Answer::Slept);
  // Woken by input, the game may take the key without reading the clock (a wait for any key):
  // when it came is noted for the replay's pace.
  if (const auto woke = inner_.peekFineMicros(); woke && *woke < fineDeadline) {
    writer_.put(Token{Answer::Woke, zigzag(*woke - clock_.last())});
  }
  clock_.slept(fineDeadline);
}

void RecordingDevice::tonesQueued() {
  passOnTones();
  inner_.tonesQueued();
}

void RecordingDevice::textClear() {
  inner_.textClear();
}

void RecordingDevice::textPrint(int row, std::string_view text) {
  inner_.textPrint(row, text);
}

void RecordingDevice::textNote(std::string_view note) {
  inner_.textNote(note);
}

void RecordingDevice::errorLine(std::string_view line) {
  inner_.errorLine(line);
}

FileAnswer RecordingDevice::answeredFile(Answer kind, std::string_view asked, FileAnswer answer,
                                         FileCall call) {
  call.asked = std::string(asked);
  call.answer.name = answer.name;
  call.answer.error = answer.error;
  call.answer.missing = answer.missing;
  if (kind == Answer::ReadData) {
    // The data files are known by their digest: the replay reads its own copies.
    call.size = answer.bytes.size();
    call.digest = fnv1a64(answer.bytes);
  }
  answered(fileToken(kind, std::move(call)));
  return answer;
}

FileAnswer RecordingDevice::findDataFile(std::string_view name) {
  passOnTones();
  return answeredFile(Answer::FoundData, name, inner_.findDataFile(name));
}

FileAnswer RecordingDevice::readDataFile(std::string_view name) {
  passOnTones();
  return answeredFile(Answer::ReadData, name, inner_.readDataFile(name));
}

FileAnswer RecordingDevice::updateScoreFile(std::string_view name, const ScoreFileUpdate& update) {
  passOnTones();
  // The bytes the update was given are kept, so that the replay gives it the same.
  FileCall call;
  FileAnswer answer = inner_.updateScoreFile(name, [&](std::string_view now) {
    std::string head = update(now);
    call.read = true;
    call.answer.bytes = std::string(now);
    call.digest = fnv1a64(head);
    return head;
  });
  return answeredFile(Answer::UpdatedScores, name, std::move(answer), std::move(call));
}

}  // namespace tapes
