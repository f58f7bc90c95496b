// The module's one attachment to the block, shared by every JavaScript
// environment in the process, and the one lock that serialises them.
#pragma once

#include <mutex>
#include <vector>

#include "block_view.h"
#include "frame_layout.h"
#include "layout.h"
#include "platform.h"
#include "selection.h"
#include "variable_index.h"

namespace irsdk {

struct TelemetryMapping {
  platform::Handle mappingHandle = nullptr;
  platform::Handle eventHandle = nullptr;
  BlockView view;  // view.base is non-null exactly while attached
  VariableIndex index;
  FrameLayout frameLayout;  // the table as the whole-frame readers use it
  // The names the last getTelemetry(names) asked for, as a selection: a
  // caller asks for the same names frame after frame, and comparing them
  // costs less than looking them up; its read copies the named elements
  // only, side by side, and converts them while it copies.
  Selection namedSelection;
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

// One attempt to attach; true when a view is held on return. The caller
// holds mappingLock.
bool attachMapping();

// Attaches when the block exists; true when a view is held on return.
// One attempt per call; the caller holds mappingLock. Inline, as every
// operation asks first.
inline bool ensureMapped() {
  return telemetryMapping.view.base != nullptr || attachMapping();
}

// Unmaps, closes both handles and empties the index and the frame layout.
// The caller holds mappingLock.
void releaseMapping();

}  // namespace irsdk
