// The simulator's side of the named objects, for tests and tools: creates
// the block and the event that the module opens. Not part of irsdk.node.
#pragma once

#include <cstddef>
#include <string>

namespace irsdk::publisher {

struct SharedBlock {
  unsigned char* base = nullptr;
  size_t size = 0;
  void* handle = nullptr;  // platform handle or record of the object
};

// Creates the named block of `size` zeroed bytes, writable, and maps it;
// Windows rounds the size up to whole pages and reports it in `block.size`.
// With `replace`, a block left by another publisher is removed first where
// the platform allows it. On failure returns false with a reason.
bool createSharedBlock(size_t size, bool replace, SharedBlock& block,
                       std::string& error);

// Gives the name a new block of `size` bytes holding the old bytes that fit
// (where the platform allows it); readers attached to the old block keep it
// until they let go. On failure the old block stays mapped here.
bool resizeSharedBlock(SharedBlock& block, size_t size, std::string& error);

// Unmaps the block and removes its name.
void removeSharedBlock(SharedBlock& block);

// The data-valid event.
bool createEvent(bool replace, void*& handle, std::string& error);
void removeEvent(void*& handle);

}  // namespace irsdk::publisher
