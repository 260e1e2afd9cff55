#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tapes/tape_format.h"

namespace tapes {

// How clock readings become answers and back; the recorder and the replay keep one each and
// feed it the same calls, so both know the same base and the same recent steps.
//
// A reading is told from a base: the deadline of the sleep since the last reading when that lies
// ahead of it (within an hour, so that "wait for a key" deadlines do not count), else the last
// reading. A step from the base that equals one of the last four may be named by its place alone.
class ClockCoder {
 public:
  // The answer for a reading, with the place of an equal recent step noted (Token::again).
  Token encode(std::int64_t reading) {
    const std::int64_t step = reading - base();
    Token token{step >= 0 ? Answer::ClockAfter : Answer::ClockBefore,
                static_cast<std::uint64_t>(step >= 0 ? step : -step)};
    for (std::size_t k = 0; k < recent_.size(); ++k) {
      if (recent_[k] == step) {
        token.again = static_cast<std::uint8_t>(k + 1);
        break;
      }
    }
    took(reading, step);
    return token;
  }

  // The reading an answer of a clock kind stands for.
  std::int64_t decode(const Token& token) {
    std::int64_t step = 0;
    switch (token.kind) {
      case Answer::ClockAfter:
        step = static_cast<std::int64_t>(token.value);
        break;
      case Answer::ClockBefore:
        step = -static_cast<std::int64_t>(token.value);
        break;
      default:
        step = recent_[static_cast<std::size_t>(static_cast<int>(token.kind) -
                                                static_cast<int>(Answer::ClockAgain1)) %
                       recent_.size()];
        break;
    }
    const std::int64_t reading = base() + step;
    took(reading, step);
    return reading;
  }

  static bool isClock(Answer kind) {
    return kind == Answer::ClockAfter || kind == Answer::ClockBefore ||
           (kind >= Answer::ClockAgain1 && kind <= Answer::ClockAgain4);
  }

  void slept(std::int64_t deadline) { slept_ = deadline; }
  std::int64_t last() const { return last_; }

 private:
  std::int64_t base() const {
    constexpr std::int64_t kHour = 3600LL * 1000000;
    if (slept_ && *slept_ > last_ && *slept_ - last_ <= kHour) return *slept_;
    return last_;
  }
  void took(std::int64_t reading, std::int64_t step) {
    for (std::size_t k = recent_.size() - 1; k > 0; --k) recent_[k] = recent_[k - 1];
    recent_[0] = step;
    last_ = reading;
    slept_.reset();
  }

  std::int64_t last_ = 0;
  std::optional<std::int64_t> slept_;
  std::array<std::int64_t, 4> recent_{};
};

}  // namespace tapes
