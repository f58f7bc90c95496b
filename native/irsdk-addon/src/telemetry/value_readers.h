// Reading one variable by name from the newest data buffer. Each call is a
// complete read: attach if needed, refresh the index, look the name up,
// choose the newest buffer afresh. The caller holds mappingLock.
#pragma once

#include <cstdint>
#include <string_view>

#include "block_view.h"

namespace irsdk {

// Element 0 of the variable as a double. False, leaving `value` untouched,
// when the block is not attached, the name is unknown, the type code is
// outside 0 to 5 or the element lies outside the view.
bool readScalar(const char* name, double& value);

// One array element, converted by its type code but not yet a JavaScript
// value, so that the element walk can be exercised without a runtime.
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
// when it is not attached, the name is unknown, its count is 1 or less, or a
// field it needs lies outside the view.
bool planArray(const char* name, ArrayPlan& plan);

// The record's count as the block holds it now; 0 when out of view.
int32_t liveElementCount(const BlockView& view, const ArrayPlan& plan);

// Element `index` by the record's type as the block holds it now. False when
// the element's bytes lie outside the view, which ends the walk. Char and
// unknown types give null and read no byte.
bool readArrayElement(const BlockView& view, const ArrayPlan& plan,
                      int32_t index, ArrayElement& element);

// The number of elements of the record's current type that lie inside the
// view from element 0, capped at `count`: a hostile count never makes an
// array larger than the view can back.
int32_t elementsInView(const BlockView& view, const ArrayPlan& plan,
                       int32_t count);

}  // namespace irsdk
