#pragma once

#include <string_view>
#include <vector>

#include "platform/tone_queue.h"
#include "present/sound/tune_parser.h"

class ScreenServices;

// The queue entries of one note: the pitch for its sounding part, then 0 Hz for its silent part
// unless that is shorter than one timer step. A pause is one silent entry.
std::vector<Tone> queueEntries(const TuneNote& note);

// The music-macro interpreter and its state, which carries from one tune to the next.
class MusicPlayer {
 public:
  // Queues the tune's notes. Waits while the queue is full; in foreground mode also until the tune
  // has played. Throws TuneError (the queue and the state untouched) on a faulty string.
  void play(ScreenServices& screen, std::string_view tune);

  const MusicState& state() const { return state_; }

 private:
  MusicState state_;
};
