#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "tapes/tape_format.h"

namespace tapes {

// The exit status of a replay that cannot go on: a tape that is not one, is damaged or newer,
// or that no longer matches the program.
inline constexpr int kReplayFailed = 3;

// Far more than any recording (a minute in the window is about 13 KB), and a bound on what a
// replay reads before it starts.
inline constexpr std::uint64_t kMaxTapeBytes = std::uint64_t{64} << 20;

// The bytes of a tape file, read as readTapeFile reads them, not yet checked. Throws TapeError
// naming the file and the reason.
std::string readTapeBytes(const std::filesystem::path& file);
// Reads and checks a whole tape file: a regular file (never waiting on a FIFO or a device) of at
// most kMaxTapeBytes. Throws TapeError naming the file and the reason.
Tape readTapeFile(const std::filesystem::path& file);
// The same for a replay's start: a tape that cannot be read is reported on `err` as one
// "moldrake: ..." line, and nothing is returned. A tape cut off before its end is reported as
// such, and returned to be played as far as it goes.
std::optional<Tape> readTapeForReplay(const std::filesystem::path& file, std::ostream& err);

// A tape file to replay from its bytes (a TokenStream over them): the tape as scanTape reads it,
// checked whole and without its tokens, so that its answers take no memory beyond its bytes.
struct TapeBytes {
  std::string bytes;
  Tape tape;
};
// readTapeForReplay for a replay that streams the answers.
std::optional<TapeBytes> openTapeForReplay(const std::filesystem::path& file, std::ostream& err);

}  // namespace tapes
