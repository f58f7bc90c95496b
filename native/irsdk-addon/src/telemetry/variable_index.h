// Names of the block's variables mapped to their ordinals in the variable
// table, rebuilt lazily when the table's variable count changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "block_view.h"
#include "name_table.h"

namespace irsdk {

struct VariableIndex {
  NameTable ordinalByName;
  int32_t builtForCount = -1;  // -1: not built since load or release
};

// Rebuilds `index` from the table in `view` when the variable count differs
// from the one it was built for, or when it holds no entry. A null view
// changes nothing.
void refreshIndex(VariableIndex& index, const BlockView& view);

// The ordinal of the variable whose name is exactly `name`.
bool findVariable(const VariableIndex& index, std::string_view name,
                  int32_t& ordinal);

// Back to the unbuilt state.
void clearIndex(VariableIndex& index);

}  // namespace irsdk
