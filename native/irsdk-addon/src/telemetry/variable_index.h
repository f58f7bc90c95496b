// Names of the block's variables mapped to their ordinals in the variable
// table, rebuilt lazily when the table's variable count changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "block_view.h"

namespace irsdk {

// Lets the map be searched with a string_view, so a lookup allocates nothing.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

struct VariableIndex {
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>>
      ordinalByName;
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
