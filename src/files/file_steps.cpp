/*
 * Carries out the single steps of a file operation: opening, reading and writing at explicit
 * offsets, and wording what went wrong. Failures travel as a thrown Refusal until answer() catches
 * them, so callers check no return codes. The transfer loops carry on after short counts and
 * interrupted calls, and the descriptor's own file position plays no part.
 */
#include "files/file_steps.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "files/data_file.h"

namespace filesteps {

namespace fs = std::filesystem;

void refuse(std::string reason) {
  throw Refusal{std::move(reason)};
}

void refuseErrno(int error) {
  // Only ENOENT marks the answer as missing; other errors leave a reason alone.
  throw Refusal{openFailureText(error), error == ENOENT};
}

Descriptor::~Descriptor() {
  // A negative fd owns nothing, which lets openLocked hand its descriptor on by setting fd to -1.
  if (fd >= 0) ::close(fd);
}

std::string entryName(const fs::path& entry) {
  return entry.filename().string();
}

int openRegular(const fs::path& path, int accessFlags) {
  int error = 0;
  const int fd = openRegularFile(path, accessFlags, error);
  if (fd < 0) refuseErrno(error);
  return fd;
}

namespace {

// Reads at an offset until `size` bytes or the end of the file.
std::size_t readAt(const FileSystemCalls& sys, int fd, char* buffer, std::size_t size,
                   off_t offset) {
  // Short reads are added up, so a result below `size` means the end of the file was reached.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = sys.pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      refuseErrno(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::string readFrom(const FileSystemCalls& sys, int fd, off_t offset) {
  std::string bytes;
  char chunk[65536];
  // A file of 70000 bytes read from 0 takes three rounds: 65536 bytes, 4464, then 0, which ends
  // the loop.
  for (std::size_t n; (n = readAt(sys, fd, chunk, sizeof chunk, offset)) > 0;) {
    bytes.append(chunk, n);
    offset += static_cast<off_t>(n);
  }
  return bytes;
}

void writeAt(const FileSystemCalls& sys, int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = sys.pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      refuseErrno(errno);
    }
    // After a short write only the unwritten rest is sent, at an offset moved by the same count.
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<off_t>(n);
  }
}

FileAnswer noted(FileAnswer a, const std::string& note) {
  if (!a.ok() && !note.empty()) a.error += "; " + note;
  return a;
}

FileAnswer noScoresFolder(std::string_view name, const std::string& reason) {
  FileAnswer a;
  // The name stays as the caller asked for it, since without a folder there is no entry whose
  // spelling could be used.
  a.name = std::string(name);
  a.error = reason;
  return a;
}

void sayGoingOnUnlocked(const PosixFiles::LockWait& wait, const std::string& name) {
  const std::string line =
      "moldrake: " + name + ": locked by another process; going on without the lock";
  if (wait.report) {
    wait.report(line);
  } else {
    // Not through a stream: this path may wait in the browser, and its list of the functions
    // that may wait cannot name a stream's operator<<.
    std::fputs((line + "\n").c_str(), stderr);
  }
}

}  // namespace filesteps
