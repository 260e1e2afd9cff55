#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tapes/frame_digester.h"

namespace {

Frame patterned() {
  Frame frame{};
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37 % 251);
  return frame;
}

Palette ramp() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4),
                  static_cast<std::uint8_t>(63 - i % 64)};
  return palette;
}

std::size_t at(int x, int y) {
  return static_cast<std::size_t>(y * kScreenWidth + x);
}

// The digests the golden tapes' frame digests were made with: the definition must not move.
TEST(FrameDigest, KeepsItsDefinition) {
  Frame lastLit{};
  lastLit[kScreenPixels - 1] = 1;
  struct Case {
    const char* what;
    Frame frame;
    Palette palette;
    std::uint64_t digest;
  };
  const std::vector<Case> cases = {
      {"a dark frame, a black palette", Frame{}, Palette{}, 0xc6b21d48ebbab025},
      {"the last pixel lit", lastLit, Palette{}, 0x13b21d48ebbab025},
      {"a pattern and a ramp", patterned(), ramp(), 0x7e7f70faad5e3122},
  };
  for (const Case& c : cases) EXPECT_EQ(tapes::frameDigest(c.frame, c.palette), c.digest) << c.what;
}

// Each step changes the frame or the palette shown before it; the digester, carrying what it
// kept from the frames before, gives each frame the digest it has on its own. The run starts
// from a busy frame, and from a dark one (as most of a game's screen is).
TEST(FrameDigester, GivesEveryFrameOfARunItsOwnDigest) {
  struct Step {
    const char* what;
    std::function<void(Frame&, Palette&)> change;
  };
  const std::vector<Step> steps = {
      {"the first frame", [](Frame&, Palette&) {}},
      {"the same frame again", [](Frame&, Palette&) {}},
      {"two rows apart", [](Frame& f, Palette&) { ++f[at(1, 10)], ++f[at(2, 160)]; }},
      {"the lower of them back", [](Frame& f, Palette&) { --f[at(2, 160)]; }},
      {"the last pixel", [](Frame& f, Palette&) { ++f[kScreenPixels - 1]; }},
      {"the first pixel", [](Frame& f, Palette&) { ++f[0]; }},
      {"the last pixel of a middle row", [](Frame& f, Palette&) { ++f[at(319, 99)]; }},
      {"the first pixel of the next row", [](Frame& f, Palette&) { ++f[at(0, 100)]; }},
      {"a shape moved down a row",
       [](Frame& f, Palette&) {
         for (int x = 100; x < 140; ++x) f[at(x, 40)] = 0, f[at(x, 50)] = 7;
       }},
      {"the first pixel back, a lower one changed",
       [](Frame& f, Palette&) {
         --f[0];
         ++f[at(7, 120)];
       }},
      {"the palette only", [](Frame&, Palette& p) { p[200].g ^= 1; }},
      {"a row changed and then changed back",
       [](Frame& f, Palette&) { f[at(5, 150)] = static_cast<std::uint8_t>(f[at(5, 150)] + 1); }},
      {"... back",
       [](Frame& f, Palette&) { f[at(5, 150)] = static_cast<std::uint8_t>(f[at(5, 150)] - 1); }},
      {"the whole frame", [](Frame& f, Palette&) { f.fill(3); }},
  };
  struct Start {
    const char* what;
    Frame frame;
  };
  for (const Start& start :
       {Start{"from a busy frame", patterned()}, Start{"from a dark frame", {}}}) {
    Frame frame = start.frame;
    Palette palette = ramp();
    tapes::FrameDigester digester;
    for (const Step& step : steps) {
      step.change(frame, palette);
      EXPECT_EQ(digester.digest(frame, palette), tapes::frameDigest(frame, palette))
          << step.what << ", " << start.what;
    }
  }
}

}  // namespace
