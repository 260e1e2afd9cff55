/*
 * Turns pixels into 8-bit PNG files through libpng. A palette-indexed frame is cropped, enlarged
 * and widened to RGB bytes, while ready-made RGBA bytes are only checked for size. Both routes end
 * in one writer, which takes tightly packed rows from the top down and throws std::runtime_error
 * when the file cannot be opened or libpng fails.
 */
#include "png/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace png {

namespace {

// `channels` bytes a pixel: 3 for RGB, 4 for RGBA.
void writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.string().c_str(), "wb"), &std::fclose);
  if (!out) throw std::runtime_error(file.string() + ": cannot be written");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Covers both failures: libpng accepts a null `png` here, and a null `info` is skipped.
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng: out of memory");
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // The rows point into `pixels` without copying; the cast only satisfies libpng's non-const row
  // type.
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(&pixels[y * rowBytes]);
  // A libpng error jumps back here with a nonzero result. `out` and `rows` are built before this
  // point, so the jump bypasses neither destructor and the throw releases both.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(file.string() + ": PNG write failed");
  }
  png_init_io(png, out.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace

void writeFramePng(const std::filesystem::path& file, const Frame& frame, const Palette& palette) {
  writeFramePng(file, frame, palette, 0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
}

void writeFramePng(const std::filesystem::path& file, const Frame& frame, const Palette& palette,
                   int x1, int y1, int x2, int y2, int scale) {
  // Both corners are inclusive: x1 = 10, x2 = 19 at scale 3 gives 30 pixels.
  const int width = (x2 - x1 + 1) * scale, height = (y2 - y1 + 1) * scale;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division repeats each source pixel: with x1 = 10 and scale 3, x = 3, 4 and 5 all
      // read column 11.
      const int index =
          frame[static_cast<std::size_t>((y1 + y / scale) * kScreenWidth + x1 + x / scale)];
      const Rgb6& c = palette[static_cast<std::size_t>(index)];
      std::uint8_t* p =
          &pixels[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3];
      p[0] = widenLevel(c.r);
      p[1] = widenLevel(c.g);
      p[2] = widenLevel(c.b);
    }
  }
  writePng(file, width, height, 3, pixels);
}

void writePngRgba(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& rgba) {
  // The writer indexes rows unchecked, so the size must match exactly: 2x2 needs 16 bytes.
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw std::logic_error(file.string() + ": wrong number of RGBA bytes");
  writePng(file, width, height, 4, rgba);
}

}  // namespace png
