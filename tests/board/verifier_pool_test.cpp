#include <gtest/gtest.h>

#include "board/verifier_pool.h"
#include "held_verifier.h"

namespace {

TEST(VerifierPool, TapesPastTheBusyWorkersAndTheQueueAreRefusedAtOnce) {
  HeldVerifier gate;
  board::VerifierPool pool([&gate](std::string_view tape) { return gate(tape); }, 2, 1);
  auto first = pool.trySubmit("run A|1\n");
  auto second = pool.trySubmit("run B|2\n");
  ASSERT_TRUE(first && second);
  gate.waitEntered(2);
  auto queued = pool.trySubmit("run C|3\n");
  ASSERT_TRUE(queued);
  EXPECT_EQ(pool.waiting(), 1u);
  EXPECT_FALSE(pool.trySubmit("run D|4\n"));
  gate.release();
  EXPECT_EQ(first->get().runs.at(0).name, "A");
  EXPECT_EQ(second->get().runs.at(0).name, "B");
  EXPECT_EQ(queued->get().runs.at(0).name, "C");
  auto later = pool.trySubmit("run E|5\n");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->get().runs.at(0).name, "E");
}

}  // namespace
