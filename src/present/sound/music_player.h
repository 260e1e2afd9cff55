#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/device_clock.h"
#include "machine/device_speaker.h"
#include "machine/tone_queue.h"
#include "present/sound/tune_parser.h"

// The queue entry of one note: the pitch for its sounding part, then its silent part. A pause is
// a silent entry.
Tone queueEntry(const TuneNote& note);

// How the player waits: until the fine clock reaches the deadline, the machine running meanwhile
// (the frame shown when it has changed).
using WaitUntil = std::function<void(std::int64_t fineDeadline)>;

// The music-macro interpreter and its state, which carries from one tune to the next, on the
// device's speaker and clock.
class MusicPlayer {
 public:
  MusicPlayer(Speaker& speaker, Clock& clock) : speaker_(speaker), clock_(clock) {}

  // Queues the tune's notes. Waits while the queue is full; in foreground mode also until the tune
  // has played. Throws TuneError (the queue and the state untouched) on a faulty string.
  void play(std::string_view tune, const WaitUntil& waitUntil);

  const MusicState& state() const { return state_; }
  // While set, every string played is appended to `log` (for the runner and tests).
  void setLog(std::vector<std::string>* log) { log_ = log; }

 private:
  Speaker& speaker_;
  Clock& clock_;
  MusicState state_;
  std::vector<std::string>* log_ = nullptr;
};
