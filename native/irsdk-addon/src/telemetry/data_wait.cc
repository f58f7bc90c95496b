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
  uint32_t periodMs = kLongestSleepMs;
  EventHold* event = nullptr;  // held; let go of after the sleep
  uint32_t count = 0;          // the event's count, read before the tick
};

uint32_t tickPeriodMs(const BlockView& view) {
  int32_t rate = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, tickRate), rate);
  if (rate <= 0) return kLongestSleepMs;
  // Rounded up, so that a publisher that never signals has published by
  // the time the sleep ends.
  uint32_t period = static_cast<uint32_t>(std::ceil(1000.0 / rate));
  return std::clamp<uint32_t>(period, 1, kLongestSleepMs);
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
  static Clock::time_point lastEventLook;
  Look look;
  if (!ensureMapped()) return look;
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.event == nullptr &&
      Clock::now() - lastEventLook >= kEventLookInterval) {
    lastEventLook = Clock::now();
    ensureEvent();
  }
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
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(timeoutMs));
  const uint64_t stopAtStart = stopGeneration.load(std::memory_order_acquire);
  platform::Handle wake = platform::createWakeHandle();
  bool lastOnEvent = false;
  platform::EventWait last = platform::EventWait::timedOut;
  uint32_t backoffMs = 0;  // while a signal brings no new tick
  bool found = false;
  for (;;) {
    if (!caller.lock(caller.context)) break;
    Look look = lookAtBlock();
    caller.unlock(caller.context);
    if (look.attached &&
        (look.attachment != seen.attachment || look.tick != seen.tick)) {
      seen = {look.attachment, look.tick};
      found = true;
    }
    auto left =
        std::chrono::duration<double, std::milli>(deadline - Clock::now());
    if (found || waitEnded(stopAtStart, caller) || left.count() <= 0) {
      letGoOfEvent(look.event);
      break;
    }
    if (lastOnEvent) {
      bool stale = last == platform::EventWait::signalled ||
                   last == platform::EventWait::failed;
      uint32_t cap = std::max<uint32_t>(1, look.periodMs / 4);
      backoffMs = !stale           ? 0
                  : backoffMs == 0 ? 1
                                   : std::min(2 * backoffMs, cap);
    }
    uint32_t milliseconds = static_cast<uint32_t>(
        std::min<double>(std::ceil(left.count()), kLongestSleepMs));
    if (look.attached) milliseconds = std::min(milliseconds, look.periodMs);
    lastOnEvent = look.event != nullptr && backoffMs == 0;
    if (lastOnEvent) {
      last = sleepOnEvent(look, wake, milliseconds, stopAtStart, caller);
    } else {
      if (backoffMs > 0) milliseconds = std::min(milliseconds, backoffMs);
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
