// The simulator's named objects through kernel32, exactly as it publishes
// them. The view's size, needed for bounds checks, comes from VirtualQuery.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform.h"

namespace irsdk::platform {

Handle openEvent() { return OpenEventA(SYNCHRONIZE, FALSE, kEventName); }

Handle openFileMapping() {
  return OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName);
}

BlockView mapViewOfFile(Handle mapping) {
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (base == nullptr) return {};
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(base, &region, sizeof region) == 0) {
    UnmapViewOfFile(base);
    return {};
  }
  return {static_cast<const unsigned char*>(base), region.RegionSize};
}

void unmapViewOfFile(const BlockView& view) { UnmapViewOfFile(view.base); }

void closeHandle(Handle handle) { CloseHandle(handle); }

}  // namespace irsdk::platform
