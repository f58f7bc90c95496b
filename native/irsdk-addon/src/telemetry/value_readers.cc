#include "value_readers.h"

#include "layout.h"
#include "telemetry_mapping.h"

namespace irsdk {

// Attach, refresh the index and find the variable's record.
static bool locateRecord(std::string_view name, int64_t& recordOffset) {
  if (!ensureMapped()) return false;
  TelemetryMapping& mapping = telemetryMapping;
  refreshIndex(mapping.index, mapping.view);
  int32_t ordinal = 0;
  int64_t tableOffset = 0;
  if (!findVariable(mapping.index, name, ordinal) ||
      !variableTableStart(mapping.view, tableOffset))
    return false;
  recordOffset = variableHeaderOffset(tableOffset, ordinal);
  return true;
}

static bool recordField(const BlockView& view, int64_t recordOffset,
                        size_t field, int32_t& out) {
  return load(view, recordOffset + static_cast<int64_t>(field), out);
}

bool readScalar(std::string_view name, double& value) {
  int64_t recordOffset = 0;
  if (!locateRecord(name, recordOffset)) return false;
  const BlockView& view = telemetryMapping.view;
  int32_t type = 0;
  int64_t offset = 0;
  if (!recordField(view, recordOffset, offsetof(VariableHeader, type), type) ||
      !isVariableType(type) || !valueOffset(view, recordOffset, offset))
    return false;
  if (type == 0) {  // Char: a signed byte, unlike an array's null
    signed char byte;
    if (!load(view, offset, byte)) return false;
    value = byte;
    return true;
  }
  ArrayElement element;
  if (!convertElement(view, type, offset, element)) return false;
  value = element.number;
  return true;
}

bool planArray(std::string_view name, ArrayPlan& plan) {
  if (!locateRecord(name, plan.recordOffset)) return false;
  const BlockView& view = telemetryMapping.view;
  int32_t count = 0;
  if (!recordField(view, plan.recordOffset, offsetof(VariableHeader, count),
                   count) ||
      count <= 1 || !valueOffset(view, plan.recordOffset, plan.valueOffset))
    return false;
  plan.length = count;
  return true;
}

int32_t elementsInView(const BlockView& view, const ArrayPlan& plan,
                       int32_t count) {
  int32_t type = -1;
  // Without its type no element can be read (readArrayElement ends the walk
  // at once), so none may be promised: the array would be all holes.
  if (!recordField(view, plan.recordOffset, offsetof(VariableHeader, type),
                   type))
    return 0;
  int64_t width = static_cast<int64_t>(elementWidth(type));
  if (width == 0) width = 1;
  int64_t start = plan.valueOffset;
  if (count <= 0 || start < 0 || static_cast<uint64_t>(start) >= view.size)
    return 0;
  int64_t fitting = (static_cast<int64_t>(view.size) - start) / width;
  return fitting < count ? static_cast<int32_t>(fitting) : count;
}

}  // namespace irsdk
