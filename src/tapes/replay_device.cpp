/*
 * Plays a tape back to the game: a call such as takeKey or present takes the next token, checks
 * that its kind fits and returns the recorded answer. The taking helpers all go through next,
 * which counts the answer or throws. Callers then run afterAnswer, which uses up the notes behind
 * the answer, so that the next token is an answer again. Clock values are rebuilt from the reading
 * before, so order matters. When paced, keepPace holds the game back to the shell's clock.
 * replayProgram turns the exceptions that stop a run into a status and a reason.
 */
#include "tapes/replay_device.h"

#include <cstring>
#include <utility>

#include "machine/control_flow.h"
#include "machine/key_buffer.h"
#include "program_version.h"
#include "tapes/tape_reader.h"

namespace tapes {

namespace {

// What the game asks of the device, or what the tape holds, in words; `file` names the file of a
// file operation.
std::string answerText(Answer kind, std::string_view file) {
  if (ClockCoder::isClock(kind)) return "a clock reading";
  switch (kind) {
    case Answer::NoKey:
    case Answer::Key:
      return "a key";
    case Answer::SameShift:
    case Answer::Shift:
      return "the modifier keys";
    case Answer::Presented:
    case Answer::PresentRefused:
      return "a frame shown";
    case Answer::NextPresent:
      return "the time of the next frame";
    case Answer::GraphicsOpened:
    case Answer::GraphicsRefused:
      return "the screen";
    case Answer::Slept:
      return "a sleep";
    case Answer::ShiftCleared:
      return "the modifier keys cleared";
    case Answer::Closed:
      return "the window closed";
    case Answer::TonesPlayed:
      return "tones played";
    case Answer::Woke:
      return "a sleep woken early";
    case Answer::FoundData:
      return "a look for " + std::string(file);
    case Answer::ReadData:
      return "a read of " + std::string(file);
    case Answer::UpdatedScores:
      return "an update of " + std::string(file);
    default:
      return "answer kind " + std::to_string(static_cast<int>(kind));
  }
}

std::string heldText(const Token& token) {
  return answerText(token.kind, token.file ? std::string_view(token.file->asked) : "");
}

// The version, named where it may be why a tape no longer fits.
std::string versionNote(const Tape& tape) {
  if (tape.header.programVersion == kProgramVersion) return "";
  return " (it was recorded by version " + tape.header.programVersion + ", and this is version " +
         kProgramVersion + ")";
}

}  // namespace

ReplayDevice::ReplayDevice(const Tape& tape, Device& shell, Options options)
    : tape_(tape),
      ownTokens_(std::make_unique<TokenList>(tape.tokens)),
      source_(ownTokens_.get()),
      shell_(shell),
      options_(std::move(options)) {}

ReplayDevice::ReplayDevice(const Tape& tape, TokenSource& tokens, Device& shell, Options options)
    : tape_(tape), source_(&tokens), shell_(shell), options_(std::move(options)) {}

// Accepts either kind, for calls whose answer lies in the kind itself; a call with one possible
// kind passes it twice. Only `a` is used to word a mismatch, so both should read the same in
// answerText.
const Token& ReplayDevice::take(Answer a, Answer b) {
  const Token* token = source_->peek();
  return next(token != nullptr && (token->kind == a || token->kind == b), a);
}

const Token& ReplayDevice::takeClock() {
  const Token* token = source_->peek();
  // ClockAfter only words the mismatch here; any clock kind is accepted.
  return next(token != nullptr && ClockCoder::isClock(token->kind), Answer::ClockAfter);
}

void ReplayDevice::diverge(std::string mismatch) const {
  // The answer at fault is not counted yet: after 41 answers given, the report names answer 42.
  TapeDiverged diverged{answers_ + 1};
  diverged.mismatch = std::move(mismatch);
  throw diverged;
}

const Token& ReplayDevice::next(bool wanted, Answer asked, std::string_view file) {
  const Token* held = source_->peek();
  if (held == nullptr) {
    // With no end on the tape, or one that says the run was stopped, running out of tokens is the
    // normal finish. With any other end, the game has asked for more than it did when recorded.
    if (!tape_.end || tape_.end->how == TapeEnd::How::Stopped) throw ReplayFinished{};
    diverge("the game asked for " + answerText(asked, file) + " after the tape's last answer");
  }
  const Token& token = *held;
  // Tested before `wanted`: the recorder writes Closed in place of the answer to the call that was
  // running, so it never matches what was asked. The notes are used up first because the caller,
  // unwound by the exception, will not do it.
  if (token.kind == Answer::Closed) {
    source_->advance();
    ++answers_;
    answerGiven();
    afterAnswer();
    throw WindowClosed{};
  }
  if (!wanted) {
    diverge("the game asked for " + answerText(asked, file) + " where the tape holds " +
            heldText(token));
  }
  source_->advance();
  ++answers_;
  answerGiven();
  return token;
}

void ReplayDevice::afterAnswer() {
  // Notes tell what happened without the game asking, so they are taken without raising answers_.
  for (const Token* note = source_->peek(); note != nullptr && isNote(note->kind);
       note = source_->peek()) {
    if (note->kind == Answer::Woke) {
      // The note holds a difference from the last clock reading: after a reading of 5000, a
      // difference of 1200 gives 6200. The recorded clock itself is not moved by it.
      const std::int64_t woke = clock_.last() + unzigzag(note->value);
      source_->advance();
      if (options_.paced) keepPace(woke);
      continue;
    }
    const std::uint64_t played = note->value;
    // Checked before anything is popped: with 2 tones queued, a note of 3 is a divergence.
    if (played > queue_.size()) {
      diverge("the tape plays " + std::to_string(played) + " tones where the game queued " +
              std::to_string(queue_.size()));
    }
    source_->advance();
    Tone tone;
    for (std::uint64_t i = 0; i < played; ++i) {
      queue_.tryPop(tone);
      // Unpaced, the tones are dropped, but they still leave the queue, so tonesWaiting falls as
      // it did in the recording.
      if (options_.paced) shell_.queueTone(tone);
    }
    if (options_.paced) shell_.tonesQueued();
  }
}

bool ReplayDevice::openGraphics() {
  const bool opened =
      take(Answer::GraphicsOpened, Answer::GraphicsRefused).kind == Answer::GraphicsOpened;
  afterAnswer();
  // A shell that cannot open its screen ends the replay as if the viewer had left, not as a
  // divergence.
  if (opened && !shell_.openGraphics()) throw ReplayLeft{};
  return opened;
}

void ReplayDevice::closeGraphics() {
  shell_.closeGraphics();
}

bool ReplayDevice::present(const Frame& frame, const Palette& palette) {
  const bool taken = take(Answer::Presented, Answer::PresentRefused).kind == Answer::Presented;
  afterAnswer();
  // A frame refused in the recording is neither counted nor digested, nor passed to the shell.
  if (!taken) return false;
  ++frames_;
  if (options_.digestFrames) {
    const std::uint64_t digest = framesDigest_.add(frame, palette);
    if (options_.keepFrameHashes) frameDigests_.push_back(digest);
  }
  if (options_.paced) {
    // At most one frame waits. A newer refused frame replaces it and a newer accepted one discards
    // it, so an old frame is never shown after a newer one.
    if (shell_.present(frame, palette)) {
      waitingFrame_.reset();
    } else {
      waitingFrame_ = frame;
      waitingPalette_ = palette;
    }
  } else {
    shell_.present(frame, palette);
  }
  return true;
}

std::int64_t ReplayDevice::nextPresentMicros() const {
  // The interface makes this call const, yet answering it moves the tape on and may pop tones.
  auto& self = const_cast<ReplayDevice&>(*this);
  const std::uint64_t value = self.take(Answer::NextPresent, Answer::NextPresent).value;
  self.afterAnswer();
  return clock_.last() + unzigzag(value);
}

std::string ReplayDevice::takeKey() {
  const Token& token = take(Answer::NoKey, Answer::Key);
  // Unpacked before afterAnswer, since the token may be gone once the notes behind it are read.
  const std::string key = token.kind == Answer::Key ? unpackKey(token.value) : "";
  afterAnswer();
  return key;
}

int ReplayDevice::shiftState() {
  const Token& token = take(Answer::SameShift, Answer::Shift);
  // SameShift leaves lastShift_ as it was, so a Shift of 3 followed by SameShift returns 3 twice.
  // The recorder also starts from 0, so a first SameShift means 0.
  if (token.kind == Answer::Shift) lastShift_ = static_cast<int>(token.value & 0xff);
  afterAnswer();
  return lastShift_;
}

void ReplayDevice::clearShiftState() {
  take(Answer::ShiftCleared, Answer::ShiftCleared);
  afterAnswer();
}

std::int64_t ReplayDevice::fineMicros() {
  const std::int64_t reading = clock_.decode(takeClock());
  afterAnswer();
  // Waits before returning, so the game gets the reading no earlier than its moment on the shell's
  // clock.
  if (options_.paced) keepPace(reading);
  return reading;
}

void ReplayDevice::sleepUntil(std::int64_t fineDeadline) {
  // Nothing waits for the deadline here, even when paced: the pause comes from a Woke note or from
  // the next clock reading, both through keepPace.
  take(Answer::Slept, Answer::Slept);
  clock_.slept(fineDeadline);
  afterAnswer();
}

void ReplayDevice::keepPace(std::int64_t recordedMicros) {
  try {
    // The first paced reading fixes the offset between the clocks: shell 9000 and recorded 2000
    // give 7000, so a recorded 2500 is due at 9500.
    if (!shellStart_) shellStart_ = shell_.fineMicros() - recordedMicros;
    const std::int64_t due = *shellStart_ + recordedMicros;
    // A sleep may end early on input, so the time is checked again and the keys are read after
    // each one.
    while (shell_.fineMicros() < due) {
      shell_.sleepUntil(due);
      watchForLeaving();
    }
    // Also looked at when no wait was needed, so Esc works while the replay runs behind.
    watchForLeaving();
    if (waitingFrame_ && shell_.present(*waitingFrame_, waitingPalette_)) waitingFrame_.reset();
  } catch (const WindowClosed&) {
    // The viewer closing the shell's window must not reach the game as WindowClosed, which stands
    // for a close on the tape.
    throw ReplayLeft{};
  }
}

void ReplayDevice::watchForLeaving() {
  // Empties the shell's keys up to an Esc; the others are discarded, as the game's keys come from
  // the tape.
  for (std::string key = shell_.takeKey(); !key.empty(); key = shell_.takeKey()) {
    if (key == std::string(1, keycode::kEsc)) throw ReplayLeft{};
  }
}

const FileCall* ReplayDevice::nextFileCall(Answer kind, std::string_view name) const {
  // Only looks, so callers can check the contents before the answer is taken. Null also covers a
  // Closed token, which next then handles.
  const Token* token = source_->peek();
  if (token == nullptr || token->kind != kind || !token->file || token->file->asked != name)
    return nullptr;
  return token->file.get();
}

std::shared_ptr<const FileCall> ReplayDevice::takeFile(Answer kind, std::string_view name,
                                                       std::optional<std::uint64_t> digest) {
  const FileCall* call = nextFileCall(kind, name);
  // Compared before next counts the answer, so that diverge reports this answer's number.
  if (call != nullptr && digest && call->digest != *digest)
    diverge("the game wrote other bytes to " + call->answer.name + " than the tape holds");
  // Kept by its own count: the token it came with may be gone once the notes after it are read.
  std::shared_ptr<const FileCall> taken = next(call != nullptr, kind, name).file;
  afterAnswer();
  return taken;
}

FileAnswer ReplayDevice::findDataFile(std::string_view name) {
  return takeFile(Answer::FoundData, name)->answer;
}

FileAnswer ReplayDevice::readDataFile(std::string_view name) {
  const FileCall* call = nextFileCall(Answer::ReadData, name);
  // A recorded failure is replayed as it was, without reading the shell's file; a token that does
  // not fit is left for next to report.
  if (call == nullptr || !call->answer.ok()) return takeFile(Answer::ReadData, name)->answer;
  // The bytes are this machine's, and must be the ones the tape was recorded with.
  FileAnswer here = shell_.readDataFile(name);
  if (!here.ok()) {
    throw TapeDiverged{answers_ + 1, call->answer.name +
                                         ": the tape was recorded with it, and the data folder's "
                                         "cannot be read (" +
                                         here.error + ")"};
  }
  // Sizes are compared first, so a file of another length is refused without being digested.
  if (here.bytes.size() != call->size ||
      (options_.dataDigests ? options_.dataDigests->of(here.name, here.bytes)
                            : fnv1a64(here.bytes)) != call->digest)
    throw TapeDiverged{answers_ + 1,
                       call->answer.name + " is not the one the tape was recorded with"};
  // Taken only once the file has passed, so the errors above number this answer. The tape holds no
  // bytes for a data file; the shell's are put in.
  FileAnswer answer = takeFile(Answer::ReadData, name)->answer;
  answer.bytes = std::move(here.bytes);
  return answer;
}

FileAnswer ReplayDevice::updateScoreFile(std::string_view name, const ScoreFileUpdate& update) {
  // The update is given the bytes the file held when recorded, and must write what it wrote
  // then; nothing reaches the disk.
  const FileCall* call = nextFileCall(Answer::UpdatedScores, name);
  std::optional<std::uint64_t> digest;
  // `read` is set when the recorded update was really called; otherwise it is not called here
  // either, and no digest is compared.
  if (call != nullptr && call->read) digest = fnv1a64(update(call->answer.bytes));
  FileAnswer answer = takeFile(Answer::UpdatedScores, name, digest)->answer;
  // These are the file's bytes from before the update, on the tape only to feed it.
  answer.bytes.clear();
  return answer;
}

std::string divergedReason(const Tape& tape, const TapeDiverged& diverged) {
  // A data file's reason stands alone, without the answer number or the version note.
  if (!diverged.dataFile.empty()) return diverged.dataFile;
  const std::string what = diverged.mismatch.empty()
                               ? "the game asked for what the tape does not hold"
                               : diverged.mismatch;
  return "the tape ends at answer " + std::to_string(diverged.answer) + ": " + what +
         versionNote(tape);
}

std::string endedEarlyReason(const Tape& tape, std::uint64_t answers, const Token* next) {
  std::string reason =
      "the program ended at answer " + std::to_string(answers) + ", before the tape did";
  if (next != nullptr) reason += ": the tape holds " + heldText(*next) + " next";
  return reason + versionNote(tape);
}

ReplayEnd replayProgram(const Tape& tape, const ReplayDevice& device,
                        const std::function<int()>& program) {
  try {
    const int status = program();
    // Tokens left over make the replay a failure whatever status the program returned.
    if (!device.atEnd()) {
      return {kReplayFailed, endedEarlyReason(tape, device.answersGiven(), device.nextToken())};
    }
    return {status, {}};
  } catch (const ReplayFinished&) {
    // A tape cut off before its end (said before it started) has not shown how the run ended.
    return {tape.end ? 0 : kReplayFailed, {}};
  } catch (const ReplayLeft&) {
    return {};
  } catch (const TapeDiverged& e) {
    return {kReplayFailed, divergedReason(tape, e)};
  }
}

}  // namespace tapes
