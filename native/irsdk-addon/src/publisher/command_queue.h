// The simulator's side of the command broadcast, for the stand-in: a
// listener that collects the commands the module sends. On POSIX it owns
// the message queue the module writes to; on Windows it is a hidden
// top-level window that receives the registered broadcast message.
#pragma once

#include <cstdint>
#include <vector>

#include "shared_block.h"

namespace irsdk::publisher {

struct ReceivedCommand {
  uint32_t wParam;
  uint32_t lParam;
};

// Commands waiting beyond this many are dropped on Windows; the POSIX
// queue holds as many and then reports itself full to senders.
constexpr int kCommandQueueCapacity = 10;

// With `replace`, a queue left behind by a crashed listener is removed
// first (POSIX only). On failure returns false with kExists when a queue is
// there already, kFailed otherwise.
bool createCommandQueue(bool replace, void*& handle, Failure& failure);

// Every command that has arrived since the last call, oldest first, without
// waiting.
std::vector<ReceivedCommand> receiveCommands(void* handle);

// Closes the listener and, on POSIX, removes the queue's name.
void removeCommandQueue(void*& handle);

// Removes the queue at this process's own names, as
// removeObjectsAtOwnNames does the block's objects.
void removeQueueAtOwnNames();

}  // namespace irsdk::publisher
