/*
 * Builds a complete WAV image in memory, a 44-byte header followed by the samples, and writes it
 * in one go. The arguments are checked before the file is opened, so a refused call leaves an
 * existing file untouched.
 */
#include "runner/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace runner {

namespace {

// Appends the low `bytes` bytes of the value, lowest first, whatever the host's byte order: 44100
// (0xAC44) in two bytes becomes 44 AC.
void putLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void writeWav16Mono(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
                    int sampleRate) {
  if (sampleRate <= 0) throw std::runtime_error("WAV sample rate must be positive");
  constexpr std::uint64_t kHeaderBytes = 44;
  const std::uint64_t dataBytes = 2ULL * samples.size();
  // The RIFF size field has 32 bits and leaves out its own first 8 bytes, so it holds 36 plus the
  // data; at most 2147483629 samples fit.
  if (dataBytes + kHeaderBytes - 8 > 0xFFFFFFFFULL) {
    throw std::runtime_error("too many samples for one WAV file");
  }

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kHeaderBytes + dataBytes));
  bytes += "RIFF";
  putLittle(bytes, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes), 4);
  bytes += "WAVEfmt ";
  putLittle(bytes, 16, 4);  // size of the format block
  putLittle(bytes, 1, 2);   // PCM
  putLittle(bytes, 1, 2);   // one channel
  putLittle(bytes, static_cast<std::uint32_t>(sampleRate), 4);
  putLittle(bytes, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
  putLittle(bytes, 2, 2);                                           // bytes per frame
  putLittle(bytes, 16, 2);                                          // bits per sample
  bytes += "data";
  putLittle(bytes, static_cast<std::uint32_t>(dataBytes), 4);
  // A negative sample keeps its two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
  for (std::int16_t sample : samples) putLittle(bytes, static_cast<std::uint16_t>(sample), 2);

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test below also catches a late write error.
  out.close();
  if (!out) throw std::runtime_error("writing " + file.string() + " failed");
}

}  // namespace runner
