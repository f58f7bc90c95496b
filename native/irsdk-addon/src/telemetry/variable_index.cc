#include "variable_index.h"

#include "layout.h"

namespace irsdk {

void refreshIndex(VariableIndex& index, const BlockView& view) {
  if (view.base == nullptr) return;
  int32_t count = liveVariableCount(view);
  if (count == index.builtForCount && !index.ordinalByName.empty()) return;

  index.ordinalByName.clear();
  int64_t tableOffset = 0;
  bool haveTable = variableTableStart(view, tableOffset);
  count = liveVariableCount(view);
  // Room up front for the records that the count, the limit and the view
  // all allow: an empty map is rebuilt on every read, so a hostile count over
  // a table outside the view must not make each read reserve the limit.
  int64_t fitting = 0;
  if (haveTable && tableOffset >= 0 &&
      static_cast<uint64_t>(tableOffset) < view.size)
    fitting = static_cast<int64_t>(view.size - tableOffset) /
              static_cast<int64_t>(sizeof(VariableHeader));
  int64_t reserved = count < kMaxVariableCount ? count : kMaxVariableCount;
  if (fitting < reserved) reserved = fitting;
  if (reserved > 0) index.ordinalByName.reserve(static_cast<size_t>(reserved));
  // The simulator may change the count while we build, so it is read again
  // after every record: a growing table extends the build, a shrinking one
  // ends it. A record outside the view ends it too, and so does the limit.
  for (int32_t i = 0; haveTable && i < count && i < kMaxVariableCount; ++i) {
    std::string_view name;
    if (!textField(view,
                   variableHeaderOffset(tableOffset, i) +
                       offsetof(VariableHeader, name),
                   kNameWidth, name))
      break;
    // The first record of a name keeps it; later duplicates are unreachable.
    // The key is copied into the table (insert), so a name rewritten while
    // it is read is at worst a wrong key, never a fault.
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
