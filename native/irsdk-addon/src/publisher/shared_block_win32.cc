#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "../telemetry/platform.h"
#include "shared_block.h"

namespace irsdk::publisher {

using platform::kEventName;
using platform::kMappingName;

static std::string reason(const char* what) {
  return std::string(what) + " failed with error " +
         std::to_string(GetLastError());
}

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
// `replace` has no effect on Windows: an existing object is an error.
bool createSharedBlock(size_t size, bool, SharedBlock& block,
                       std::string& error) {
  size = wholePages(size);
  unsigned long long wide = size;
  HANDLE mapping = CreateFileMappingA(
      INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
      static_cast<DWORD>(wide >> 32), static_cast<DWORD>(wide), kMappingName);
  if (mapping == nullptr) {
    error = reason("CreateFileMappingA");
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    error = std::string("a telemetry block already exists (") + kMappingName +
            ")";
    return false;
  }
  void* base = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (base == nullptr) {
    error = reason("MapViewOfFile");
    CloseHandle(mapping);
    return false;
  }
  block = {static_cast<unsigned char*>(base), size, mapping};
  return true;
}

bool resizeSharedBlock(SharedBlock&, size_t, std::string& error) {
  error = "a page-file mapping cannot change its size on Windows";
  return false;
}

void removeSharedBlock(SharedBlock& block) {
  if (block.base != nullptr) UnmapViewOfFile(block.base);
  CloseHandle(block.handle);
  block = {};
}

bool createEvent(bool, void*& handle, std::string& error) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, kEventName);
  if (event == nullptr) {
    error = reason("CreateEventA");
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(event);
    error = "the data-valid event already exists";
    return false;
  }
  handle = event;
  return true;
}

void removeEvent(void*& handle) {
  CloseHandle(handle);
  handle = nullptr;
}

}  // namespace irsdk::publisher
