/*
 * Plays the platform's event, file mapping and wake handle inside the test process. The open, map
 * and close calls only log themselves and count handles, while the waits really sleep on a
 * condition variable. publishTick and wakeEventWaiters end those sleeps by moving a counter under
 * eventLock and then notifying.
 */
#include "fake_platform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "telemetry/platform.h"
#include "telemetry/telemetry_mapping.h"

namespace irsdk::testing {

FakePlatform fakePlatform;

namespace {
// Guards the event's fields of fakePlatform against the waiting threads.
std::mutex eventLock;
// Serves both reasons to stop waiting, a raised eventCount and a raised wakes; waitForEvent tells
// them apart by the counters.
std::condition_variable eventMoved;
}  // namespace

void publishTick(TestBlock& block, int32_t tick, bool signal) {
  {
    // The tick is written before the count is raised, so a waiter woken by the count finds it
    // there. The scope ends before eventLock is taken, so the two locks are not held together
    // here.
    std::lock_guard<std::timed_mutex> guard(telemetryMapping.mappingLock);
    setTickCount(block, 0, tick);
  }
  if (!signal) return;
  std::lock_guard<std::mutex> guard(eventLock);
  // Raised under the lock, so a waiter cannot check the old count and then sleep through the
  // notification.
  ++fakePlatform.eventCount;
  eventMoved.notify_all();
}

std::vector<uint32_t> eventWaits() {
  std::lock_guard<std::mutex> guard(eventLock);
  return fakePlatform.eventWaits;
}

void FakeBlockTest::SetUp() {
  // Must come before the reset: handles closed after it would be subtracted from a fresh
  // heldHandles of 0.
  releaseMapping();
  fakePlatform = {};
  block = makeBlock({{4, 1, "Speed"}});
  // The view points into the member's bytes, so it is taken after the block is assigned.
  fakePlatform.block = viewOf(block);
}

// Detaches while the block still exists, since the mapped view points into it.
void FakeBlockTest::TearDown() { releaseMapping(); }

}  // namespace irsdk::testing

namespace irsdk::platform {

using testing::fakePlatform;

namespace {
// Only the addresses matter: they are distinct, non-null handles by which a wrong one can be
// recognised.
int eventObject;
int mappingObject;
int wakeObject;
}  // namespace

Handle openEvent() {
  // Logged before the existence check, so tests can count failed attempts too; only a success
  // counts as a held handle.
  fakePlatform.calls.push_back("OpenEventA");
  if (!fakePlatform.eventExists) return nullptr;
  ++fakePlatform.heldHandles;
  return &eventObject;
}

Handle openFileMapping() {
  fakePlatform.calls.push_back("OpenFileMappingA");
  if (!fakePlatform.mappingExists) return nullptr;
  ++fakePlatform.heldHandles;
  return &mappingObject;
}

BlockView mapViewOfFile(Handle mapping) {
  fakePlatform.calls.push_back(mapping == &mappingObject ? "MapViewOfFile"
                                                         : "MapViewOfFile(?)");
  if (!fakePlatform.viewMaps) return {};
  return fakePlatform.block;
}

void unmapViewOfFile(const BlockView& view) {
  fakePlatform.calls.push_back(view.base == fakePlatform.block.base
                                   ? "UnmapViewOfFile"
                                   : "UnmapViewOfFile(?)");
}

uint32_t eventCount(Handle) {
  std::lock_guard<std::mutex> guard(testing::eventLock);
  return fakePlatform.eventCount;
}

EventWait waitForEvent(Handle, uint32_t count, Handle, uint32_t milliseconds) {
  std::unique_lock<std::mutex> guard(testing::eventLock);
  fakePlatform.eventWaits.push_back(milliseconds);
  if (fakePlatform.eventKind == testing::FakeEvent::leftSet)
    return EventWait::signalled;
  // Wakes are compared with their number on entry, so one that came earlier does not end this
  // wait. The event is compared with the caller's `count`, so a signal raised since the caller
  // read it ends the wait at once.
  int wakes = fakePlatform.wakes;
  bool ended = testing::eventMoved.wait_for(
      guard, std::chrono::milliseconds(milliseconds), [&] {
        return fakePlatform.eventCount != count || fakePlatform.wakes != wakes;
      });
  // Checked first, so a signal wins when a wake arrives together with it.
  if (fakePlatform.eventCount != count) return EventWait::signalled;
  return ended ? EventWait::woken : EventWait::timedOut;
}

void wakeEventWaiters(Handle) {
  std::lock_guard<std::mutex> guard(testing::eventLock);
  ++fakePlatform.wakes;
  testing::eventMoved.notify_all();
}

Handle createWakeHandle() { return &wakeObject; }

// The fake keeps no state per handle: setting one wakes all current waits.
void setWakeHandle(Handle) { wakeEventWaiters(nullptr); }

void closeHandle(Handle handle) {
  if (handle == &wakeObject) return;  // not one of the recorded objects
  // Unknown handles are subtracted as well, so a wrong close shows both in the count and as "(?)"
  // in the log.
  --fakePlatform.heldHandles;
  fakePlatform.calls.push_back(handle == &eventObject ? "CloseHandle(event)"
                               : handle == &mappingObject
                                   ? "CloseHandle(mapping)"
                                   : "CloseHandle(?)");
}

}  // namespace irsdk::platform
