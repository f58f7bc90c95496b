// The variable table as the whole-frame readers use it: parsed once into
// private memory and compared with the live table a slice at a time, so that
// a call costs what its frame costs, not what 300 records cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "block_view.h"
#include "layout.h"
#include "name_table.h"

namespace irsdk {

// The leading bytes of a record that its layout depends on: type,
// dataOffset, count, four unread bytes and the name field.
constexpr size_t kComparedRecordBytes = offsetof(VariableHeader, description);
static_assert(kComparedRecordBytes % 16 == 0 && kNameWidth % 16 == 0,
              "compared 16 bytes at a time");

// Records compared with the live table by each call of readFrame and
// getTelemetry(names), in turn from where the last call stopped;
// getTelemetry() and getLayout compare all of them.
constexpr int32_t kRecordsVerifiedPerCall = 16;

struct FrameVariable {
  enum class Kind : uint8_t {
    LeftOut,  // count below 1 or above kMaxElementCount, or a negative offset
    Nulls,    // unknown type: null or nulls, no byte read
    Values,   // elements at dataOffset, `end` the byte after the last
  };
  Kind kind = Kind::LeftOut;
  bool firstOfName = false;  // later records of a name are unreachable
  int32_t type = -1;
  int32_t dataOffset = 0;
  int32_t count = 0;
  int64_t end = 0;
  uint8_t nameLength = 0;
  char name[kNameWidth + 1] = {};  // zero-terminated for property names
};

struct FrameLayout {
  bool parsed = false;
  double layoutId = 0;
  double lastLayoutId = 0;  // survives clearLayout, so ids never repeat
  // The header fields the table was parsed under.
  int32_t variableCount = 0;
  int32_t tableOffset = 0;
  int32_t headerBufferLength = 0;
  int32_t tickRate = 0;
  // The header's bufferLength when it is above 0 and within the limit,
  // else 0; the span the records' elements cover, within the limit.
  int32_t bufferLength = 0;
  int32_t recordsSpan = 0;
  // What a frame is as the layout describes it: bufferLength, or the span
  // without one. A buffer that lies partly outside the view has less.
  int32_t frameLength = 0;
  int32_t longestFrame = 0;              // the larger of the two
  std::vector<FrameVariable> variables;  // in table order
  // The compared bytes of each record as parsed, kComparedRecordBytes per
  // variable in table order. Kept apart from `variables` so that the run
  // of records one call compares lies in a few adjacent cache lines: the
  // frame copies in between push the table out of the nearest cache, and
  // the misses, not the comparisons, were most of the check's cost.
  std::vector<unsigned char> recordCopies;
  NameTable ordinalByName;  // each name's first record
  size_t verifyCursor = 0;
  // getTelemetry()'s private copy of a frame, kept for the next call.
  std::vector<unsigned char> frame;
};

// Brings `layout` up to date with the live table: parses it again when a
// header field it depends on changed, or when one of the records checked
// now differs from its private copy. `recordsToVerify` records are checked
// from the cursor on (all of them when it is at least the table's size).
// The id changes only when the parsed table differs from the last one.
void refreshLayout(FrameLayout& layout, const BlockView& view,
                   int32_t recordsToVerify);

// True when the `count` records of the live table from `first` on still
// hold the bytes they were parsed from. Word by word and without a branch
// per record: a call of memcmp would cost more than the comparison, which
// the frame readers make many times per call.
inline bool recordsUnchanged(const FrameLayout& layout, const BlockView& view,
                             size_t first, size_t count) {
  static_assert(kComparedRecordBytes % 16 == 0);
  constexpr int64_t kStride = sizeof(VariableHeader);
  std::string_view run;
  if (count == 0) return true;
  if (first >= layout.variables.size() ||
      count > layout.variables.size() - first ||
      layout.recordCopies.size() !=
          layout.variables.size() * kComparedRecordBytes ||
      !byteRegion(
          view,
          variableHeaderOffset(layout.tableOffset, static_cast<int64_t>(first)),
          kStride * static_cast<int64_t>(count - 1) +
              static_cast<int64_t>(kComparedRecordBytes),
          run))
    return false;
  const unsigned char* kept =
      layout.recordCopies.data() + first * kComparedRecordBytes;
  WordDifference difference;
  for (size_t record = 0; record < count; ++record) {
    const char* live = run.data() + kStride * static_cast<int64_t>(record);
    for (size_t at = 0; at < kComparedRecordBytes; at += 16)
      difference.add(live + at, kept + at);
    kept += kComparedRecordBytes;
  }
  return difference.none();
}

// True when record `ordinal` of the live table still holds the bytes it was
// parsed from.
inline bool recordUnchanged(const FrameLayout& layout, const BlockView& view,
                            size_t ordinal) {
  return recordsUnchanged(layout, view, ordinal, 1);
}

// The ordinal of the first record named exactly `name`.
bool findFrameVariable(const FrameLayout& layout, std::string_view name,
                       size_t& ordinal);

// Back to unparsed; the id counter stays.
void clearLayout(FrameLayout& layout);

}  // namespace irsdk
