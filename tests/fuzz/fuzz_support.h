#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Makes a fresh folder under the system's temporary folder the working directory for the rest of
// the process, so that the data files a target writes never meet another run's. The paths on the
// command line (corpus folders, inputs, artifact prefix) are made absolute first, and findings go
// to the folder the run started in unless -artifact_prefix says otherwise.
void enterScratchFolder(int* argc, char*** argv);

// Writes the bytes as `name` in the working directory.
void writeScratchFile(const std::string& name, std::string_view bytes);
std::string readScratchFile(const std::string& name);

// Ends the run with a message libFuzzer keeps beside the input that broke the property.
[[noreturn]] void propertyFailed(const std::string& what);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
