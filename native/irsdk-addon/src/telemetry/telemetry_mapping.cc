#include "telemetry_mapping.h"

namespace irsdk {

TelemetryMapping telemetryMapping;

bool attachMapping() {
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
  if (mapping.view.base != nullptr) return true;

  platform::closeHandle(mapping.mappingHandle);
  mapping.mappingHandle = nullptr;
  mapping.view = {};
  return false;
}

void releaseMapping() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base != nullptr) {
    platform::unmapViewOfFile(mapping.view);
    mapping.view = {};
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
  clearLayout(mapping.frameLayout);
  mapping.namedSelection = Selection();
}

}  // namespace irsdk
