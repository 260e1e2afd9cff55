/*
 * Checks a picture's header and size, then copies its pixels into the frame; the checks all come
 * before the copy, so a throw finds the frame still untouched.
 */
#include "present/picture_loader.h"

#include <cstring>
#include <string>

#include "present/screen_error.h"

void loadPictureInto(Frame& frame, std::string_view fileName, std::string_view bytes) {
  constexpr std::size_t kHeaderSize = 7;
  if (bytes.size() < kHeaderSize) {
    throw ScreenError(std::string(fileName) + ": shorter than its header");
  }
  // Unsigned, or where char is signed a byte from 0x80 up would turn negative and spoil the words
  // below. They are low byte first: 00 A0 reads as 0xA000.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const int segment = byte(1) | (byte(2) << 8);
  const int offset = byte(3) | (byte(4) << 8);
  const int length = byte(5) | (byte(6) << 8);
  if (segment != 0xA000 || offset != 0 || length != kScreenPixels) {
    throw ScreenError(std::string(fileName) + ": not a 320x200 screen picture");
  }
  if (bytes.size() - kHeaderSize < static_cast<std::size_t>(kScreenPixels)) {
    throw ScreenError(std::string(fileName) + ": shorter than its header says");
  }
  // What follows the screen is not read.
  std::memcpy(frame.data(), bytes.data() + kHeaderSize, kScreenPixels);
}
