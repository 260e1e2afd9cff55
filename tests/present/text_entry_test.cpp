#include "present/text_entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/menu_test_support.h"
#include "menu/settings.h"
#include "scores/scoreboard.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

struct EntryCase {
  const char* what;
  int maxLength;
  std::vector<std::string> keys;
  std::string result;
};

class TextEntryKeys : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TextEntryKeys, GiveTheirText) {
  const EntryCase& c = GetParam();
  TestMachine m;
  KeyScript script;
  for (const std::string& key : c.keys) script.type(key);
  script.start(m.device);
  EXPECT_EQ(TextEntryField(m.screen, m.game.font, 56, 50, 30, c.maxLength), c.result);
}

const std::string kEnter = kEnterKey;
const std::string kEsc = kEscKey;
const std::string kBs = kBackspaceKey;

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEntryKeys,
    ::testing::Values(
        EntryCase{.what = "small letters become capitals",
                  .maxLength = 13,
                  .keys = {"a", "b", "c", kEnter},
                  .result = "ABC"},
        EntryCase{.what = "enter at once", .maxLength = 13, .keys = {kEnter}, .result = ""},
        EntryCase{.what = "esc at once", .maxLength = 13, .keys = {kEsc}, .result = "NO NAME"},
        EntryCase{.what = "esc after characters",
                  .maxLength = 13,
                  .keys = {"A", "7", kEsc},
                  .result = "NO NAME"},
        EntryCase{.what = "digits and blanks",
                  .maxLength = 13,
                  .keys = {" ", "4", "2", " ", kEnter},
                  .result = " 42 "},
        EntryCase{.what = "full field ignores more",
                  .maxLength = 2,
                  .keys = {"1", "2", "3", "x", " ", kEnter},
                  .result = "12"},
        EntryCase{.what = "full field still erases",
                  .maxLength = 2,
                  .keys = {"A", "B", "C", kBs, "D", kEnter},
                  .result = "AD"},
        EntryCase{.what = "backspace",
                  .maxLength = 13,
                  .keys = {"A", "B", kBs, "C", kEnter},
                  .result = "AC"},
        EntryCase{.what = "delete",
                  .maxLength = 13,
                  .keys = {"A", "B", deleteKey(), kEnter},
                  .result = "A"},
        EntryCase{.what = "left arrow",
                  .maxLength = 13,
                  .keys = {"A", "B", arrowLeft(), arrowLeft(), "Z", kEnter},
                  .result = "Z"},
        EntryCase{.what = "erase on empty does nothing",
                  .maxLength = 13,
                  .keys = {kBs, deleteKey(), arrowLeft(), "Q", kEnter},
                  .result = "Q"},
        EntryCase{.what = "other extended keys ignored",
                  .maxLength = 13,
                  .keys = {"A", arrowRight(), arrowUp(), arrowDown(),
                           KeyBuffer::extended(scan::kF1), kEnter},
                  .result = "A"},
        EntryCase{.what = "S and K are letters, not erase keys",
                  .maxLength = 13,
                  .keys = {"A", "S", "K", kEnter},
                  .result = "ASK"},
        EntryCase{.what = "punctuation ignored",
                  .maxLength = 13,
                  .keys = {"-", ".", "A", "!", "\t", "\x7f", kEnter},
                  .result = "A"},
        EntryCase{
            .what = "thirteen characters",
            .maxLength = 13,
            .keys = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", kEnter},
            .result = "ABCDEFGHIJKLM"}),
    [](const ::testing::TestParamInfo<EntryCase>& testCase) {
      std::string name;
      for (const char* p = testCase.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST(TextEntryField, DiscardsKeysTypedBeforeItStarts) {
  TestMachine m;
  for (const char* key : {"X", "Y", "\r"}) m.device.pushKey(key);
  KeyScript().type({"z", kEnter}).start(m.device);
  EXPECT_EQ(TextEntryField(m.screen, m.game.font, 140, 178, 74, 2), "Z");
}

TEST(TextEntryField, EchoesAtItsPlaceAndErasesTheLastCell) {
  TestMachine m;
  useLineFont(m.game);
  m.screen.fillBox(40, 40, 200, 70, 9);  // whatever stood there before
  // The frames the window was given since the last check: the cursor cell as it was shown.
  Frame lastShown{};
  int cursorShown = 0, blackShown = 0;
  int cursorX = 80;
  m.device.onPresent([&](const Frame& frame, const Palette&) {
    lastShown = frame;
    const auto cell = [&](int x, int y) { return frame[static_cast<std::size_t>(y * 320 + x)]; };
    if (cell(cursorX + 2, 52) == colour::kCursorFill &&
        cell(cursorX + 1, 51) == colour::kCursorFrame)
      ++cursorShown;
    bool black = true;
    for (int y = 50; y <= 57; ++y) {
      for (int x = cursorX; x <= cursorX + 7; ++x) black = black && cell(x, y) == 0;
    }
    if (black) ++blackShown;
  });
  const auto shownPixel = [&](int x, int y) {
    return lastShown[static_cast<std::size_t>(y * 320 + x)];
  };
  KeyScript script;
  script.type({"a", "b", "c"})
      .then([&] {
        // Three cells echoed in the field's colour; the cursor cell after them blinks: shown
        // with the cursor and black, and never with a character in it.
        for (int x : {56, 63, 64, 71, 72, 79}) EXPECT_EQ(shownPixel(x, 50), 30) << x;
        EXPECT_GT(cursorShown, 0);
        EXPECT_GT(blackShown, 0);
        EXPECT_TRUE(allOfColour(m.screen, 80, 50, 87, 50, 0));
        cursorShown = blackShown = 0;
        cursorX = 72;
      })
      .type(kBs)
      .then([&] {
        // The third cell is blanked; the cursor flickers there now, and the cell after it keeps
        // whatever the cursor left (black).
        EXPECT_EQ(shownPixel(72, 50), 0);
        EXPECT_EQ(shownPixel(71, 50), 30);
        EXPECT_GT(cursorShown, 0);
        EXPECT_GT(blackShown, 0);
        for (int y = 50; y <= 57; ++y) {
          for (int x = 80; x <= 87; ++x) EXPECT_EQ(shownPixel(x, y), 0) << x << "," << y;
        }
        EXPECT_TRUE(allOfColour(m.screen, 72, 50, 79, 50, 0));
        EXPECT_EQ(m.screen.readPixel(71, 50), 30);
      })
      .type(kEnter);
  // Keys far enough apart for the cursor to blink between them.
  script.start(m.device, 300000);
  EXPECT_EQ(TextEntryField(m.screen, m.game.font, 56, 50, 30, 13), "AB");
  // Nothing is drawn at the end: the echo stays, the cursor cell is black, the rest untouched.
  EXPECT_EQ(m.screen.readPixel(56, 50), 30);
  EXPECT_EQ(m.screen.readPixel(64, 50), 30);
  EXPECT_TRUE(allOfColour(m.screen, 72, 50, 79, 57, 0));
  EXPECT_TRUE(allOfColour(m.screen, 80, 50, 87, 57, 0));  // where the cursor once stood
  EXPECT_EQ(m.screen.readPixel(88, 50), 9);
  EXPECT_EQ(m.screen.readPixel(55, 50), 9);
  EXPECT_EQ(m.screen.readPixel(56, 49), 9);
}

TEST(TextEntryField, EscLeavesTheTypedCharactersVisible) {
  TestMachine m;
  useLineFont(m.game);
  KeyScript().type({"a", "b", kEsc}).start(m.device);
  EXPECT_EQ(TextEntryField(m.screen, m.game.font, 122, 170, 74, 2), "NO NAME");
  EXPECT_EQ(m.screen.readPixel(122, 170), 74);
  EXPECT_EQ(m.screen.readPixel(137, 170), 74);
  EXPECT_TRUE(allOfColour(m.screen, 138, 170, 145, 177, 0));
}

// What the window showed: each frame the device took while an entry field ran, seen at the
// field's cursor cell.
struct ShownFrame {
  std::int64_t at;
  bool cursor;  // either of the cursor's colours in the cell
  bool glyph;   // the line font's first typed character in the cell
};

struct FieldCaller {
  const char* what;
  std::function<void(Game&)> run;
  int x, y, colour;
};

void nameEntryOfRowOne(Game& game) {
  loadDefaultScoreTable(game);
  game.state.score = 100000;
  insertNewScore(game);
  showScoreTable(game);
}

const FieldCaller kCallers[] = {
    {.what = "name entry", .run = nameEntryOfRowOne, .x = 56, .y = 50, .colour = 30},
    {.what = "set speed",
     .run = [](Game& game) { setSpeed(game); },
     .x = 140,
     .y = 178,
     .colour = colour::kSettingsEntry},
    {.what = "set level",
     .run = [](Game& game) { setLevel(game); },
     .x = 122,
     .y = 170,
     .colour = colour::kSettingsEntry},
};

TEST(TextEntryFieldShown, TheCursorReachesTheWindowAndATypedCharacterAtOnce) {
  constexpr std::int64_t kWaitMicros = 2000000;
  // Every frame taken, and a window refreshed 60 times a second.
  for (const std::int64_t refresh : {std::int64_t{0}, std::int64_t{16667}}) {
    for (const FieldCaller& caller : kCallers) {
      SCOPED_TRACE(std::string(caller.what) + ", refresh " + std::to_string(refresh));
      TempDir dir;  // the name entry's table is saved
      ScopedEnvironment cwd(dir.path());
      HeadlessDevice::Options options = TestMachine::options();
      options.refreshMicros = refresh;
      HeadlessDevice device(options);
      ScreenServices screen(device);
      Game game(screen);
      screen.setGraphicsMode();
      useLineFont(game);

      std::vector<ShownFrame> shown;
      device.onPresent([&](const Frame& frame, const Palette&) {
        auto at = [&](int x, int y) { return frame[static_cast<std::size_t>(y * 320 + x)]; };
        const int x = caller.x, y = caller.y;
        shown.push_back(
            ShownFrame{.at = device.now(),
                       .cursor = at(x + 2, y + 2) == colour::kCursorFill ||
                                 at(x + 1, y + 1) == colour::kCursorFrame,
                       .glyph = at(x, y) == caller.colour && at(x + 7, y) == caller.colour});
      });
      std::size_t framesWaiting = 0;
      std::int64_t keyAt = 0;
      KeyScript()
          .then([&] {
            framesWaiting = shown.size();
            keyAt = device.now();
            device.pushKey("a");
          })
          .type({kEnter, "x"})
          .start(device, kWaitMicros);
      caller.run(game);

      ASSERT_GT(framesWaiting, 0u);
      // A field that spun would offer a frame at every poll, thousands of them.
      EXPECT_LE(framesWaiting, 40u);
      std::size_t withCursor = 0;
      for (std::size_t i = 0; i < framesWaiting; ++i) withCursor += shown[i].cursor ? 1u : 0u;
      EXPECT_GE(3 * withCursor, framesWaiting) << withCursor << " of " << framesWaiting;
      // And it stays there long enough to be seen: a blink, not a glint. From the first frame with
      // the cursor to the key, each frame stands on the window until the next.
      std::size_t first = 0;
      while (first < framesWaiting && !shown[first].cursor) ++first;
      ASSERT_LT(first, framesWaiting);
      std::int64_t cursorMicros = 0;
      for (std::size_t i = first; i < framesWaiting; ++i) {
        const std::int64_t until = i + 1 < framesWaiting ? shown[i + 1].at : keyAt;
        if (shown[i].cursor) cursorMicros += until - shown[i].at;
      }
      const std::int64_t waitMicros = keyAt - shown[first].at;
      EXPECT_GE(100 * cursorMicros, 35 * waitMicros)
          << "the cursor stood " << cursorMicros << " of " << waitMicros << " us";
      ASSERT_GT(shown.size(), framesWaiting);
      EXPECT_TRUE(shown[framesWaiting].glyph) << "the first frame after the key";
      for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i].at - shown[i - 1].at, refresh) << "frame " << i;
      }
    }
  }
}

}  // namespace
