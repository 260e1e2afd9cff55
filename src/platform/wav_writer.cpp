/*
 * Writes a WAV header and then the samples, splitting each number into bytes by shifts so the file
 * is little-endian on any host. The sizes are worked out from the sample count beforehand, so the
 * header never has to be patched afterwards.
 */
#include "platform/wav_writer.h"

#include <fstream>
#include <stdexcept>

namespace {

void put32(std::ofstream& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}

void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

}  // namespace

void writeWav16Mono(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                    int sampleRate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path.string() + ": cannot be written");
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // This size counts what follows it: 36 more header bytes plus the samples. Three samples make 6
  // data bytes and a value of 42.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, at two bytes a sample: 22050 Hz gives 44100.
  put32(out, static_cast<std::uint32_t>(sampleRate * 2));
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  if (!out) throw std::runtime_error(path.string() + ": write failed");
}
