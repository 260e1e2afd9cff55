#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "board/verifier_pool.h"
#include "fake_tapes.h"

namespace {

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
