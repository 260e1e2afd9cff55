#include "present/sound/music_player.h"

#include "present/screen_services.h"

Tone queueEntry(const TuneNote& note) {
  return Tone{note.frequencyHz, note.soundMicros, note.silentMicros};
}

void MusicPlayer::play(ScreenServices& screen, std::string_view tune) {
  const ParsedTune parsed = parseTune(tune, state_);
  state_ = parsed.state;
  if (log_ != nullptr) log_->emplace_back(tune);
  if (parsed.notes.empty()) return;

  Device& device = screen.device();
  ToneQueue& queue = device.tones();
  std::int64_t lastMicros = 0;
  for (const TuneNote& note : parsed.notes) {
    const Tone entry = queueEntry(note);
    // A full queue holds the game up until the voice has played enough of it; nothing is dropped.
    while (!queue.tryPush(entry)) {
      device.tonesQueued();
      screen.idleBriefly();
    }
    lastMicros = entry.durationMicros + entry.restMicros;
  }
  device.tonesQueued();

  if (!state_.background) {
    // Foreground: back only when the tune has played. Once the queue is empty the voice has taken
    // the last entry, which ends at most its own duration later.
    while (!queue.empty()) screen.idleBriefly();
    screen.sleepUntilFine(screen.fineMicros() + lastMicros);
  }
}

void ScreenServices::playTune(std::string_view tune) {
  music_.play(*this, tune);
}
