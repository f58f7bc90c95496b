// Waiting for the next tick against the fake platform's event: what ends a
// wait, how long each sleep may last, and that no kind of event can make a
// wait spin. The times are the loop's own bounds, checked with margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "block_builder.h"
#include "fake_platform.h"
#include "telemetry/data_wait.h"
#include "telemetry/layout.h"
#include "telemetry/telemetry_mapping.h"

namespace irsdk {
namespace {

using Clock = std::chrono::steady_clock;
using testing::fakePlatform;

// A caller that takes mappingLock plainly and ends when `ended` is set.
struct TestCaller {
  std::atomic<bool> ended{false};
  std::atomic<int> asked{0};
  uint32_t endCheckMs = 0;

  WaitCaller caller() {
    return {[](void*) {
              telemetryMapping.mappingLock.lock();
              return true;
            },
            [](void*) { telemetryMapping.mappingLock.unlock(); },
            [](void* self) {
              auto* test = static_cast<TestCaller*>(self);
              ++test->asked;
              return test->ended.load();
            },
            this, endCheckMs};
  }
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

class DataWaitTest : public testing::FakeBlockTest {
 protected:
  // What a waiter has seen once it has looked at the block as it is.
  SeenTick seenNow() {
    SeenTick seen;
    TestCaller test;
    EXPECT_TRUE(waitForNewTick(seen, 0, test.caller()));
    return seen;
  }

  // The same, once the header says `tickRate`.
  SeenTick seenAtTickRate(int32_t tickRate) {
    testing::setHeaderField(block, offsetof(TelemetryHeader, tickRate),
                            tickRate);
    return seenNow();
  }

  // Waits at most 5 s as `test` while another thread runs `meanwhile`
  // after `afterMs`; whether a tick was found, and after how long in `ms`.
  template <class Meanwhile>
  bool waitWhile(SeenTick& seen, TestCaller& test, int afterMs,
                 Meanwhile meanwhile, double& ms) {
    Clock::time_point start = Clock::now();
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
      meanwhile();
    });
    bool found = waitForNewTick(seen, 5000, test.caller());
    other.join();
    ms = millisecondsSince(start);
    return found;
  }
};

TEST_F(DataWaitTest, TheFirstLookFindsTheTickAtOnce) {
  SeenTick seen;
  TestCaller test;
  EXPECT_TRUE(waitForNewTick(seen, 5000, test.caller()));
  EXPECT_EQ(seen.tick, 1);
  EXPECT_FALSE(seen.signalled);
  EXPECT_TRUE(testing::eventWaits().empty());
}

TEST_F(DataWaitTest, NothingNewEndsAtTheTimeoutInSleepsOfATickPeriod) {
  SeenTick seen = seenNow();
  TestCaller test;
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(waitForNewTick(seen, 60, test.caller()));
  EXPECT_GE(millisecondsSince(start), 59);
  std::vector<uint32_t> waits = testing::eventWaits();
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(waits[0], 17u);  // 1000 / 60 rounded up
}

TEST_F(DataWaitTest, EachSleepLastsAtMostTheHeadersTickPeriod) {
  struct Case {
    int32_t tickRate;
    uint32_t sleepMs;
  };
  const Case cases[] = {
      {60, 17}, {1000, 1}, {100000, 1}, {4, 100}, {0, 100}, {-5, 100},
  };
  for (const Case& c : cases) {
    testing::setHeaderField(block, offsetof(TelemetryHeader, tickRate),
                            c.tickRate);
    SeenTick seen = seenNow();
    fakePlatform.eventWaits.clear();
    TestCaller test;
    EXPECT_FALSE(waitForNewTick(seen, 150, test.caller()));
    std::vector<uint32_t> waits = testing::eventWaits();
    ASSERT_FALSE(waits.empty()) << c.tickRate;
    EXPECT_EQ(waits[0], c.sleepMs) << c.tickRate;
    EXPECT_LE(*std::max_element(waits.begin(), waits.end()), c.sleepMs)
        << c.tickRate;
  }
}

TEST_F(DataWaitTest, ABlockThatHasNotTickedForASecondIsLookedAtLessOften) {
  SeenTick seen = seenNow();
  seen.changedAt = Clock::now() - std::chrono::seconds(2);
  TestCaller test;
  EXPECT_FALSE(waitForNewTick(seen, 150, test.caller()));
  ASSERT_FALSE(testing::eventWaits().empty());
  EXPECT_EQ(testing::eventWaits()[0], 100u);
}

TEST_F(DataWaitTest, ASignalWakesTheWaiterWellBeforeThePeriodBound) {
  SeenTick seen = seenAtTickRate(1);
  TestCaller test;
  double ms = 0;
  EXPECT_TRUE(waitWhile(
      seen, test, 20, [&] { testing::publishTick(block, 2); }, ms));
  EXPECT_EQ(seen.tick, 2);
  EXPECT_TRUE(seen.signalled);
  EXPECT_LT(ms, 500);  // the bound is 1000 ms
}

TEST_F(DataWaitTest, ATickWithoutASignalIsFoundByThePeriodBound) {
  SeenTick seen = seenAtTickRate(10);
  TestCaller test;
  double ms = 0;
  EXPECT_TRUE(waitWhile(
      seen, test, 10, [&] { testing::publishTick(block, 2, false); }, ms));
  EXPECT_EQ(seen.tick, 2);
  EXPECT_FALSE(seen.signalled);
  EXPECT_GE(ms, 90);  // the 100 ms bound, not 10 ms
}

TEST_F(DataWaitTest, AnEventLeftSetCannotMakeTheWaitSpin) {
  fakePlatform.eventKind = testing::FakeEvent::leftSet;
  SeenTick seen = seenNow();
  TestCaller test;
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(waitForNewTick(seen, 200, test.caller()));
  EXPECT_GE(millisecondsSince(start), 199);
  // Sleeps of 1, 2 and then 4 ms (a quarter of the period) between waits
  // that return at once: some 50 waits in 200 ms, not millions.
  EXPECT_LE(testing::eventWaits().size(), 80u);
  EXPECT_GE(testing::eventWaits().size(), 20u);
}

TEST_F(DataWaitTest, ATickStillComesThroughAnEventLeftSet) {
  fakePlatform.eventKind = testing::FakeEvent::leftSet;
  SeenTick seen = seenNow();
  TestCaller test;
  double ms = 0;
  EXPECT_TRUE(waitWhile(
      seen, test, 30, [&] { testing::publishTick(block, 2); }, ms));
  EXPECT_EQ(seen.tick, 2);
  EXPECT_LT(ms, 1000);
}

TEST_F(DataWaitTest, EndWaitsEndsAWaitAtOnce) {
  SeenTick seen = seenAtTickRate(1);
  TestCaller test;
  double ms = 0;
  EXPECT_FALSE(waitWhile(
      seen, test, 20,
      [] {
        std::lock_guard<std::timed_mutex> guard(telemetryMapping.mappingLock);
        releaseMapping();
        endWaits();
      },
      ms));
  EXPECT_LT(ms, 500);
  // The waiter let go of the event last, and it did not attach again.
  EXPECT_EQ(fakePlatform.heldHandles, 0);
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
}

TEST_F(DataWaitTest, WakeWaitsAsksTheCallerWhetherToEnd) {
  SeenTick seen = seenAtTickRate(1);
  TestCaller test;
  double ms = 0;
  EXPECT_FALSE(waitWhile(
      seen, test, 20,
      [&] {
        test.ended = true;
        wakeWaits();
      },
      ms));
  EXPECT_LT(ms, 500);
}

TEST_F(DataWaitTest, ANewAttachmentIsNewDataWhateverItsTick) {
  SeenTick seen = seenNow();
  releaseMapping();
  TestCaller test;
  EXPECT_TRUE(waitForNewTick(seen, 0, test.caller()));
  EXPECT_EQ(seen.tick, 1);
}

TEST_F(DataWaitTest, WithoutABlockItLooksForOneEveryHalfSecond) {
  fakePlatform.mappingExists = false;
  SeenTick seen;
  TestCaller test;
  EXPECT_FALSE(waitForNewTick(seen, 1200, test.caller()));
  long looks = std::count(fakePlatform.calls.begin(), fakePlatform.calls.end(),
                          "OpenFileMappingA");
  EXPECT_GE(looks, 2);  // at 0, 500 and 1000 ms
  EXPECT_LE(looks, 4);
  EXPECT_TRUE(testing::eventWaits().empty());
}

TEST_F(DataWaitTest, ACallerWhoseEndNothingWakesIsAskedInItsOwnRhythm) {
  fakePlatform.mappingExists = false;
  SeenTick seen;
  TestCaller test;
  test.endCheckMs = 20;
  EXPECT_FALSE(waitForNewTick(seen, 200, test.caller()));
  EXPECT_GE(test.asked.load(), 5);  // some ten times in 200 ms
}

TEST_F(DataWaitTest, AnEventThatComesAfterTheBlockIsWaitedOnWithinASecond) {
  fakePlatform.eventExists = false;
  SeenTick seen = seenNow();
  fakePlatform.eventExists = true;
  TestCaller test;
  EXPECT_FALSE(waitForNewTick(seen, 1200, test.caller()));
  EXPECT_EQ(std::count(fakePlatform.calls.begin(), fakePlatform.calls.end(),
                       "OpenEventA"),
            2);  // at attaching, then once a second later
  EXPECT_NE(telemetryMapping.event, nullptr);
  EXPECT_FALSE(testing::eventWaits().empty());
}

}  // namespace
}  // namespace irsdk
