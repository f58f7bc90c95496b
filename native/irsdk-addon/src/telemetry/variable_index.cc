#include "variable_index.h"

#include "layout.h"

namespace irsdk {

static int32_t liveVariableCount(const BlockView& view) {
  int32_t count = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, variableCount), count);
  return count;
}

void refreshIndex(VariableIndex& index, const BlockView& view) {
  if (view.base == nullptr) return;
  int32_t count = liveVariableCount(view);
  if (count == index.builtForCount && !index.ordinalByName.empty()) return;

  index.ordinalByName.clear();
  int64_t tableOffset = 0;
  bool haveTable = variableTableStart(view, tableOffset);
  count = liveVariableCount(view);
  // Room up front for a table of ordinary size; a larger one grows the map as
  // its records are read, so a hostile count reserves nothing it lacks.
  constexpr int32_t kReservedUpFront = 65536;
  if (haveTable && count > 0)
    index.ordinalByName.reserve(
        count < kReservedUpFront ? count : kReservedUpFront);
  // The simulator may change the count while we build, so it is read again
  // after every record: a growing table extends the build, a shrinking one
  // ends it. A record outside the view ends it too.
  for (int32_t i = 0; haveTable && i < count; ++i) {
    std::string_view name;
    if (!textField(view,
                   variableHeaderOffset(tableOffset, i) +
                       offsetof(VariableHeader, name),
                   kNameWidth, name))
      break;
    // The first record of a name keeps it; later duplicates are unreachable.
    index.ordinalByName.insert(name, i);
    count = liveVariableCount(view);
  }
  index.builtForCount = count;
}

bool findVariable(const VariableIndex& index, std::string_view name,
                  int32_t& ordinal) {
  const int32_t* entry = index.ordinalByName.find(name);
  if (entry == nullptr) return false;
  ordinal = *entry;
  return true;
}

void clearIndex(VariableIndex& index) {
  index.ordinalByName.clear();
  index.builtForCount = -1;
}

}  // namespace irsdk
