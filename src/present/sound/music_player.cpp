#include "present/sound/music_player.h"

namespace {

// How long the player lets the machine run while the queue is full or plays out.
constexpr std::int64_t kIdleMicros = 1000;

}  // namespace

Tone queueEntry(const TuneNote& note) {
  return Tone{note.frequencyHz, note.soundMicros, note.silentMicros};
}

void MusicPlayer::play(std::string_view tune, const WaitUntil& waitUntil) {
  const ParsedTune parsed = parseTune(tune, state_);
  state_ = parsed.state;
  if (log_ != nullptr) log_->emplace_back(tune);
  if (parsed.notes.empty()) return;

  const auto idleBriefly = [&] { waitUntil(clock_.fineMicros() + kIdleMicros); };
  std::int64_t lastMicros = 0;
  for (const TuneNote& note : parsed.notes) {
    const Tone entry = queueEntry(note);
    // A full queue holds the game up until the voice has played enough of it; nothing is dropped.
    while (!speaker_.queueTone(entry)) {
      speaker_.tonesQueued();
      idleBriefly();
    }
    lastMicros = entry.durationMicros + entry.restMicros;
  }
  speaker_.tonesQueued();

  if (!state_.background) {
    // Foreground: back only when the tune has played. Once the queue is empty the voice has taken
    // the last entry, which ends at most its own duration later.
    while (speaker_.tonesWaiting() != 0) idleBriefly();
    waitUntil(clock_.fineMicros() + lastMicros);
  }
}
