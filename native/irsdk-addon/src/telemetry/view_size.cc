// Kept apart from telemetry_mapping.cc so that a program linking the
// telemetry layer without calling it needs no backedSize of its platform.
#include "telemetry_mapping.h"

namespace irsdk {

void refreshViewSize() {
  TelemetryMapping& mapping = telemetryMapping;
  if (mapping.view.base == nullptr) return;
  mapping.view.size =
      platform::backedSize(mapping.mappingHandle, mapping.mappedSize);
}

}  // namespace irsdk
