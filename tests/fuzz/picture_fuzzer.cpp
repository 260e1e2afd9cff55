// Any bytes as a picture file: the load either fails with ScreenError or the frame becomes the
// 64000 bytes that follow the 7-byte header.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../support/screen_probe.h"
#include "fuzz_support.h"
#include "headless/headless_device.h"
#include "present/screen_services.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  enterScratchFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeScratchFile("FUZZ.PIC", asText(data, size));
  HeadlessDevice device;
  ScreenServices screen(device);
  screen.setGraphicsMode();
  // A frame no picture file is likely to hold, so a partial copy shows.
  for (int i = 0; i < kScreenPixels; ++i) {
    ScreenProbe::frame(screen)[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  const Frame before = screen.frame();
  try {
    screen.loadPicture("fuzz.pic");  // names are matched without regard to case
  } catch (const ScreenError&) {
    if (screen.frame() != before) propertyFailed("a failed load changed the frame");
    return 0;
  }
  if (size < 7 + static_cast<std::size_t>(kScreenPixels))
    propertyFailed("a file shorter than a screen was loaded");
  if (!std::equal(screen.frame().begin(), screen.frame().end(), data + 7)) {
    propertyFailed("the frame is not the file's 64000 bytes");
  }
  return 0;
}
