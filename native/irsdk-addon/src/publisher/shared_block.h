// The simulator's side of the named objects, for tests and tools: creates
// the block that the module opens (the event is data_event.h's). Not part
// of irsdk.node.
#pragma once

#include <cstddef>
#include <string>

namespace irsdk::publisher {

// Why a call failed, as the `code` of the error JavaScript sees; the same
// codes on every platform. Inline, so that each has one address in every
// file: a failure's code is told by comparing it with these.
inline constexpr char kInUse[] = "ERR_BLOCK_IN_USE";   // a live owner has it
inline constexpr char kExists[] = "ERR_BLOCK_EXISTS";  // owner unknown
inline constexpr char kNoSpace[] = "ERR_NO_SPACE";     // too little memory
// Another user's object is at a name (POSIX): only that user can remove it.
inline constexpr char kForeign[] = "ERR_FOREIGN_OWNER";
inline constexpr char kFailed[] = "ERR_PUBLISH_FAILED";  // any other failure
// A wrong call, as opposed to a failure of the system.
inline constexpr char kUsage[] = "ERR_PUBLISHER_USAGE";

struct Failure {
  const char* code = nullptr;
  std::string message;
};

// This process's claim on the names. On POSIX a lock on a small owner file
// beside the block, which the kernel drops when the process dies however it
// dies; on Windows the names themselves die with their last handle.
struct Ownership {
  bool held = false;
  // The last owner died without removing its objects: they may be replaced.
  bool leftBehind = false;
  int lock = -1;
};

struct SharedBlock {
  unsigned char* base = nullptr;
  size_t size = 0;
  void* handle = nullptr;  // platform handle or record of the object
};

// Claims the names for this process. Fails with kInUse, naming the
// process, while another live publisher holds them.
bool takeOwnership(Ownership& owner, Failure& failure);
void releaseOwnership(Ownership& owner);

// Creates the named block of `size` zeroed bytes, every one of them backed
// by memory, writable, and maps it; Windows rounds the size up to whole
// pages and reports it in `block.size`. An object left at the name by a dead
// owner is replaced; one whose owner is unknown only with `replace` (POSIX).
bool createSharedBlock(size_t size, bool replace, const Ownership& owner,
                       SharedBlock& block, Failure& failure);

// Gives the name a new block of `size` bytes holding the old bytes that fit
// (where the platform allows it); readers attached to the old block keep it
// until they let go. On failure the old block stays mapped here.
bool resizeSharedBlock(SharedBlock& block, size_t size, Failure& failure);

// Unmaps the block and removes its name.
void removeSharedBlock(SharedBlock& block);

// The names this process's objects take: the simulator's on Windows (no
// owner file; the queue is the registered message), the POSIX stand-in's
// names elsewhere. False when the environment's suffix is refused.
struct ObjectNames {
  std::string mapping, event, queue, owner;
};
bool objectNames(ObjectNames& names, Failure& failure);

// Removes the block, the event and the owner file at this process's names
// when they are names of its own (POSIX, IRSDK_POSIX_NAME_SUFFIX): what a
// test run left behind. The usual names, which a running stand-in may
// hold, are never touched; nor is anything on Windows.
void removeObjectsAtOwnNames();

}  // namespace irsdk::publisher
