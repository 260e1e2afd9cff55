#include "tapes/tape_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "files/data_file.h"

namespace tapes {

namespace {

std::string limitText() {
  return "larger than the " + std::to_string(kMaxTapeBytes >> 20) + " MiB a tape may be";
}

// The file's bytes, opened as the score file is (a regular file only, so a directory, a device or
// a FIFO is refused before anything waits on it) and read no further than a tape may be long.
std::string readBytes(const std::filesystem::path& file) {
  int error = 0;
  const int fd = openRegularFile(file, O_RDONLY, error);
  if (fd < 0) throw TapeError(file.string() + ": " + openFailureText(error));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw TapeError(file.string() + ": " + std::strerror(errno));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxTapeBytes)
    throw TapeError(file.string() + ": " + limitText());
  // One byte more than the file holds finds its end, or that it grew while it was read, without
  // taking twice its memory (a replay keeps the bytes while it plays them).
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    // One byte past the limit tells a file that grew while it was read.
    if (have == bytes.size())
      bytes.resize(std::min<std::size_t>(have * 2 + 4096, kMaxTapeBytes + 1));
    // A tape is far below 4 GiB: the count fits the unsigned int Windows' read takes.
    const auto want = static_cast<unsigned>(bytes.size() - have);
    const ssize_t got = ::read(fd, bytes.data() + have, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw TapeError(file.string() + ": " + std::strerror(errno));
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
    if (have > kMaxTapeBytes) throw TapeError(file.string() + ": " + limitText());
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

std::string readTapeBytes(const std::filesystem::path& file) {
  return readBytes(file);
}

namespace {

// `read` applied to the file's bytes, its faults naming the file.
template <typename Read>
auto readNamed(const std::filesystem::path& file, const std::string& bytes, Read read) {
  try {
    return read(bytes);
  } catch (const TapeCut& e) {
    throw TapeError(file.string() + " is cut short" + e.where());
  } catch (const TapeError& e) {
    throw TapeError(file.string() + ": " + e.what());
  }
}

void reportCut(const std::filesystem::path& file, const Tape& tape, std::ostream& err) {
  if (tape.end) return;
  err << "moldrake: " << file.string() << " is cut short: it holds " << tape.tokenCount
      << " answers and no end (the recording stopped before its end); it is replayed as far as "
         "it goes\n";
}

}  // namespace

Tape readTapeFile(const std::filesystem::path& file) {
  return readNamed(file, readBytes(file), [](std::string_view bytes) { return parseTape(bytes); });
}

std::optional<Tape> readTapeForReplay(const std::filesystem::path& file, std::ostream& err) {
  try {
    Tape tape = readTapeFile(file);
    reportCut(file, tape, err);
    return tape;
  } catch (const TapeError& e) {
    err << "moldrake: " << e.what() << '\n';
    return std::nullopt;
  }
}

std::optional<TapeBytes> openTapeForReplay(const std::filesystem::path& file, std::ostream& err) {
  try {
    TapeBytes read;
    read.bytes = readBytes(file);
    read.tape = readNamed(file, read.bytes, [](std::string_view bytes) {
      return scanTape(bytes, [](const Token&) {});
    });
    reportCut(file, read.tape, err);
    return read;
  } catch (const TapeError& e) {
    err << "moldrake: " << e.what() << '\n';
    return std::nullopt;
  }
}

}  // namespace tapes
