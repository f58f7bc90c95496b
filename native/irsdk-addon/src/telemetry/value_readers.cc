#include "value_readers.h"

#include "layout.h"
#include "telemetry_mapping.h"

namespace irsdk {

// Attach, refresh the index and find the variable's ordinal.
static bool findOrdinal(std::string_view name, int32_t& ordinal) {
  if (!ensureMapped()) return false;
  TelemetryMapping& mapping = telemetryMapping;
  refreshIndex(mapping.index, mapping.view);
  return findVariable(mapping.index, name, ordinal);
}

static bool recordOf(const BlockView& view, int32_t ordinal,
                     int64_t& recordOffset) {
  int64_t tableOffset = 0;
  if (!variableTableStart(view, tableOffset)) return false;
  recordOffset = variableHeaderOffset(tableOffset, ordinal);
  return true;
}

static bool recordField(const BlockView& view, int64_t recordOffset,
                        size_t field, int32_t& out) {
  return load(view, recordOffset + static_cast<int64_t>(field), out);
}

bool readScalar(std::string_view name, double& value) {
  int32_t ordinal = 0;
  if (!findOrdinal(name, ordinal)) return false;
  const BlockView& view = telemetryMapping.view;
  // In this order: the newest buffer, the table's start, the type, then the
  // buffer's and the variable's offsets. A writer acting in between sees it.
  int32_t latest = selectLatestBuffer(view);
  int64_t recordOffset = 0;
  int32_t type = 0;
  int64_t offset = 0;
  if (!recordOf(view, ordinal, recordOffset) ||
      !recordField(view, recordOffset, offsetof(VariableHeader, type), type) ||
      !isVariableType(type) || !valueOffset(view, latest, recordOffset, offset))
    return false;
  if (static_cast<VariableType>(type) == VariableType::Char) {
    // A signed byte, unlike an array's null.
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
  int32_t ordinal = 0;
  if (!findOrdinal(name, ordinal)) return false;
  const BlockView& view = telemetryMapping.view;
  int32_t count = 0;
  if (!recordOf(view, ordinal, plan.recordOffset) ||
      !recordField(view, plan.recordOffset, offsetof(VariableHeader, count),
                   count) ||
      count <= 1 || count > kMaxElementCount ||
      !valueOffset(view, selectLatestBuffer(view), plan.recordOffset,
                   plan.valueOffset))
    return false;
  plan.length = count;
  return true;
}

int32_t arrayLength(const BlockView& view, const ArrayPlan& plan) {
  int32_t type = -1;
  // Without its type no element can be read (readArrayElement ends the walk
  // at once), so none may be promised: the array would be all holes.
  if (!recordField(view, plan.recordOffset, offsetof(VariableHeader, type),
                   type))
    return 0;
  int64_t width = static_cast<int64_t>(elementWidth(type));
  if (width == 0) width = 1;
  int64_t start = plan.valueOffset;
  int32_t count = plan.length;
  if (count <= 0 || start < 0 || static_cast<uint64_t>(start) >= view.size)
    return 0;
  int64_t fitting = (static_cast<int64_t>(view.size) - start) / width;
  return fitting < count ? static_cast<int32_t>(fitting) : count;
}

}  // namespace irsdk
