// Waiting for the simulator's next tick: the one loop under waitForData and
// the data waker. It holds mappingLock only to look at the block, never
// while it sleeps, so other threads go on reading.
#pragma once

#include <chrono>
#include <cstdint>

namespace irsdk {

// The tick a caller saw last, and on which attachment: a new attachment (a
// simulator started again, a block found after stop) is new data whatever
// its tick says.
struct SeenTick {
  uint64_t attachment = 0;  // 0: nothing seen yet
  int32_t tick = 0;
  std::chrono::steady_clock::time_point changedAt{};  // when it was seen
  // Whether the publisher's signal brought it, rather than a sleep's bound
  // or the first look: a publisher that never signals shows as never.
  bool signalled = false;
};

// How one caller takes mappingLock and learns that its wait must end. Plain
// function pointers, so that this layer knows nothing of JavaScript.
struct WaitCaller {
  // Takes mappingLock; false when the caller must give up instead.
  bool (*lock)(void* context);
  void (*unlock)(void* context);
  // Whether the wait must end now (the caller's environment stops, its
  // waker closes); asked after every wake, and by wakeWaits.
  bool (*ended)(void* context);
  void* context;
  // How often `ended` must be asked when nothing wakes the wait: a
  // JavaScript thread's environment can stop (a worker terminated while it
  // waits, a process that exits and joins its workers) without anything
  // waking it. 0 when every end comes with wakeWaits.
  uint32_t endCheckMs;
};

// endCheckMs for a JavaScript thread: it leaves within this once its
// environment stops.
constexpr uint32_t kEnvironmentCheckMs = 100;

// Blocks until the newest tick differs from `seen` (then true, with `seen`
// updated), `timeoutMs` passes, stop ends the wait or the caller's `ended`
// says so (then false). Attaches when there is no attachment, and looks for
// a block again every 500 ms while there is none. Each sleep on the event
// lasts at most the block's tick period, so that a signal another waiter
// took (an auto-reset event wakes one) or a publisher that never signals
// costs at most a tick; once the tick has not moved for a second, at most
// 100 ms. A signal that brings no new tick (a manual-reset event left set)
// is followed by sleeps without the event, of 1 ms at first and doubling up
// to a quarter of the period, so that such an event cannot make the wait
// spin.
bool waitForNewTick(SeenTick& seen, double timeoutMs, const WaitCaller& caller);

// Ends every wait of the process, as stop does: each returns false.
void endWaits();

// Makes every wait of the process ask its caller's `ended` now. On Windows
// and in a sleep without the event this cannot be missed; a futex wait on
// the POSIX event that has checked `ended` but not yet gone to sleep misses
// it and ends within its tick period instead.
void wakeWaits();

}  // namespace irsdk
