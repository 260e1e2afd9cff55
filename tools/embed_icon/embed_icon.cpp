// Writes a PNG's pixels as a C++ source, so the game can show its icon without a PNG decoder:
//   moldrake-embed-icon ICON.png OUT.cpp
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: moldrake-embed-icon ICON.png OUT.cpp\n";
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::cerr << argv[1] << ": " << image.message << "\n";
    return 1;
  }
  // Asks libpng for four bytes a pixel, whatever the PNG holds. It has to be set before
  // PNG_IMAGE_SIZE, which counts by this format: a 32x32 icon gives 4096 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::cerr << argv[1] << ": " << image.message << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Made from the desktop icon at build time.\n"
      << "#include \"sdl/window_icon.h\"\n\n"
      << "const int kWindowIconWidth = " << image.width << ";\n"
      << "const int kWindowIconHeight = " << image.height << ";\n"
      << "const unsigned char kWindowIconRgba[] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The cast prints the byte as a number, not as a character. A new line starts every 16 bytes,
    // which is 4 pixels.
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(pixels[i]) << ",";
  }
  out << "\n};\n";
  // Closed before the test, so that a failure to write the last buffered bytes is noticed too.
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
