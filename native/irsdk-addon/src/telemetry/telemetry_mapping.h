// The module's one attachment to the block, shared by every JavaScript
// environment in the process, and the one lock that serialises them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "block_view.h"
#include "frame_layout.h"
#include "layout.h"
#include "platform.h"
#include "variable_index.h"

namespace irsdk {

// The data-valid event's handle with a count of its holders: the
// attachment, and every wait sleeping on it. A wait holds it without the
// lock, so stop may let go of it while a waiter sleeps; the handle is closed
// by whoever lets go last.
struct EventHold {
  platform::Handle handle = nullptr;
  std::atomic<int> holders{1};
};

struct TelemetryMapping {
  platform::Handle mappingHandle = nullptr;
  EventHold* event = nullptr;  // null when the event could not be opened
  // When the event was last asked for: a wait asks again now and then
  // while it is missing.
  std::chrono::steady_clock::time_point eventLookedAt{};
  BlockView view;  // view.base is non-null exactly while attached
  // Raised by each attachment, so that a waiter tells a new block from
  // the one whose tick it saw.
  uint64_t attachments = 0;
  VariableIndex index;
  FrameLayout frameLayout;  // the table as the whole-frame readers use it
  // Private copies of texts, made before a string is made from them; reused
  // from call to call under mappingLock, so a fixed-width field costs no
  // allocation and the session text none once the copy has held its size.
  char fieldCopy[kWidestTextField] = {};
  std::vector<char> sessionCopy;
  // Guards every member and every read of the block. Timed, so that a
  // thread waiting for it can notice that its environment is being torn
  // down (operation_lock.cc).
  std::timed_mutex mappingLock;
};

// The instance, made detached by static initialisation.
extern TelemetryMapping telemetryMapping;

// Attaches when the block exists; true when a view is held on return.
// One attempt per call; the caller holds mappingLock.
bool ensureMapped();

// Unmaps, closes both handles and empties the index and the frame layout.
// The caller holds mappingLock. An event a waiter still holds is closed
// when that waiter lets go of it.
void releaseMapping();

// While attached without the event (a publisher that made it after the
// block, or none), opens it when it has come. The caller holds mappingLock.
void ensureEvent();

// A hold on the attachment's event for a wait, or null without one; taken
// under mappingLock, let go from any thread.
EventHold* holdEvent();
void letGoOfEvent(EventHold* event);

}  // namespace irsdk
