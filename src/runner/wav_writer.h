#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace runner {

// Writes the samples as a 16-bit mono PCM WAV file. Throws std::runtime_error when the rate is
// not positive, the samples do not fit one file, or the file cannot be written.
void writeWav16Mono(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
                    int sampleRate);

}  // namespace runner
