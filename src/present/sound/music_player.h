#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/tone_queue.h"
#include "present/sound/tune_parser.h"

class ScreenServices;

// The queue entry of one note: the pitch for its sounding part, then its silent part. A pause is
// a silent entry.
Tone queueEntry(const TuneNote& note);

// The music-macro interpreter and its state, which carries from one tune to the next.
class MusicPlayer {
 public:
  // Queues the tune's notes. Waits while the queue is full; in foreground mode also until the tune
  // has played. Throws TuneError (the queue and the state untouched) on a faulty string.
  void play(ScreenServices& screen, std::string_view tune);

  const MusicState& state() const { return state_; }
  // While set, every string played is appended to `log` (for the runner and tests).
  void setLog(std::vector<std::string>* log) { log_ = log; }

 private:
  MusicState state_;
  std::vector<std::string>* log_ = nullptr;
};
