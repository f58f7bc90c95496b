// The simulator's data-valid event, of whichever reset kind a test asks for.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "../telemetry/platform.h"
#include "data_event.h"

namespace irsdk::publisher {

bool createEvent(bool, EventReset reset, const Ownership&, DataEvent& event,
                 Failure& failure) {
  BOOL manual = reset != EventReset::automatic;
  HANDLE handle = CreateEventA(nullptr, manual, FALSE, platform::kEventName);
  if (handle == nullptr) {
    failure = {kFailed, "CreateEventA failed with error " +
                            std::to_string(GetLastError())};
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    failure = {
        kInUse,
        "the data-valid event already exists and a running process holds it"};
    return false;
  }
  event = {handle, reset};
  return true;
}

// The manual pulse releases the threads that wait at that moment; one that
// is between two waits misses it and finds the tick by its period bound.
void signalEvent(const DataEvent& event) {
  SetEvent(event.handle);
  if (event.reset == EventReset::manual) ResetEvent(event.handle);
}

void removeEvent(DataEvent& event) {
  CloseHandle(event.handle);
  event = {};
}

}  // namespace irsdk::publisher
