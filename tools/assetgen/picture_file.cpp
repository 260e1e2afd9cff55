/*
 * Writes the header and the pixels to one stream and tests it once at the end, which also catches
 * a failed open.
 */
#include "picture_file.h"

#include <fstream>
#include <stdexcept>

void writePictureFile(const std::filesystem::path& file, const Frame& frame) {
  // 64000 is 0xFA00, so the last two bytes are 0x00 and 0xFA.
  const unsigned char header[7] = {
      0xFD, 0x00, 0xA0, 0x00, 0x00, kScreenPixels & 0xFF, (kScreenPixels >> 8) & 0xFF};
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(frame.data()),
            static_cast<std::streamsize>(frame.size()));
  if (!out) throw std::runtime_error(file.string() + ": cannot be written");
}
