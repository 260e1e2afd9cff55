#pragma once

#include <filesystem>
#include <string_view>

// A data file is a plain name in the working directory, matched without regard to ASCII case:
// the exact name when it exists, otherwise the one directory entry that equals it ignoring case,
// otherwise the plain name (so opening it fails or creates it, as the caller intends).
// A name with a directory part is refused: nothing outside the working directory is opened.
std::filesystem::path resolveDataFile(std::string_view name);
