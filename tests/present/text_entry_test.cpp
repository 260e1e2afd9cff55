#include "present/text_entry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "menu/menu_test_support.h"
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
        EntryCase{"small letters become capitals", 13, {"a", "b", "c", kEnter}, "ABC"},
        EntryCase{"enter at once", 13, {kEnter}, ""},
        EntryCase{"esc at once", 13, {kEsc}, "NO NAME"},
        EntryCase{"esc after characters", 13, {"A", "7", kEsc}, "NO NAME"},
        EntryCase{"digits and blanks", 13, {" ", "4", "2", " ", kEnter}, " 42 "},
        EntryCase{"full field ignores more", 2, {"1", "2", "3", "x", " ", kEnter}, "12"},
        EntryCase{"full field still erases", 2, {"A", "B", "C", kBs, "D", kEnter}, "AD"},
        EntryCase{"backspace", 13, {"A", "B", kBs, "C", kEnter}, "AC"},
        EntryCase{"delete", 13, {"A", "B", deleteKey(), kEnter}, "A"},
        EntryCase{"left arrow", 13, {"A", "B", arrowLeft(), arrowLeft(), "Z", kEnter}, "Z"},
        EntryCase{
            "erase on empty does nothing", 13, {kBs, deleteKey(), arrowLeft(), "Q", kEnter}, "Q"},
        EntryCase{
            "other extended keys ignored",
            13,
            {"A", arrowRight(), arrowUp(), arrowDown(), KeyBuffer::extended(scan::kF1), kEnter},
            "A"},
        EntryCase{"S and K are letters, not erase keys", 13, {"A", "S", "K", kEnter}, "ASK"},
        EntryCase{"punctuation ignored", 13, {"-", ".", "A", "!", "\t", "\x7f", kEnter}, "A"},
        EntryCase{"thirteen characters",
                  13,
                  {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", kEnter},
                  "ABCDEFGHIJKLM"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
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
  KeyScript script;
  script.type({"a", "b", "c"})
      .then([&] {
        // Three cells echoed in the field's colour; the cursor cell after them flickers to black.
        for (int x : {56, 63, 64, 71, 72, 79}) EXPECT_EQ(m.screen.readPixel(x, 50), 30) << x;
        EXPECT_TRUE(allOfColour(m.screen, 80, 50, 87, 57, 0));
      })
      .type(kBs)
      .then([&] {
        // The third cell is blanked; the cell after it keeps whatever the cursor left (black).
        EXPECT_TRUE(allOfColour(m.screen, 72, 50, 79, 57, 0));
        EXPECT_EQ(m.screen.readPixel(71, 50), 30);
      })
      .type(kEnter);
  script.start(m.device);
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

}  // namespace
