// Any bytes as tune strings (one a line, played in order so the player's state carries): each
// playTune either throws a std::exception, leaving the state and the queue as they were, or queues
// tones of finite, positive length at a pitch in the game's range or silence. A second machine
// plays the same tunes through the voice, with the queue filling up and foreground waits, on a
// bounded virtual clock.
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "../support/screen_probe.h"
#include "fuzz_support.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "machine/tone_queue.h"
#include "present/screen_services.h"

namespace {

// The C of octave 0 and the B of octave 6, with room for rounding.
constexpr double kLowestHz = 65.0;
constexpr double kHighestHz = 7950.0;
// A whole note at the slowest tempo, dotted many times, is below 16 s.
constexpr std::int64_t kLongestMicros = 16000000;

HeadlessDevice::Options boundedClock() {
  HeadlessDevice::Options options;
  options.stopAtMicros = 20LL * 1000000;  // twenty seconds of music at most
  return options;
}

// Takes every tone off the queue as soon as it is queued and checks it.
class CheckingDevice : public HeadlessDevice {
 public:
  CheckingDevice() : HeadlessDevice(boundedClock()) {}
  void tonesQueued() override {
    Tone tone;
    while (tones().tryPop(tone)) {
      if (!std::isfinite(tone.frequencyHz) ||
          (tone.frequencyHz != 0.0 &&
           (tone.frequencyHz < kLowestHz || tone.frequencyHz > kHighestHz))) {
        propertyFailed("a tone at " + std::to_string(tone.frequencyHz) + " Hz");
      }
      if (tone.durationMicros <= 0 || tone.restMicros < 0 ||
          tone.durationMicros + tone.restMicros > kLongestMicros) {
        propertyFailed("a tone of " + std::to_string(tone.durationMicros) + " + " +
                       std::to_string(tone.restMicros) + " us");
      }
      ++taken;
    }
  }
  std::size_t taken = 0;
};

std::vector<std::string> tunesOf(std::string_view text) {
  std::vector<std::string> tunes;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    tunes.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tunes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> tunes = tunesOf(asText(data, size));

  {
    CheckingDevice device;
    ScreenServices screen(device);
    for (const std::string& tune : tunes) {
      const MusicState before = ScreenProbe::music(screen).state();
      const std::size_t takenBefore = device.taken;
      try {
        screen.playTune(tune);
      } catch (const std::exception&) {
        if (!(ScreenProbe::music(screen).state() == before))
          propertyFailed("a failed tune changed the state");
        if (device.taken != takenBefore) propertyFailed("a failed tune queued tones");
      } catch (const ScriptEnded&) {
        break;  // a foreground tune longer than the virtual clock allows
      }
    }
  }

  HeadlessDevice device(boundedClock());
  ScreenServices screen(device);
  try {
    for (const std::string& tune : tunes) {
      try {
        screen.playTune(tune);
      } catch (const std::exception&) {
      }
    }
  } catch (const ScriptEnded&) {
  }
  return 0;
}
