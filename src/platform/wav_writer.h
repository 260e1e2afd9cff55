#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes 16-bit mono PCM samples as a WAV file; throws on failure.
void writeWav16Mono(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                    int sampleRate);
