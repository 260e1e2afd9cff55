// Any bytes as FONT.DAT: the item reader either gives 36 well-formed items or fails, and every
// item run as a drawing string, alone and through drawText at the screen's edges, either draws
// (inside the frame: AddressSanitizer guards the rest) or fails with ScreenError, and soon (the
// run's -timeout catches one that does not).
// drawText's glyphs go in the screen's last cell, so that most of each falls off it.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/game.h"
#include "fuzz_support.h"
#include "headless/headless_device.h"
#include "present/screen_services.h"
#include "present/text_items.h"
#include "present/vector_font.h"

namespace {

void checkItems(std::string_view text, const std::vector<std::string>& items) {
  if (items.size() != 36) propertyFailed("the reader did not give 36 items");
  const bool anyQuote = text.find('"') != std::string_view::npos;
  for (const std::string& item : items) {
    if (!anyQuote && (item.find(',') != std::string::npos || item.find('\r') != std::string::npos ||
                      item.find('\n') != std::string::npos)) {
      propertyFailed("an unquoted item holds a comma or a line break");
    }
    if (!anyQuote && !item.empty() && item.back() == ' ') {
      propertyFailed("an unquoted item keeps a trailing blank");
    }
  }
}

void drawEach(ScreenServices& screen, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    try {
      screen.runDrawString(item);
    } catch (const ScreenError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  enterScratchFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = asText(data, size);
  std::vector<std::string> items;
  try {
    items = readTextItems(text, 36);
  } catch (const std::runtime_error&) {
    return 0;
  }
  checkItems(text, items);

  HeadlessDevice device;
  ScreenServices screen(device);
  Game game(screen);
  screen.setGraphicsMode();
  drawEach(screen, items);  // one after the other: the pen carries from string to string

  // The game's own path: the file read by loadFont, each glyph drawn by drawText.
  writeScratchFile("FONT.DAT", text);
  try {
    loadFont(game.screen, game.font);
  } catch (const std::runtime_error&) {
    propertyFailed("loadFont failed on a file the item reader read");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (game.font.glyphs[i] != items[i]) propertyFailed("loadFont read other items");
  }
  static const char kAll[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  {
    const int x0 = 312, y0 = 192;  // the last cell of the screen: most of a glyph falls off it
    for (const char c : std::string_view(kAll)) {
      int x = x0;
      try {
        drawText(game.screen, game.font, x, y0, 15, std::string(1, c));
      } catch (const ScreenError&) {
        continue;
      }
      if (x != x0 + 8) propertyFailed("drawText did not advance by 8");
    }
  }
  return 0;
}
