#include "data_wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "layout.h"
#include "platform.h"
#include "telemetry_mapping.h"

namespace irsdk {

namespace {

using Clock = std::chrono::steady_clock;

// A block attached without its event is asked for it again this often.
constexpr auto kEventLookInterval = std::chrono::seconds(1);

// Without a block, a look for one this often. Each wake of a sleeping
// thread costs 50 to 110 us of a core here, whatever it does, so a waiter
// on no simulator that looked every 250 ms would cost 0.04 % of a core at
// best; at 500 ms it costs half that and finds a simulator within half a
// second.
constexpr auto kAttachRetry = std::chrono::milliseconds(500);

// A block whose tick has not moved for kQuietAfter (a simulator that stopped
// writing, a frozen block) is looked at every kQuietSleepMs instead of every
// tick period, so that a waiter on it costs what one on no block costs.
constexpr auto kQuietAfter = std::chrono::seconds(1);
constexpr uint32_t kQuietSleepMs = 100;

// Raised by endWaits; a wait that sees it move ends.
std::atomic<uint64_t> stopGeneration{0};

// A wait sleeping on the event, so that wakeWaits can reach it.
struct ActiveWait {
  platform::Handle wake;
  EventHold* event;
};

// Every wait of the process, under one lock. Made once and never destroyed:
// a thread may still be inside a wait while the process exits.
struct Waits {
  std::mutex lock;
  std::condition_variable sleepers;  // the sleeps without the event
  uint64_t wakes = 0;                // raised by each wakeWaits
  std::vector<ActiveWait*> active;
};
Waits& waits() {
  static Waits* const instance = new Waits;
  return *instance;
}

// What one look at the block found, under mappingLock.
struct Look {
  bool attached = false;
  uint64_t attachment = 0;
  int32_t tick = 0;
  uint32_t periodMs = kQuietSleepMs;
  EventHold* event = nullptr;  // held; let go of after the sleep
  uint32_t count = 0;          // the event's count, read before the tick
};

uint32_t tickPeriodMs(const BlockView& view) {
  int32_t rate = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, tickRate), rate);
  if (rate <= 0) return kQuietSleepMs;
  // Rounded up, so that a publisher that never signals has published by
  // the time the sleep ends.
  uint32_t period = static_cast<uint32_t>(std::ceil(1000.0 / rate));
  return std::clamp<uint32_t>(period, 1, kQuietSleepMs);
}

int32_t newestTick(const BlockView& view) {
  int32_t tick = 0;
  load(view,
       bufferDescriptorOffset(selectLatestBuffer(view)) +
           offsetof(BufferDescriptor, tickCount),
       tick);
  return tick;
}

Look lookAtBlock() {
  Look look;
  if (!ensureMapped()) return look;
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.event == nullptr &&
      Clock::now() - mapping.eventLookedAt >= kEventLookInterval)
    ensureEvent();
  look.event = holdEvent();
  // The count before the tick: a tick published after this look changes it,
  // and the sleep on it then returns at once.
  if (look.event != nullptr)
    look.count = platform::eventCount(look.event->handle);
  look.attached = true;
  look.attachment = mapping.attachments;
  look.tick = newestTick(mapping.view);
  look.periodMs = tickPeriodMs(mapping.view);
  return look;
}

bool waitEnded(uint64_t stopAtStart, const WaitCaller& caller) {
  return stopGeneration.load(std::memory_order_acquire) != stopAtStart ||
         caller.ended(caller.context);
}

// Registered while it sleeps, and checked once more after registering, so
// that an end that comes meanwhile reaches it (see wakeWaits).
platform::EventWait sleepOnEvent(const Look& look, platform::Handle wake,
                                 uint32_t milliseconds, uint64_t stopAtStart,
                                 const WaitCaller& caller) {
  Waits& all = waits();
  ActiveWait self{wake, look.event};
  {
    std::lock_guard<std::mutex> guard(all.lock);
    if (waitEnded(stopAtStart, caller)) return platform::EventWait::woken;
    all.active.push_back(&self);
  }
  platform::EventWait outcome = platform::waitForEvent(
      look.event->handle, look.count, wake, milliseconds);
  std::lock_guard<std::mutex> guard(all.lock);
  all.active.erase(std::find(all.active.begin(), all.active.end(), &self));
  return outcome;
}

void sleepWithoutEvent(uint32_t milliseconds, uint64_t stopAtStart,
                       const WaitCaller& caller) {
  Waits& all = waits();
  std::unique_lock<std::mutex> guard(all.lock);
  uint64_t wakes = all.wakes;
  if (waitEnded(stopAtStart, caller)) return;
  all.sleepers.wait_for(guard, std::chrono::milliseconds(milliseconds),
                        [&] { return all.wakes != wakes; });
}

}  // namespace

bool waitForNewTick(SeenTick& seen, double timeoutMs,
                    const WaitCaller& caller) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double, std::milli>(timeoutMs));
  const uint64_t stopAtStart = stopGeneration.load(std::memory_order_acquire);
  platform::Handle wake = platform::createWakeHandle();
  Clock::time_point nextLook = start;
  bool lastOnEvent = false;
  platform::EventWait last = platform::EventWait::timedOut;
  uint32_t backoffMs = 0;  // grows while signals bring no new tick
  bool found = false;
  for (;;) {
    // Attached, the block is looked at after every sleep; without a block,
    // every kAttachRetry, the sleeps between only ask the caller.
    Look look;
    Clock::time_point now = Clock::now();
    if (now >= nextLook) {
      if (!caller.lock(caller.context)) break;
      // Under the lock, which stop holds while it ends the waits: a stop
      // since the call began is seen here, before a look attaches again.
      if (stopGeneration.load(std::memory_order_acquire) != stopAtStart) {
        caller.unlock(caller.context);
        break;
      }
      look = lookAtBlock();
      caller.unlock(caller.context);
      if (look.attached &&
          (look.attachment != seen.attachment || look.tick != seen.tick)) {
        seen = {look.attachment, look.tick, now,
                lastOnEvent && last == platform::EventWait::signalled};
        found = true;
      }
      nextLook = look.attached ? now : now + kAttachRetry;
    }
    double left =
        std::chrono::duration<double, std::milli>(deadline - now).count();
    if (found || waitEnded(stopAtStart, caller) || left <= 0) {
      letGoOfEvent(look.event);
      break;
    }
    // A wait on the event that returned signalled without a new tick (a
    // manual-reset event left set) is followed by a sleep without it.
    bool onEvent = look.event != nullptr;
    if (lastOnEvent) {
      if (last == platform::EventWait::signalled ||
          last == platform::EventWait::failed) {
        uint32_t cap = std::max<uint32_t>(1, look.periodMs / 4);
        backoffMs = backoffMs == 0 ? 1 : std::min(2 * backoffMs, cap);
        onEvent = false;
      } else {
        backoffMs = 0;
      }
    }
    double longest = left;
    if (caller.endCheckMs > 0)
      longest = std::min<double>(longest, caller.endCheckMs);
    if (!look.attached)
      longest = std::min(
          longest,
          std::chrono::duration<double, std::milli>(nextLook - now).count());
    else if (now - seen.changedAt >= kQuietAfter)
      longest = std::min<double>(longest, kQuietSleepMs);
    else
      longest = std::min<double>(longest, look.periodMs);
    uint32_t milliseconds =
        static_cast<uint32_t>(std::max(0.0, std::ceil(longest)));
    lastOnEvent = onEvent;
    if (onEvent) {
      last = sleepOnEvent(look, wake, milliseconds, stopAtStart, caller);
    } else {
      if (look.event != nullptr)
        milliseconds = std::min(milliseconds, backoffMs);
      sleepWithoutEvent(milliseconds, stopAtStart, caller);
    }
    letGoOfEvent(look.event);
    // Before the next look, which would attach again after a stop.
    if (waitEnded(stopAtStart, caller)) break;
  }
  platform::closeHandle(wake);
  return found;
}

void endWaits() {
  stopGeneration.fetch_add(1, std::memory_order_acq_rel);
  wakeWaits();
}

void wakeWaits() {
  Waits& all = waits();
  std::lock_guard<std::mutex> guard(all.lock);
  ++all.wakes;
  for (ActiveWait* wait : all.active) {
    platform::setWakeHandle(wait->wake);
    platform::wakeEventWaiters(wait->event->handle);
  }
  all.sleepers.notify_all();
}

}  // namespace irsdk
