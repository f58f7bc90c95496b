// A selection: variables named once, then read frame after frame into a
// caller's array of doubles, one number per element, all of one tick. The
// names are resolved against the parsed table once per layout; a read
// copies only the selected elements of the newest frame, as doubles into
// private memory, and keeps them once the copy is checked against the
// writer as the whole-frame readers check theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "block_view.h"
#include "frame_copy.h"
#include "frame_layout.h"
#include "layout.h"

namespace irsdk {

// A name as asked, zero-padded to the name field's width; `tooLong` for one
// longer than any table holds, which is never found (its bytes, if any, are
// not looked at).
struct SelectedName {
  char bytes[kNameWidth] = {};
  uint8_t length = 0;
  bool tooLong = false;
};

// `text` as a selected name. One too long keeps its first bytes, which
// getTelemetry(names) compares with the next call's.
inline SelectedName selectedName(std::string_view text) {
  SelectedName name;
  name.tooLong = text.size() > kNameWidth;
  name.length = name.tooLong ? 0 : static_cast<uint8_t>(text.size());
  std::memcpy(name.bytes, text.data(), name.tooLong ? kNameWidth : text.size());
  return name;
}

// One selected name as the layout it was resolved in gives it. Its
// elements take `count` places of the numbers from `target` on. 24 bytes,
// as every read of getTelemetry(names) walks them: a call's every cache
// line is one the runtime's work then misses.
struct SelectedVariable {
  enum class Kind : uint8_t {
    Missing,  // not in the table, left out by a limit, or past the frame
    Nulls,    // unknown type: NaN, no byte read
    Values,   // elements at dataOffset of a frame
  };
  int64_t target = 0;  // index of the first element in the numbers
  int32_t count = 1;   // a missing name takes one place
  int32_t dataOffset = 0;
  int32_t type = -1;
  Kind kind = Kind::Missing;
};

// The byte of a frame after a variable's last element.
inline int64_t endOf(const SelectedVariable& variable) {
  return variable.dataOffset +
         static_cast<int64_t>(elementWidth(variable.type)) * variable.count;
}

// The elements of one variable with values, as a read takes them. An
// array's bytes lie in `copy` after those of the arrays before it, in the
// order of the runs.
struct ElementRun {
  int32_t source = 0;  // byte offset in a frame
  int32_t count = 0;
  int64_t target = 0;  // index in the numbers
};

struct Selection {
  std::vector<SelectedName> names;
  std::vector<SelectedVariable> variables;  // one per name, in their order
  // The runs of the variables with values, grouped by type code, scalars
  // first: those of code c are runs[runsOfType[c]] up to
  // runs[runsOfType[c + 1]], its arrays from runs[arraysOfType[c]] on. A
  // read converts the scalars of a type in one loop, without a choice per
  // variable (a loop over a scalar's one element cost twice the
  // conversion), and copies each array's bytes, to convert them once the
  // copy has proved whole: converting thousands of elements while the
  // writer may come round would give it the time to.
  std::vector<ElementRun> runs;
  size_t runsOfType[kVariableTypeCount + 1] = {};
  size_t arraysOfType[kVariableTypeCount] = {};
  int64_t runsEnd = 0;  // the largest end of a run: a frame this long has all
  std::vector<unsigned char> copy;  // the arrays' bytes of the last read
  // One number per element: NaN where no value is read (set once per
  // layout), the values of the last read elsewhere. Handed to the caller
  // only once the copy proved whole.
  std::vector<double> numbers;
  double layoutId = 0;  // the layout resolved in; 0 for none yet
  int64_t length = 0;   // elements a target needs: numbers.size()
  size_t missing = 0;   // names of kind Missing
};

// Resolves every name in `layout`, or marks every one missing when there is
// no layout (null). Of several records of a name the first counts. A
// variable is missing when its record is left out of the layout (count or
// offset out of bounds), when its elements end past the frame's length, or
// when it would take the selection past kMaxResultElementCount elements
// (counted in the order asked, as getTelemetry counts them).
void resolveSelection(Selection& selection, const FrameLayout* layout);

enum class SelectionOutcome { Copied, TooSmall, NoFrame };

// One read, under mappingLock with the block attached: the layout is
// brought up to date as readFrame does it, the names are resolved again
// when its id changed, and the selected elements of the newest frame are
// converted into selection.numbers while they are copied, the copy checked
// against the writer. Char gives the signed byte, Bool 1 or 0, Int its
// value, BitField its 32 bits unsigned, Float and Double their value; an
// unknown type, a missing name and elements past the end of the frame
// found give NaN. TooSmall, with nothing read, when the target's
// `capacity` (in elements) is below selection.length; NoFrame when no
// buffer is in view or the writer overtook every try, and then the numbers
// are not of one tick.
SelectionOutcome readSelection(Selection& selection, FrameLayout& layout,
                               const BlockView& view, size_t capacity,
                               FrameChoice& choice);

}  // namespace irsdk
