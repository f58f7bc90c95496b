// The data-valid event as the publisher makes and signals it: on Windows
// the simulator's named event; on POSIX a small shared-memory object at the
// event's name holding a 32-bit counter, raised after every tick, on which
// every waiter of every process is woken (FUTEX_WAKE on Linux).
#pragma once

#include <cstdint>

#include "shared_block.h"

namespace irsdk::publisher {

// How a Windows event is reset, and so how a signal reaches readers. The
// simulator's own kind is not known here, so readers must cope with each;
// the publisher makes any of them for the tests. POSIX has one kind: a
// counter wakes every waiter.
enum class EventReset {
  automatic,   // SetEvent on an auto-reset event: one waiter takes it
  manual,      // a manual-reset event pulsed: SetEvent, then ResetEvent
  manualHeld,  // a manual-reset event set at every tick and never reset
};

struct DataEvent {
  void* handle = nullptr;  // the event (Windows), the mapped counter (POSIX)
  EventReset reset = EventReset::automatic;
};

// Creates the event, replaced on the same terms as the block.
bool createEvent(bool replace, EventReset reset, const Ownership& owner,
                 DataEvent& event, Failure& failure);

// Tells every reader that a tick is published: after its buffer is written
// and its tick count raised.
void signalEvent(const DataEvent& event);

// Closes the event and, on POSIX, removes its name.
void removeEvent(DataEvent& event);

}  // namespace irsdk::publisher
