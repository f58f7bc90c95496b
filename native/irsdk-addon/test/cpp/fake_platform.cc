#include "fake_platform.h"

#include "telemetry/platform.h"

namespace irsdk::testing {
FakePlatform fakePlatform;
}

namespace irsdk::platform {

using testing::fakePlatform;

namespace {
int eventObject;
int mappingObject;
}  // namespace

Handle openEvent() {
  fakePlatform.calls.push_back("OpenEventA");
  if (!fakePlatform.eventExists) return nullptr;
  ++fakePlatform.heldHandles;
  return &eventObject;
}

Handle openFileMapping() {
  fakePlatform.calls.push_back("OpenFileMappingA");
  if (!fakePlatform.mappingExists) return nullptr;
  ++fakePlatform.heldHandles;
  return &mappingObject;
}

BlockView mapViewOfFile(Handle mapping) {
  fakePlatform.calls.push_back(mapping == &mappingObject ? "MapViewOfFile"
                                                         : "MapViewOfFile(?)");
  if (!fakePlatform.viewMaps) return {};
  return fakePlatform.block;
}

void unmapViewOfFile(const BlockView& view) {
  fakePlatform.calls.push_back(view.base == fakePlatform.block.base
                                   ? "UnmapViewOfFile"
                                   : "UnmapViewOfFile(?)");
}

void closeHandle(Handle handle) {
  --fakePlatform.heldHandles;
  fakePlatform.calls.push_back(handle == &eventObject ? "CloseHandle(event)"
                               : handle == &mappingObject
                                   ? "CloseHandle(mapping)"
                                   : "CloseHandle(?)");
}

}  // namespace irsdk::platform
