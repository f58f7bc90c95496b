// Stands in for platform_posix.cc: no named objects, no system calls.
#include "fuzz_platform.h"

#include "telemetry/platform.h"

namespace irsdk::fuzz {
unsigned char* objectBytes = nullptr;
size_t objectSize = 0;
}  // namespace irsdk::fuzz

namespace irsdk::platform {

namespace {
// Distinct non-null handles; nothing is behind them.
char mappingToken;
char eventToken;
}  // namespace

Handle openEvent() { return &eventToken; }

Handle openFileMapping() {
  return fuzz::objectBytes != nullptr ? &mappingToken : nullptr;
}

BlockView mapViewOfFile(Handle) {
  if (fuzz::objectBytes == nullptr || fuzz::objectSize == 0) return {};
  return {fuzz::objectBytes, fuzz::objectSize};
}

void unmapViewOfFile(const BlockView&) {}

void closeHandle(Handle) {}

}  // namespace irsdk::platform
