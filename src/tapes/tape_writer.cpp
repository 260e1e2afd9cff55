#include "tapes/tape_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tapes {

namespace {

// A chunk every second of the run, and before any wait of a tenth of a second or more (the
// menus waiting for a key), keeps what a crash could lose to a moment.
constexpr std::int64_t kChunkMicros = 1000000;
constexpr std::int64_t kLongWaitMicros = 100000;
constexpr std::size_t kChunkTokens = 1u << 14;

// A tape's file opened by its wide name on Windows (a narrow one is the ANSI code page's there);
// always binary.
std::FILE* openBinary(const std::filesystem::path& file, bool write) {
#if defined(_WIN32)
  return ::_wfopen(file.c_str(), write ? L"wb" : L"rb");
#else
  return std::fopen(file.c_str(), write ? "wb" : "rb");
#endif
}

}  // namespace

TapeWriter::TapeWriter(const std::filesystem::path& file, const TapeHeader& header) : path_(file) {
  file_ = openBinary(file, true);
  if (!file_) {
    throw std::runtime_error(file.string() + ": cannot be written (" + std::strerror(errno) + ")");
  }
  write(encodeStart() + encodeHeader(header));
  if (!error_.empty()) throw std::runtime_error(error_);
  pending_.reserve(kChunkTokens);
}

TapeWriter::~TapeWriter() {
  flush();
  if (file_) std::fclose(file_);
}

void TapeWriter::write(const std::string& bytes) {
  if (!file_ || !error_.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    error_ = path_.string() + ": the tape could not be written (" + std::strerror(errno) + ")";
    return;
  }
  bytes_ += bytes.size();
}

void TapeWriter::put(const Token& token) {
  if (finished_) return;
  pending_.push_back(token);
  ++tokens_;
  if (!isNote(token.kind)) ++answers_;
  if (pending_.size() >= kChunkTokens) flush();
}

void TapeWriter::flush() {
  if (pending_.empty()) return;
  write(encodeAnswers(pending_));
  pending_.clear();
}

void TapeWriter::flushIfDue(std::int64_t nowMicros, std::int64_t sleepUntilMicros) {
  if (pending_.empty()) return;
  if (nowMicros - lastFlushMicros_ >= kChunkMicros ||
      sleepUntilMicros - nowMicros >= kLongWaitMicros) {
    flush();
    lastFlushMicros_ = nowMicros;
  }
}

void TapeWriter::finish(const TapeEnd& end) {
  if (finished_) return;
  flush();
  TapeEnd counted = end;
  counted.answers = tokens_;
  write(encodeEnd(counted));
  finished_ = true;
}

bool TapeWriter::copySoFar(const std::filesystem::path& copy) {
  flush();
  if (!error_.empty()) return false;
  std::string bytes;
  if (std::FILE* in = openBinary(path_, false)) {
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
      bytes.append(block, got);
    }
    std::fclose(in);
  }
  if (bytes.size() != bytes_) return false;
  bytes += encodeEnd({TapeEnd::How::Stopped, 0, tokens_});
  std::FILE* out = openBinary(copy, true);
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace tapes
