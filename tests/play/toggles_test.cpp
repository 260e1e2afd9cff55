#include "play/toggles.h"

#include "play_fixture.h"

namespace {

class TogglesTest : public PlayTest {
 protected:
  // Runs `toggle`, noting the colour of palette entry 0 each millisecond meanwhile.
  std::vector<Rgb6> backgroundDuring(void (*toggle)(Game&)) {
    std::vector<Rgb6> seen;
    std::function<void()> look = [&] {
      seen.push_back(machine.screen.palette()[0]);
      machine.device.setWakeupTime(machine.device.now() + 1000);
    };
    machine.device.setWakeup(machine.device.now() + 1000, look);
    toggle(game);
    machine.device.clearWakeup();
    return seen;
  }
};

const Rgb6 kBlack{0, 0, 0};
const Rgb6 kDarkRed{14, 0, 0};

TEST_F(TogglesTest, EachToggleFlipsItsSettingUnderADarkRedFlashOfTheBackground) {
  for (auto* toggle : {toggleSound, togglePreview}) {
    int& setting = toggle == toggleSound ? state.soundOn : state.previewOn;
    for (const int before : {1, 0}) {
      setting = before;
      const std::vector<Rgb6> seen = backgroundDuring(toggle);
      EXPECT_EQ(setting, 1 - before);
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.front(), kDarkRed);
      EXPECT_EQ(machine.screen.palette()[0], kBlack);
    }
  }
}

// Switching the sound off only keeps new tunes from starting: the row tune already queued plays
// to its end.
TEST_F(TogglesTest, SoundOffLeavesTheQueuedTunesToPlay) {
  state.soundOn = 1;
  machine.screen.playTune("mbt255l63");
  machine.screen.playTune("o5eco4eco3eco2eco1eco0ec");
  const std::size_t queued = machine.device.tones().size();
  ASSERT_EQ(queued, 12u);
  const std::int64_t start = machine.device.now();
  toggleSound(game);
  EXPECT_EQ(state.soundOn, 0);
  // The flash lasts a clock tick or two; the voice takes a few of the 15 ms notes meanwhile.
  EXPECT_GE(machine.device.tones().size(), queued - 4);
  while (!machine.device.tones().empty()) {
    machine.screen.sleepUntilFine(machine.screen.fineMicros() + 1000);
  }
  EXPECT_GE(machine.device.now() - start, 150000) << "all twelve notes played out";
}

TEST_F(TogglesTest, PreviewOffClearsTheBoxAndPreviewOnSaysWait) {
  game.font.glyphs.fill("d7");  // every glyph a stroke down its left edge
  fillPlace(machine.screen, place::kPreviewBox, 7);
  state.previewOn = 1;
  togglePreview(game);
  EXPECT_EQ(countColour(place::kPreviewBox, kPanelColour), 41 * 21);

  togglePreview(game);
  EXPECT_EQ(state.previewOn, 1);
  for (const int x : {10, 18, 26, 34})
    EXPECT_EQ(pixel(x, 20), 88) << "a letter of \"wait\" at x " << x;
  EXPECT_EQ(countColour(place::kPreviewBox, 88), 4 * 8);
}

}  // namespace
