#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tapes/tape_format.h"

namespace tapes {

// Where a replay takes the tape's tokens from, in order.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The token to come, or null past the last. It stays valid until the first peek() after the
  // next advance(), so that an answer can be used after it is taken.
  virtual const Token* peek() = 0;
  virtual void advance() = 0;
};

// The tokens of a tape read whole (parseTape), which a test may edit before it replays them.
class TokenList final : public TokenSource {
 public:
  explicit TokenList(const std::vector<Token>& tokens) : tokens_(tokens) {}
  const Token* peek() override { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  void advance() override { ++pos_; }

 private:
  const std::vector<Token>& tokens_;
  std::size_t pos_ = 0;
};

// The tokens read from a tape's bytes as the replay comes to them (TapeStream): the memory of
// one chunk, however many answers the tape holds. The bytes are checked whole first (scanTape),
// so that a damaged tape is refused before it plays.
class TokenStream final : public TokenSource {
 public:
  explicit TokenStream(std::string_view bytes, std::uint64_t memoryBudget = kMaxTapeMemory)
      : stream_(bytes, memoryBudget) {}
  const Token* peek() override {
    if (current_ == nullptr && !done_) {
      current_ = stream_.next();
      done_ = current_ == nullptr;
    }
    return current_;
  }
  void advance() override { current_ = nullptr; }

 private:
  TapeStream stream_;
  const Token* current_ = nullptr;
  bool done_ = false;
};

}  // namespace tapes
