/*
 * Turns one palette-indexed screen frame into an RGB PNG file. It works in three stages: open the
 * file and the libpng structs, expand the whole frame into an RGB buffer with a pointer to each
 * row, then hand those rows to libpng in one call. The file closes itself on each way out, while
 * the libpng structs are destroyed by hand on each path.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

void writeFramePng(const std::string& path, const Frame& frame, const Palette& palette) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error(path + ": cannot be written");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: out of memory");
  }
  std::vector<png_byte> rows(static_cast<std::size_t>(kScreenPixels) * 3);
  for (int i = 0; i < kScreenPixels; ++i) {
    // The frame holds palette indexes, and a palette entry holds levels that widenLevel converts
    // for the 8-bit channels declared below.
    const Rgb6& c = palette[frame[static_cast<std::size_t>(i)]];
    rows[static_cast<std::size_t>(i) * 3 + 0] = widenLevel(c.r);
    rows[static_cast<std::size_t>(i) * 3 + 1] = widenLevel(c.g);
    rows[static_cast<std::size_t>(i) * 3 + 2] = widenLevel(c.b);
  }
  std::vector<png_bytep> rowPointers(kScreenHeight);
  // libpng takes one pointer per row into the shared buffer: at 320 pixels wide, row 1 starts at
  // byte 960.
  for (int y = 0; y < kScreenHeight; ++y)
    rowPointers[static_cast<std::size_t>(y)] =
        &rows[static_cast<std::size_t>(y) * kScreenWidth * 3];
  // libpng reports errors by jumping back here. Both vectors are built before this point, so the
  // jump skips no destructor; keep new C++ objects above it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(path + ": PNG write failed");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
}
