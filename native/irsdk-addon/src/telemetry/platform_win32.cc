// The simulator's named objects through kernel32, exactly as it publishes
// them, and its command message through user32. The view's size, needed
// for bounds checks, comes from VirtualQuery.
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

void closeHandle(Handle handle) {
  if (handle != nullptr) CloseHandle(handle);
}

uint32_t eventCount(Handle) { return 0; }

EventWait waitForEvent(Handle event, uint32_t, Handle wake,
                       uint32_t milliseconds) {
  HANDLE handles[2] = {event, wake};
  DWORD count = wake != nullptr ? 2 : 1;
  switch (WaitForMultipleObjects(count, handles, FALSE, milliseconds)) {
    case WAIT_OBJECT_0:
      return EventWait::signalled;
    case WAIT_OBJECT_0 + 1:
      return EventWait::woken;
    case WAIT_TIMEOUT:
      return EventWait::timedOut;
    default:
      return EventWait::failed;
  }
}

void wakeEventWaiters(Handle) {}

Handle createWakeHandle() {
  return CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

void setWakeHandle(Handle wake) {
  if (wake != nullptr) SetEvent(wake);
}

BroadcastResult sendBroadcast(uint32_t wParam, uint32_t lParam) {
  static const UINT message = RegisterWindowMessageA(kBroadcastMessageName);
  if (message == 0) return BroadcastResult::failed;
  // LPARAM is signed: the 32-bit word extends by its sign, as a receiver
  // that reads it as an int expects.
  BOOL sent =
      SendNotifyMessageA(HWND_BROADCAST, message, static_cast<WPARAM>(wParam),
                         static_cast<LPARAM>(static_cast<int32_t>(lParam)));
  return sent ? BroadcastResult::sent : BroadcastResult::failed;
}

}  // namespace irsdk::platform
