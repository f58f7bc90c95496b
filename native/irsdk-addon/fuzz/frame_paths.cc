/*
 * Parses the block's variable table, copies the newest frame, walks the values in that copy and
 * reads a selection, trapping as soon as a result breaks a promise. fuzzFramePaths makes one pass
 * over the block as it stands, then repeats refresh, check, copy and selection read after each
 * scripted write. The layout lives in telemetryMapping and the view covers the same bytes as
 * block, so whatever storeWord writes is seen by the next read. The mapping must therefore be
 * attached first, and block must not be resized meanwhile.
 */
#include "frame_paths.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "telemetry/frame_copy.h"
#include "telemetry/frame_layout.h"
#include "telemetry/layout.h"
#include "telemetry/selection.h"
#include "telemetry/telemetry_mapping.h"

namespace irsdk::fuzz {
namespace {

#define CHECK(condition)                \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)

// Volatile, so the store cannot be dropped and the bytes summed into it are really read.
volatile unsigned sink;

// Drops a write that does not fit whole, so callers may pass any offset taken from fuzzed data.
// With a 10-byte block, offset 6 is written and offset 7 is ignored.
void storeWord(std::vector<unsigned char>& block, int64_t offset,
               int32_t value) {
  if (offset >= 0 && static_cast<uint64_t>(offset) + 4 <= block.size())
    std::memcpy(block.data() + offset, &value, 4);
}

int32_t word(const uint8_t* bytes) {
  int32_t value;
  // Copied rather than cast, because the script pointer need not be aligned.
  std::memcpy(&value, bytes, 4);
  return value;
}

// What the parsed table promises the value builders.
void checkLayout(const FrameLayout& layout, const BlockView& view) {
  CHECK(layout.parsed && layout.layoutId > 0);
  CHECK(layout.variables.size() <= static_cast<size_t>(kMaxVariableCount));
  CHECK(layout.variables.size() <= view.size / sizeof(VariableHeader));
  CHECK(layout.frameLength >= 0 && layout.frameLength <= kMaxBufferLength);
  CHECK(layout.recordsSpan >= 0 && layout.recordsSpan <= kMaxBufferLength);
  // copyOnce sizes its target from longestFrame, so it has to cover both lengths.
  CHECK(layout.longestFrame >= layout.frameLength &&
        layout.longestFrame >= layout.recordsSpan);
  for (const FrameVariable& variable : layout.variables) {
    CHECK(variable.nameLength <= kNameWidth &&
          variable.name[variable.nameLength] == 0);
    // Nothing is promised about the count or offsets of a variable that was left out.
    if (variable.kind == FrameVariable::Kind::LeftOut) continue;
    CHECK(variable.count >= 1 && variable.count <= kMaxElementCount);
    if (variable.kind == FrameVariable::Kind::Values) {
      CHECK(variable.dataOffset >= 0 && elementWidth(variable.type) > 0);
      // Computed in 64 bits so it cannot wrap: offset 100 with three 4-byte elements ends at 112.
      CHECK(variable.end ==
            variable.dataOffset +
                static_cast<int64_t>(elementWidth(variable.type)) *
                    variable.count);
    }
  }
}

// getTelemetry's walk over a copy: every element it would read lies in the
// copy, and the result stays within its element limit.
void buildValues(const FrameLayout& layout, const BlockView& copy) {
  int64_t elements = 0;
  for (const FrameVariable& variable : layout.variables) {
    // A repeated name counts once, through its first record.
    if (!variable.firstOfName) continue;
    if (variable.kind == FrameVariable::Kind::Nulls) {
      if (elements + variable.count <= kMaxResultElementCount)
        elements += variable.count;
      continue;
    }
    if (variable.kind != FrameVariable::Kind::Values ||
        variable.end > static_cast<int64_t>(copy.size) ||
        elements + variable.count > kMaxResultElementCount)
      continue;
    elements += variable.count;
    int64_t width = static_cast<int64_t>(elementWidth(variable.type));
    unsigned sum = 0;
    for (int32_t i = 0; i < variable.count; ++i) {
      unsigned char first = 0;
      // Loads the last byte of each element, which proves the whole element lies inside. For
      // offset 100, width 4 and count 3, the final load is at 111, one below the end.
      CHECK(load(copy, variable.dataOffset + width * i + width - 1, first));
      sum += first;
    }
    sink = sum;
  }
  CHECK(elements <= kMaxResultElementCount);
}

// One copy of the newest frame into a target of exactly `capacity` bytes
// (ASan's redzone follows it), the writer moving the tick counts during
// the copy when `moveTicks` says so.
void copyOnce(std::vector<unsigned char>& block, const FrameLayout& layout,
              size_t capacity, int moveTicks) {
  const BlockView& view = telemetryMapping.view;
  std::vector<unsigned char> target(capacity);
  int copies = 0;
  // Shared with the callback by reference: the tick moves below rely on copyNewestFrame having
  // filled in buffer and tick before it calls back.
  FrameChoice choice;
  FrameCopyOutcome outcome = copyNewestFrame(
      view, layout, capacity,
      [&](const unsigned char* live, int32_t length) {
        ++copies;
        CHECK(length >= 0 && static_cast<size_t>(length) <= capacity);
        // An empty target may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (length > 0) {
          CHECK(live >= view.base &&
                static_cast<size_t>(live - view.base) + length <= view.size);
          std::memcpy(target.data(), live, length);
        }
        // A tick that moves on every read, or one newer buffer per copy.
        if (moveTicks == 1) {
          int32_t tick = 0;
          load(view, bufferDescriptorOffset(choice.buffer), tick);
          // Added as unsigned, so a tick of INT32_MAX wraps instead of overflowing a signed
          // integer.
          storeWord(block, bufferDescriptorOffset(choice.buffer),
                    static_cast<int32_t>(static_cast<uint32_t>(tick) + 1));
        } else if (moveTicks == 2) {
          // copies is already incremented, so successive attempts write to descriptors 1, 2, 3 and
          // then 0.
          storeWord(
              block, bufferDescriptorOffset(copies % 4),
              static_cast<int32_t>(static_cast<uint32_t>(choice.tick) + 3));
        }
      },
      choice);
  CHECK(copies <= kFrameAttempts);
  if (outcome == FrameCopyOutcome::TooSmall)
    CHECK(static_cast<size_t>(choice.length) > capacity);
  if (capacity >= view.size) CHECK(outcome != FrameCopyOutcome::TooSmall);
  if (outcome == FrameCopyOutcome::Copied) {
    CHECK(choice.length >= 0 && choice.length <= layout.longestFrame);
    // The copy is passed with the frame's length, not the target's capacity, so variables ending
    // past the frame are skipped.
    buildValues(layout, {target.data(), static_cast<size_t>(choice.length)});
  }
  // The chosen buffer's tick changed during every copy, so no attempt may be accepted. Without a
  // copy the callback never ran and nothing moved.
  if (moveTicks == 1 && outcome != FrameCopyOutcome::TooSmall &&
      outcome != FrameCopyOutcome::NoBuffer && copies > 0)
    CHECK(outcome == FrameCopyOutcome::Overtaken);
}

// A selection of the table's first names, a name it lacks and one too long
// for any table, as the fuzzed block first had them.
Selection selectionOf(const FrameLayout& layout) {
  Selection selection;
  auto add = [&](std::string_view text) {
    selection.names.push_back(selectedName(text));
  };
  for (size_t i = 0; i < layout.variables.size() && i < 6; ++i)
    add({layout.variables[i].name, layout.variables[i].nameLength});
  add("NotInTheTable");
  add("AVariableNameLongerThanAnyTableHolds");
  return selection;
}

// One read of the selection: its places follow one another, what it
// resolved keeps to the layout's limits, and the places without values
// read NaN.
void readSelectionOnce(Selection& selection, FrameLayout& layout) {
  const BlockView& view = telemetryMapping.view;
  FrameChoice choice;
  // With SIZE_MAX as capacity no frame can be too large, hence the next check.
  SelectionOutcome outcome =
      readSelection(selection, layout, view, SIZE_MAX, choice);
  CHECK(outcome != SelectionOutcome::TooSmall);
  CHECK(selection.layoutId == layout.layoutId);
  CHECK(selection.numbers.size() == static_cast<size_t>(selection.length));
  bool read = outcome == SelectionOutcome::Copied;
  int64_t places = 0;
  int64_t elements = 0;
  for (const SelectedVariable& variable : selection.variables) {
    // Targets are running sums of the counts: counts 1, 3 and 1 give targets 0, 1 and 4, and a
    // length of 5.
    CHECK(variable.target == places);
    places += variable.count;
    if (variable.kind == SelectedVariable::Kind::Missing) {
      // A missing name still takes one place, but does not count towards the element limit.
      CHECK(variable.count == 1);
    } else {
      CHECK(variable.count >= 1 && variable.count <= kMaxElementCount);
      elements += variable.count;
    }
    if (variable.kind == SelectedVariable::Kind::Values)
      CHECK(variable.dataOffset >= 0 && endOf(variable) <= layout.frameLength);
    else if (read)
      for (int32_t i = 0; i < variable.count; ++i)
        CHECK(std::isnan(selection.numbers[variable.target + i]));
  }
  CHECK(places == selection.length);
  CHECK(elements <= kMaxResultElementCount);
}

}  // namespace

void fuzzFramePaths(std::vector<unsigned char>& block, const uint8_t* script,
                    size_t scriptSize) {
  const BlockView& view = telemetryMapping.view;
  FrameLayout& layout = telemetryMapping.frameLayout;
  // No frame is longer than the view, so a target of the smaller of the
  // two always suffices.
  auto capacity = [&] {
    size_t longest = static_cast<size_t>(layout.longestFrame);
    return longest < view.size ? longest : view.size;
  };
  clearLayout(layout);
  refreshLayout(layout, view, INT32_MAX);
  checkLayout(layout, view);
  copyOnce(block, layout, capacity(), 0);
  // One byte short of enough, to reach the TooSmall path. Without the guard, 0 - 1 would wrap to
  // SIZE_MAX and the target could not be allocated.
  if (capacity() > 0) copyOnce(block, layout, capacity() - 1, 0);
  Selection selection = selectionOf(layout);
  readSelectionOnce(selection, layout);

  for (size_t i = 0; i < layout.variables.size() && i < 8; ++i) {
    size_t ordinal = 0;
    const FrameVariable& variable = layout.variables[i];
    CHECK(findFrameVariable(layout, {variable.name, variable.nameLength},
                            ordinal));
    // A repeated name resolves to an earlier record: for names A, B, A, index 2 may give ordinal
    // 0.
    CHECK(ordinal <= i &&
          layout.variables[ordinal].nameLength == variable.nameLength);
    CHECK(recordUnchanged(layout, view, ordinal));  // nothing changed yet
  }

  // The writer's turns, 8 bytes each: what to change, and a value.
  double lastId = layout.layoutId;
  // At most eight turns. The fuzzer passes up to 80 bytes, and the last 16 of its input have
  // already steered its header rewrite.
  for (size_t at = 0; at + 8 <= scriptSize && at < 64; at += 8) {
    // The remainder by 6 picks the change and bit 0x40 picks how far the refresh verifies. A
    // select of 64 gives case 4 with the INT32_MAX limit.
    uint8_t select = script[at];
    int32_t value = word(script + at + 4);
    switch (select % 6) {
      case 0:
        storeWord(block, offsetof(TelemetryHeader, bufferLength), value);
        break;
      case 1:
        storeWord(block, offsetof(TelemetryHeader, variableCount), value);
        break;
      case 2: {  // a field of a record
        int64_t record =
            variableHeaderOffset(layout.tableOffset, script[at + 1]);
        // The start is any byte from 0 to 11 of the record, so a write can straddle two fields.
        storeWord(block, record + (script[at + 2] % 12), value);
        break;
      }
      case 3:
        // The mask yields 0 or 4: the descriptor's tick, or the word after it.
        storeWord(
            block,
            bufferDescriptorOffset(script[at + 1] % 8) + (script[at + 2] & 4),
            value);
        break;
      // Cases 4 and 5 write nothing here; they become moveTicks 1 and 2, so the block changes
      // during the copy instead.
      default:
        break;
    }
    refreshLayout(layout, view,
                  select & 0x40 ? INT32_MAX : kRecordsVerifiedPerCall);
    checkLayout(layout, view);
    CHECK(layout.layoutId >= lastId);
    lastId = layout.layoutId;
    int moveTicks = select % 6 == 4 ? 1 : select % 6 == 5 ? 2 : 0;
    copyOnce(block, layout, capacity(), moveTicks);
    // The same selection is reused across turns, so it must resolve again whenever the layout id
    // has changed.
    readSelectionOnce(selection, layout);
  }
}

}  // namespace irsdk::fuzz
