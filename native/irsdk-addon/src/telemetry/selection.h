// A selection: variables named once, then read frame after frame into a
// caller's array of doubles, one number per element, all of one tick. The
// names are resolved against the parsed table once per layout; a read
// copies only the selected bytes of the newest frame, checks the copy
// against the writer as the whole-frame readers do, and converts from the
// copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "block_view.h"
#include "frame_copy.h"
#include "frame_layout.h"
#include "layout.h"

namespace irsdk {

// A name as asked, zero-padded to the name field's width; `tooLong` for one
// longer than any table holds, which is never found.
struct SelectedName {
  char bytes[kNameWidth] = {};
  uint8_t length = 0;
  bool tooLong = false;
};

// One selected name as the layout it was resolved in gives it. Its
// elements take `count` places of the target from `target` on.
struct SelectedVariable {
  enum class Kind : uint8_t {
    Missing,  // not in the table, left out by a limit, or past the frame
    Nulls,    // unknown type: NaN, no byte read
    Values,   // elements at dataOffset of a frame, `bytes` long
  };
  Kind kind = Kind::Missing;
  int32_t type = -1;
  int32_t count = 1;  // a missing name takes one place
  int32_t dataOffset = 0;
  int32_t bytes = 0;
  int64_t end = 0;     // the byte of a frame after the last element
  int64_t target = 0;  // index of the first element in the target
  int64_t copy = 0;    // where its bytes lie in the selection's copy
};

struct Selection {
  std::vector<SelectedName> names;
  std::vector<SelectedVariable> variables;  // one per name, in their order
  std::vector<unsigned char> copy;          // the selected bytes of a frame
  double layoutId = 0;  // the layout resolved in; 0 for none yet
  int64_t length = 0;   // elements a target needs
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

// One read's copy, under mappingLock with the block attached: the layout
// is brought up to date as readFrame does it, the names are resolved again
// when its id changed, and the selected bytes of the newest frame are
// copied into selection.copy. TooSmall, with nothing copied, when the
// target's `capacity` (in elements) is below selection.length. NoFrame
// when no buffer is in view or the writer overtook every try.
SelectionOutcome copySelection(Selection& selection, FrameLayout& layout,
                               const BlockView& view, size_t capacity,
                               FrameChoice& choice);

// Fills the selection.length elements of `target` from the copy of a frame
// of `frameLength` bytes. Char gives the signed byte, Bool 1 or 0, Int its
// value, BitField its 32 bits unsigned, Float and Double their value; an
// unknown type, a missing name and elements past the frame's end give NaN.
void convertSelection(const Selection& selection, int32_t frameLength,
                      double* target);

}  // namespace irsdk
