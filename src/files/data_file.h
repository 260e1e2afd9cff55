#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A data file is a plain name in a folder, matched without regard to ASCII case. Of the entries
// whose names equal it ignoring case, the first in byte order is taken ("FONT.DAT" before
// "Font.dat" before "font.dat"), whichever spelling asks, so that every caller reaches the same
// entry; the plain name when there is none (so opening it fails or creates it, as the caller
// intends). A name with a directory part is refused: nothing outside the folder is opened.
// Returns the entry's path in the folder ("." gives the bare name).
std::filesystem::path resolveDataFile(const std::filesystem::path& folder, std::string_view name);

// Why a file could not be opened: a system error code, or kNotRegularFile.
inline constexpr int kNotRegularFile = -1;
std::string openFailureText(int error);  // the system's reason, or "not a regular file"

// Opens the file (through any links) with the given access flags only when it is a regular file.
// A directory fails with EISDIR and a FIFO, socket or device with kNotRegularFile, before it is
// opened, so that opening never waits on one. With O_CREAT a missing file is made (mode 0644, less
// the umask), never emptied. Returns the descriptor, or -1 with `error` set.
int openRegularFile(const std::filesystem::path& path, int accessFlags, int& error);
