#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "../telemetry/platform.h"
#include "shared_block.h"

namespace irsdk::publisher {

using platform::kMappingName;

static Failure systemFailure(const char* what) {
  DWORD error = GetLastError();
  return {error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_COMMITMENT_LIMIT
              ? kNoSpace
              : kFailed,
          std::string(what) + " failed with error " + std::to_string(error)};
}

// A named object lives while any process holds a handle to it, so one that
// exists has a live holder: there is never a dead owner's object to take
// over, and nothing to record.
bool takeOwnership(Ownership& owner, Failure&) {
  owner = {true, false, -1};
  return true;
}

void releaseOwnership(Ownership& owner) { owner = {}; }

// Every view of a page-file mapping covers whole pages, so the block is
// made and reported at its size rounded up to a page: the bytes a reader's
// view holds are the bytes the publisher sees.
static size_t wholePages(size_t size) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_t page = system.dwPageSize;
  return (size + page - 1) / page * page;
}

// Named objects of another process cannot be removed from here, so
// `replace` has no effect on Windows: an existing object is in use.
bool createSharedBlock(size_t size, bool, const Ownership&, SharedBlock& block,
                       Failure& failure) {
  size = wholePages(size);
  unsigned long long wide = size;
  HANDLE mapping = CreateFileMappingA(
      INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
      static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), kMappingName);
  if (mapping == nullptr) {
    failure = systemFailure("CreateFileMappingA");
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    failure = {kInUse, std::string("a telemetry block already exists (") +
                           kMappingName + ") and a running process holds it"};
    return false;
  }
  void* base = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (base == nullptr) {
    failure = systemFailure("MapViewOfFile");
    CloseHandle(mapping);
    return false;
  }
  block = {static_cast<unsigned char*>(base), size, mapping};
  return true;
}

bool resizeSharedBlock(SharedBlock&, size_t, Failure& failure) {
  failure = {kFailed, "a page-file mapping cannot change its size on Windows"};
  return false;
}

void removeSharedBlock(SharedBlock& block) {
  if (block.base != nullptr) UnmapViewOfFile(block.base);
  CloseHandle(block.handle);
  block = {};
}

bool objectNames(ObjectNames& names, Failure&) {
  names = {kMappingName, platform::kEventName, platform::kBroadcastMessageName,
           ""};
  return true;
}

// The simulator's names are the only ones on Windows, and its objects go
// with their last handle: nothing is left to remove.
void removeObjectsAtOwnNames() {}

}  // namespace irsdk::publisher
