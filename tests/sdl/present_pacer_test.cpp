/*
 * Drives a pacer with made-up microsecond times, so no test waits for a real clock.
 */
#include "sdl/present_pacer.h"

#include <gtest/gtest.h>

namespace {

TEST(PresentPacer, AtMostOneFramePerRefresh) {
  struct Case {
    int hz;
    // Microseconds per refresh, rounded down: 1000000 / 144 gives 6944. Zero and negative rates
    // expect the 60 Hz interval.
    std::int64_t interval;
  } cases[] = {{60, 16666}, {144, 6944}, {75, 13333}, {0, 16666}, {-1, 16666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    PresentPacer pacer;
    pacer.setRefreshRate(c.hz);
    EXPECT_TRUE(pacer.ready(0));  // the first frame goes at once
    pacer.presented(1000);
    EXPECT_FALSE(pacer.ready(1000));
    // At 144 Hz, 7943 is still too early and 7944 is ready.
    EXPECT_FALSE(pacer.ready(1000 + c.interval - 1));
    EXPECT_EQ(pacer.nextMicros(), 1000 + c.interval);
    EXPECT_TRUE(pacer.ready(1000 + c.interval));
  }
}

}  // namespace
