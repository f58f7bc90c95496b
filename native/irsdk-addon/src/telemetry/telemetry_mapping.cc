#include "telemetry_mapping.h"

#include <algorithm>

namespace irsdk {

TelemetryMapping telemetryMapping;

bool ensureMapped() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base != nullptr) return true;

  // Only a failed attempt leaves an event handle behind; never hold two.
  if (mapping.eventHandle != nullptr) {
    platform::closeHandle(mapping.eventHandle);
    mapping.eventHandle = nullptr;
  }
  // The event is opened and held for the simulator's sake; whether it
  // opened plays no part in the outcome.
  mapping.eventHandle = platform::openEvent();

  mapping.mappingHandle = platform::openFileMapping();
  if (mapping.mappingHandle == nullptr) return false;

  mapping.view = platform::mapViewOfFile(mapping.mappingHandle);
  mapping.mappedSize = mapping.view.size;
  if (mapping.view.base != nullptr) return true;

  platform::closeHandle(mapping.mappingHandle);
  mapping.mappingHandle = nullptr;
  mapping.view = {};
  return false;
}

void releaseMapping() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base != nullptr) {
    // The whole mapping, even when the view was narrowed since.
    size_t size = std::max(mapping.view.size, mapping.mappedSize);
    platform::unmapViewOfFile({mapping.view.base, size});
    mapping.view = {};
    mapping.mappedSize = 0;
  }
  if (mapping.mappingHandle != nullptr) {
    platform::closeHandle(mapping.mappingHandle);
    mapping.mappingHandle = nullptr;
  }
  if (mapping.eventHandle != nullptr) {
    platform::closeHandle(mapping.eventHandle);
    mapping.eventHandle = nullptr;
  }
  clearIndex(mapping.index);
}

}  // namespace irsdk
