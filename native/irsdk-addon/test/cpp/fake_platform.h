// A recording stand-in for the platform calls, linked into the tests in
// place of the real ones. It "opens" the objects a test says exist, maps the
// test's in-memory block and plays the data-valid event: a count that
// publishTick raises, with waits that sleep until it moves or they are
// woken.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "block_builder.h"
#include "telemetry/block_view.h"

namespace irsdk::testing {

enum class FakeEvent {
  counts,   // waits return when the count moves, when woken or at their end
  leftSet,  // every wait returns signalled at once: a manual-reset event
            // that stays set
};

struct FakePlatform {
  bool eventExists = true;
  bool mappingExists = true;
  bool viewMaps = true;
  BlockView block;                 // what mapViewOfFile hands out
  std::vector<std::string> calls;  // e.g. "OpenEventA", "CloseHandle(event)"
  int heldHandles = 0;             // opened and not yet closed
  FakeEvent eventKind = FakeEvent::counts;
  uint32_t eventCount = 0;
  std::vector<uint32_t> eventWaits;  // the milliseconds each wait was given
  int wakes = 0;                     // wake handles set, waiters woken
};

extern FakePlatform fakePlatform;

// Gives buffer 0 of `block` (the mapped one) tick count `tick` under
// mappingLock, as a publisher raises a tick, and then, with `signal`, raises
// the event's count and wakes its waits.
void publishTick(TestBlock& block, int32_t tick, bool signal = true);

// The event's waits so far, read under the fake's lock.
std::vector<uint32_t> eventWaits();

// A test that starts detached, the fake's objects there and a block of one
// variable to map; it detaches again at its end.
class FakeBlockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestBlock block;
};

}  // namespace irsdk::testing
