#include "telemetry_mapping.h"

#include <new>

namespace irsdk {

TelemetryMapping telemetryMapping;

namespace {

// The event as the attachment holds it; null when it did not open.
EventHold* openEventHold() {
  platform::Handle handle = platform::openEvent();
  if (handle == nullptr) return nullptr;
  auto* event = new (std::nothrow) EventHold;
  if (event == nullptr) {
    platform::closeHandle(handle);
    return nullptr;
  }
  event->handle = handle;
  return event;
}

}  // namespace

bool ensureMapped() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base != nullptr) return true;

  // Only a failed attempt leaves an event handle behind; never hold two.
  if (mapping.event != nullptr) {
    letGoOfEvent(mapping.event);
    mapping.event = nullptr;
  }
  // Whether the event opened plays no part in the outcome: the functions
  // other than waitForData never wait on it.
  mapping.event = openEventHold();
  mapping.eventLookedAt = std::chrono::steady_clock::now();

  mapping.mappingHandle = platform::openFileMapping();
  if (mapping.mappingHandle == nullptr) return false;

  mapping.view = platform::mapViewOfFile(mapping.mappingHandle);
  if (mapping.view.base != nullptr) {
    ++mapping.attachments;
    return true;
  }

  platform::closeHandle(mapping.mappingHandle);
  mapping.mappingHandle = nullptr;
  mapping.view = {};
  return false;
}

void ensureEvent() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base == nullptr || mapping.event != nullptr) return;
  mapping.event = openEventHold();
  mapping.eventLookedAt = std::chrono::steady_clock::now();
}

EventHold* holdEvent() {
  EventHold* event = telemetryMapping.event;
  if (event != nullptr) event->holders.fetch_add(1, std::memory_order_relaxed);
  return event;
}

void letGoOfEvent(EventHold* event) {
  if (event == nullptr ||
      event->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  platform::closeHandle(event->handle);
  delete event;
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
  if (mapping.event != nullptr) {
    letGoOfEvent(mapping.event);
    mapping.event = nullptr;
  }
  clearIndex(mapping.index);
  clearLayout(mapping.frameLayout);
}

}  // namespace irsdk
