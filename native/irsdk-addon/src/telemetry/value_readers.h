// Reading one variable by name from the newest data buffer. Each call is a
// complete read: attach if needed, refresh the index, look the name up,
// choose the newest buffer afresh. The caller holds mappingLock.
#pragma once

#include <cstdint>
#include <string_view>

#include "block_view.h"
#include "layout.h"

namespace irsdk {

// Element 0 of the variable as a double. False, leaving `value` untouched,
// when the block is not attached, the name is unknown, the type code is
// outside the table or the element lies outside the view.
bool readScalar(std::string_view name, double& value);

// One array element, converted by its type code but not yet a JavaScript
// value, so that the element walk runs without a runtime too.
struct ArrayElement {
  enum class Kind { Null, Boolean, Number } kind = Kind::Null;
  double number = 0;  // Number: the value; Boolean: 1 or 0
};

// Where an array's elements are, fixed at the start of a read.
struct ArrayPlan {
  int64_t recordOffset = 0;  // the variable's record, from the view base
  int64_t valueOffset = 0;   // element 0 in the buffer chosen for the array
  int32_t length = 0;        // the record's count when the plan was made
};

// Attaches if needed and locates the variable's record and values. False
// when it is not attached, the name is unknown, its count is 1 or less or
// above kMaxElementCount, or a field it needs lies outside the view. A
// count above the limit is no array at all, as the frame decoder leaves
// such a variable out: a cut array would pass for the whole of it.
bool planArray(std::string_view name, ArrayPlan& plan);

// The functions below run once per array element and are defined here, so
// that the element walk compiles into one loop without calls.

// Converts the element of type code `type` at `offset`; false when its bytes
// are out of view. Char and unknown codes give null and read no byte.
inline bool convertElement(const BlockView& view, int32_t type, int64_t offset,
                           ArrayElement& element) {
  switch (isVariableType(type) ? static_cast<VariableType>(type)
                               : VariableType::Char) {
    case VariableType::Bool: {
      unsigned char byte;
      if (!load(view, offset, byte)) return false;
      element = {ArrayElement::Kind::Boolean, byte != 0 ? 1.0 : 0.0};
      return true;
    }
    case VariableType::Int:
    case VariableType::BitField: {
      int32_t integer;
      if (!load(view, offset, integer)) return false;
      element = {ArrayElement::Kind::Number, static_cast<double>(integer)};
      return true;
    }
    case VariableType::Float: {
      float single;
      if (!load(view, offset, single)) return false;
      element = {ArrayElement::Kind::Number, static_cast<double>(single)};
      return true;
    }
    case VariableType::Double: {
      double value;
      if (!load(view, offset, value)) return false;
      element = {ArrayElement::Kind::Number, value};
      return true;
    }
    case VariableType::Char:  // and unknown codes: null, no byte read
      break;
  }
  element = {ArrayElement::Kind::Null, 0};
  return contains(view, offset, 1);
}

// The record's count as the block holds it now; 0 when out of view.
inline int32_t liveElementCount(const BlockView& view, const ArrayPlan& plan) {
  int32_t count = 0;
  load(view, plan.recordOffset + offsetof(VariableHeader, count), count);
  return count;
}

// Element `index` by the record's type as the block holds it now. False when
// the element's bytes lie outside the view, which ends the walk. Char and
// unknown types give null and read no byte.
inline bool readArrayElement(const BlockView& view, const ArrayPlan& plan,
                             int32_t index, ArrayElement& element) {
  int32_t type = -1;
  if (!load(view, plan.recordOffset + offsetof(VariableHeader, type), type))
    return false;
  size_t width = elementWidth(type);
  // Unknown codes have no width; they stand on one byte for the bounds test.
  int64_t step = static_cast<int64_t>(width == 0 ? 1 : width);
  return convertElement(view, type, plan.valueOffset + step * index, element);
}

// The length to make the array with: the planned count, cut to the elements
// of the record's current type that lie inside the view from element 0, so
// a hostile count never makes an array larger than the view can back.
int32_t arrayLength(const BlockView& view, const ArrayPlan& plan);

// readArray's element walk, the one the add-on runs: the count and the type
// are read afresh before every element (the simulator may change the record
// meanwhile), all elements come from the buffer of the plan, and the walk
// ends at an element outside the view or at kMaxElementCount elements.
// `store(index, element)` makes and stores each value.
template <class Store>
void walkArrayElements(const BlockView& view, const ArrayPlan& plan,
                       Store&& store) {
  for (int32_t i = 0; i < kMaxElementCount && i < liveElementCount(view, plan);
       ++i) {
    ArrayElement element;
    if (!readArrayElement(view, plan, i, element)) break;
    store(i, element);
  }
}

}  // namespace irsdk
