/*
 * Checks four parts of the board directly, with no server: which names a run may carry, the
 * conversion between dates and Unix seconds, the token bucket per client address, and the worker
 * pool that verifies tapes. The rate limiter takes the time as an argument, so its tests never
 * wait. The pool test holds its workers with a Gate, which makes a full queue certain instead of a
 * matter of timing.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "board/board_dates.h"
#include "board/rate_limiter.h"
#include "board/run_name.h"
#include "board/verifier_pool.h"
#include "fake_tapes.h"

namespace {

TEST(RunName, OnlyWhatTheGamesEntryCanTypeIsTaken) {
  const struct {
    // A std::string, as one case holds a zero byte and gives its length of 3; read as a plain
    // literal it would end after the A.
    std::string name;
    bool taken;
  } cases[] = {
      {"ALICE", true},
      {"", true},
      {"NO NAME", true},
      {"ABCDEFGHIJKLM", true},
      {"A1 B2", true},
      {"ABCDEFGHIJKLMN", false},
      {"alice", false},
      {"A<B", false},
      {"A\tB", false},
      {"\xc3\x89T\xc3\x89", false},
      {std::string("A\0B", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(board::gameTakesName(c.name), c.taken) << c.name;
}

TEST(BoardDates, DaysAreRealUtcDates) {
  EXPECT_EQ(board::utcDate(0), "1970-01-01");
  // One second before the epoch belongs to the day before, so the day has to be rounded down, not
  // towards zero.
  EXPECT_EQ(board::utcDate(-1), "1969-12-31");
  EXPECT_EQ(board::utcDate(951782400), "2000-02-29");
  EXPECT_EQ(board::utcDayStart("2000-02-29"), 951782400);
  for (const char* wrong : {"2023-02-29", "1900-02-29", "2024-13-01", "2024-00-10", "2024-01-32",
                            "2024-1-01", "20240101", "2024-01-01x", "abcd-ef-gh", ""})
    EXPECT_FALSE(board::utcDayStart(wrong)) << wrong;
}

TEST(RateLimiter, ABucketEmptiesByItsBurstAndFillsAtItsRate) {
  board::RateLimiter limiter({60, 2, 100});  // a token a second, two at most
  // After two takes a has 0 tokens; 0.5 s brings half a token and a refusal, which costs nothing,
  // so at 1.0 the token is whole. By 10 s nine more would have come in, but the bucket stops at
  // two.
  const struct {
    const char* address;
    double at;
    bool taken;
  } steps[] = {
      {"a", 0, true},    {"a", 0, true},  {"a", 0.5, false}, {"b", 0.5, true}, {"a", 1.0, true},
      {"a", 1.1, false}, {"a", 10, true}, {"a", 10, true},   {"a", 10, false},
  };
  for (const auto& s : steps)
    EXPECT_EQ(limiter.take(s.address, s.at), s.taken) << s.address << s.at;
  EXPECT_EQ(limiter.secondsUntilToken("a", 10), 1);
}

// A full bucket is the same as a new one, so dropping it changes nothing for its client; dropping
// an emptier one would hand that client a fresh burst.
TEST(RateLimiter, ItKeepsAtMostItsClientsAndForgetsOnlyFullBuckets) {
  board::RateLimiter limiter({60, 1, 2});
  EXPECT_TRUE(limiter.take("a", 0));
  EXPECT_TRUE(limiter.take("b", 0));
  EXPECT_FALSE(limiter.take("c", 0.5));  // no room: a and b are still empty
  EXPECT_FALSE(limiter.take("a", 0.5));  // and a was not forgotten to make some
  EXPECT_TRUE(limiter.take("c", 2));     // a and b have filled up again and go
  EXPECT_LE(limiter.clients(), 2u);
}

// Once opened it stays open, so later tapes pass straight through. Both waits share one condition
// variable, hence notify_all.
class Gate {
 public:
  verify::Verdict pass(std::string_view tape) {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return fakeVerdict(tape);
  }
  void waitEntered(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= n; });
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

TEST(VerifierPool, TapesPastTheBusyWorkersAndTheQueueAreRefusedAtOnce) {
  Gate gate;
  board::VerifierPool pool([&gate](std::string_view tape) { return gate.pass(tape); }, 2, 1);
  auto first = pool.trySubmit("run A|1\n");
  auto second = pool.trySubmit("run B|2\n");
  ASSERT_TRUE(first && second);
  // Both workers must hold a tape before the third is sent, or the count of waiting tapes below
  // would depend on timing.
  gate.waitEntered(2);
  auto queued = pool.trySubmit("run C|3\n");
  ASSERT_TRUE(queued);
  EXPECT_EQ(pool.waiting(), 1u);
  EXPECT_FALSE(pool.trySubmit("run D|4\n"));
  gate.open();
  EXPECT_EQ(first->get().runs.at(0).name, "A");
  EXPECT_EQ(second->get().runs.at(0).name, "B");
  EXPECT_EQ(queued->get().runs.at(0).name, "C");
  auto later = pool.trySubmit("run E|5\n");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->get().runs.at(0).name, "E");
}

}  // namespace
