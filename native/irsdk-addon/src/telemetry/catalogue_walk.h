// getAllVariables' walk of the variable table, callable without a
// JavaScript runtime: the add-on makes values from it, the fuzzer checks it.
#pragma once

#include <cstdint>
#include <string_view>

#include "block_view.h"
#include "layout.h"

namespace irsdk {

// The texts of a catalogue entry, in the order they are set.
struct CatalogueText {
  const char* property;
  size_t fieldOffset;
  size_t width;
};
constexpr CatalogueText kCatalogueTexts[] = {
    {"name", offsetof(VariableHeader, name), kNameWidth},
    {"description", offsetof(VariableHeader, description), kDescriptionWidth},
    {"unit", offsetof(VariableHeader, unit), kUnitWidth},
};

// For each record from 0, in this order: entry.begin(ordinal); for each
// text, entry.text(property, text); then the count is read and handed to
// entry.count(count); then the type, entry.type(typeName); entry.end(ordinal).
// Each field is read from the view only when its turn comes, so a writer (or
// JavaScript run by entry's calls) that changes the record meanwhile is seen
// in that order. The table's start is read once; the count before the first
// record and again after each; the walk ends at a record outside the view or
// after kMaxVariableCount records. Texts are copied into `copy` (at least
// kWidestTextField bytes) and handed out as views of it.
template <class Entry>
void walkCatalogue(const BlockView& view, char* copy, Entry& entry) {
  int64_t tableOffset = 0;
  if (!variableTableStart(view, tableOffset)) return;
  for (int32_t i = 0; i < kMaxVariableCount && i < liveVariableCount(view);
       ++i) {
    int64_t record = variableHeaderOffset(tableOffset, i);
    if (!contains(view, record, sizeof(VariableHeader))) break;
    entry.begin(i);
    for (const CatalogueText& field : kCatalogueTexts) {
      std::string_view text;
      copyTextField(view, record + static_cast<int64_t>(field.fieldOffset),
                    field.width, copy, text);
      entry.text(field.property, text);
    }
    int32_t count = 0;
    load(view, record + static_cast<int64_t>(offsetof(VariableHeader, count)),
         count);
    entry.count(count);
    int32_t type = -1;
    load(view, record + static_cast<int64_t>(offsetof(VariableHeader, type)),
         type);
    entry.type(typeName(type));
    entry.end(i);
  }
}

}  // namespace irsdk
