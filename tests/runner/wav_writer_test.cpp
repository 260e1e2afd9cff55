/*
 * Checks a 16-bit mono WAV writer by reading back the raw bytes it leaves in a temporary folder.
 * Header fields and samples are decoded at fixed offsets by a small little-endian reader, so the
 * layout itself is pinned. Unusable paths and a zero sample rate must throw.
 */
#include "runner/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "support/test_support.h"

namespace {

// Starts at the highest byte, so 44 AC 00 00 gives 0xAC44, or 44100; the unsigned cast keeps bytes
// above 0x7F from sign-extending.
std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST(WavWriter, WritesA16BitMonoPcmFile) {
  TempDir dir;
  const auto file = dir.path() / "out.wav";
  runner::writeWav16Mono(file, {0, 1, -1, 32767, -32768}, 44100);
  const std::string bytes = readFileBytes(file);
  // Five samples of 2 bytes follow the 44-byte header; a wrong size ends the test before the reads
  // below.
  ASSERT_EQ(bytes.size(), 44u + 10u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(little(bytes, 16, 4), 16u);
  EXPECT_EQ(little(bytes, 20, 2), 1u);  // PCM
  EXPECT_EQ(little(bytes, 22, 2), 1u);  // mono
  EXPECT_EQ(little(bytes, 24, 4), 44100u);
  EXPECT_EQ(little(bytes, 28, 4), 88200u);
  EXPECT_EQ(little(bytes, 32, 2), 2u);
  EXPECT_EQ(little(bytes, 34, 2), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(little(bytes, 40, 4), 10u);
  // Negative samples read back as two's complement: -1 is 0xFFFF.
  const std::uint32_t expected[] = {0x0000, 0x0001, 0xFFFF, 0x7FFF, 0x8000};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(little(bytes, 44 + 2 * i, 2), expected[i]) << i;
}

TEST(WavWriter, AnEmptyRecordingIsAValidEmptyFile) {
  TempDir dir;
  runner::writeWav16Mono(dir.path() / "empty.wav", {}, 22050);
  const std::string bytes = readFileBytes(dir.path() / "empty.wav");
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(little(bytes, 40, 4), 0u);
}

TEST(WavWriter, ReplacesAnOlderFile) {
  TempDir dir;
  // This first file takes 2044 bytes, so any tail left by the second write would show in the size.
  runner::writeWav16Mono(dir.path() / "a.wav", std::vector<std::int16_t>(1000, 5), 44100);
  runner::writeWav16Mono(dir.path() / "a.wav", {7}, 44100);
  EXPECT_EQ(readFileBytes(dir.path() / "a.wav").size(), 46u);
}

TEST(WavWriter, FailuresThrow) {
  TempDir dir;
  EXPECT_THROW(runner::writeWav16Mono(dir.path() / "missing" / "a.wav", {1}, 44100),
               std::runtime_error);
  EXPECT_THROW(runner::writeWav16Mono(dir.path(), {1}, 44100), std::runtime_error);  // a folder
  EXPECT_THROW(runner::writeWav16Mono(dir.path() / "b.wav", {1}, 0), std::runtime_error);
}

}  // namespace
