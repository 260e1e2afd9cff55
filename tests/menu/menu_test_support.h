#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "machine/key_buffer.h"
#include "present/colours.h"
#include "present/places.h"

inline const std::string kEnterKey(1, keycode::kEnter);
inline const std::string kEscKey(1, keycode::kEsc);
inline const std::string kBackspaceKey(1, keycode::kBackspace);
inline std::string arrowUp() {
  return KeyBuffer::extended(scan::kUp);
}
inline std::string arrowDown() {
  return KeyBuffer::extended(scan::kDown);
}
inline std::string arrowLeft() {
  return KeyBuffer::extended(scan::kLeft);
}
inline std::string arrowRight() {
  return KeyBuffer::extended(scan::kRight);
}
inline std::string deleteKey() {
  return KeyBuffer::extended(scan::kDelete);
}

// Keys typed while the game runs, one step every `gap` of virtual time, so that each arrives
// after any flush of pending keys that the screen makes first. A check runs at its own moment,
// before the next key. When the script is done, a wait that would never end stops the test with
// ScriptEnded instead of hanging it.
class KeyScript {
 public:
  KeyScript& type(std::string key) { return typeTogether({std::move(key)}); }
  KeyScript& type(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys) type(key);
    return *this;
  }
  // Several keys at one moment: all of them are waiting when the game next polls.
  KeyScript& typeTogether(std::vector<std::string> keys) {
    steps_.push_back(Step{std::move(keys), {}});
    return *this;
  }
  KeyScript& then(std::function<void()> check) {
    steps_.push_back(Step{{}, std::move(check)});
    return *this;
  }

  void start(HeadlessDevice& device, std::int64_t gap = 2000) {
    auto state = std::make_shared<State>(State{std::move(steps_), 0, false});
    HeadlessDevice* dev = &device;
    device.setWakeup(device.now() + gap, [state, dev, gap] {
      if (state->next == state->steps.size()) {
        if (state->armedEnd) throw ScriptEnded{};
        state->armedEnd = true;
        dev->setWakeupTime(dev->now() + kGiveUpMicros);
        return;
      }
      Step& step = state->steps[state->next++];
      if (step.check) step.check();
      for (const std::string& key : step.keys) dev->pushKey(key);
      dev->setWakeupTime(dev->now() + gap);
    });
  }

 private:
  static constexpr std::int64_t kGiveUpMicros = 60LL * 1000000;
  struct Step {
    std::vector<std::string> keys;
    std::function<void()> check;
  };
  struct State {
    std::vector<Step> steps;
    std::size_t next;
    bool armedEnd;
  };
  std::vector<Step> steps_;
};

// A font whose every glyph is the top row of its cell: a drawn character shows as 8 pixels at
// (x..x+7, y) in its colour, and a blank shows nothing.
inline void useLineFont(Game& game) {
  for (std::string& glyph : game.font.glyphs) glyph = "R7";
}

// True when every pixel of the rectangle has the colour.
inline bool allOfColour(const ScreenServices& screen, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen.readPixel(x, y) != colour) return false;
    }
  }
  return true;
}
inline bool allOfColour(const ScreenServices& screen, const place::Rect& r, int colour) {
  return allOfColour(screen, r.x1, r.y1, r.x2, r.y2, colour);
}
