/*
 * Lays a telemetry block out in one byte vector and patches it afterwards. makeBlock works out the
 * offsets front to back (header and descriptors, variable table, session text, data buffers),
 * sizes the vector once, then fills it through the put functions. The setters reuse the same
 * offsets to change single fields later. Because the put functions overwrite in place, a view
 * taken with viewOf shows such changes and stays valid.
 */
#include "block_builder.h"

#include <cstring>

#include "telemetry/layout.h"

namespace irsdk::testing {

// at() is asked for the last of the four bytes, so a value that would run past the end throws
// before a byte is written. memcpy allows offsets that are not aligned.
void putInt32(TestBlock& block, int64_t offset, int32_t value) {
  std::memcpy(&block.bytes.at(offset + 3) - 3, &value, 4);
}
void putFloat(TestBlock& block, int64_t offset, float value) {
  std::memcpy(&block.bytes.at(offset + 3) - 3, &value, 4);
}
void putDouble(TestBlock& block, int64_t offset, double value) {
  std::memcpy(&block.bytes.at(offset + 7) - 7, &value, 8);
}
void putByte(TestBlock& block, int64_t offset, unsigned char value) {
  block.bytes.at(offset) = value;
}
void putText(TestBlock& block, int64_t offset, const std::string& text,
             size_t width) {
  // Cleared first, so that a short text written over a longer one leaves nothing of the old one
  // behind.
  std::memset(&block.bytes.at(offset + width - 1) - (width - 1), 0, width);
  // A text longer than the field is cut to `width`, so it cannot run into the next field.
  std::memcpy(&block.bytes.at(offset), text.data(),
              text.size() < width ? text.size() : width);
}

namespace {
// Offsets of the layout's fields, from layout.h.
constexpr int64_t kStatus = offsetof(TelemetryHeader, status);
constexpr int64_t kSessionLength = offsetof(TelemetryHeader, sessionInfoLength);
constexpr int64_t kSessionOffset = offsetof(TelemetryHeader, sessionInfoOffset);
constexpr int64_t kVariableCount = offsetof(TelemetryHeader, variableCount);
constexpr int64_t kTableOffset = offsetof(TelemetryHeader, variableTableOffset);
constexpr int64_t kBufferCount = offsetof(TelemetryHeader, bufferCount);
constexpr int32_t kRecordSize = sizeof(VariableHeader);
}  // namespace

TestBlock makeBlock(const std::vector<TestVariable>& variables, int bufferCount,
                    const std::string& session, int32_t bufferSize) {
  TestBlock block;
  block.variables = variables;
  // A count of 0 or less still gets one real buffer and descriptor, while the header below
  // receives the number as given. Tests can thus have a header that says 0 over a block with data.
  int buffers = bufferCount > 0 ? bufferCount : 1;
  int32_t descriptorsEnd =
      static_cast<int32_t>(bufferDescriptorOffset(buffers));
  // Rounds up to a multiple of 16: an end of 56 would give 71 / 16 * 16 = 64, and 64 stays 64.
  block.tableOffset = (descriptorsEnd + 15) / 16 * 16;
  block.sessionOffset =
      block.tableOffset + kRecordSize * static_cast<int32_t>(variables.size());
  int32_t buffersStart =
      (block.sessionOffset + static_cast<int32_t>(session.size()) + 15) / 16 *
      16;
  // Zeroes the whole block, so padding and fields not written below read as 0. The size is final
  // from here on.
  block.bytes.assign(buffersStart + bufferSize * buffers, 0);
  for (int i = 0; i < buffers; ++i)
    block.bufferOffsets.push_back(buffersStart + bufferSize * i);

  putByte(block, kStatus, 1);
  putInt32(block, kSessionLength, static_cast<int32_t>(session.size()));
  putInt32(block, kSessionOffset, block.sessionOffset);
  putInt32(block, kVariableCount, static_cast<int32_t>(variables.size()));
  putInt32(block, kTableOffset, block.tableOffset);
  putInt32(block, kBufferCount, bufferCount);
  putInt32(block, offsetof(TelemetryHeader, tickRate), 60);
  putInt32(block, offsetof(TelemetryHeader, sessionInfoUpdate), 1);
  putInt32(block, offsetof(TelemetryHeader, bufferLength), bufferSize);
  // Buffer i starts with tick i + 1, so the last buffer is the newest until a test sets other
  // ticks.
  for (int i = 0; i < buffers; ++i) {
    setTickCount(block, i, i + 1);
    putInt32(block,
             bufferDescriptorOffset(i) + offsetof(BufferDescriptor, dataOffset),
             block.bufferOffsets[i]);
  }
  std::memcpy(block.bytes.data() + block.sessionOffset, session.data(),
              session.size());

  int32_t nextData = 0;
  for (size_t i = 0; i < variables.size(); ++i) {
    // This is the block's own copy, so the offset settled here is what elementOffset finds later;
    // the caller's list keeps its -1.
    TestVariable& variable = block.variables[i];
    // Any negative offset asks for packing, so a test that wants a negative one in the record has
    // to patch the record afterwards.
    if (variable.dataOffset < 0) variable.dataOffset = nextData;
    size_t width = elementWidth(variable.type);
    // Unknown types count as one byte per element and counts below 1 as one element, so the next
    // variable still moves on. Three elements of an unknown type placed at 36 put the next
    // variable at 39. No alignment is added.
    nextData = variable.dataOffset +
               static_cast<int32_t>((width ? width : 1) *
                                    (variable.count > 0 ? variable.count : 1));
    int64_t record = recordOffset(block, static_cast<int>(i));
    putInt32(block, record + offsetof(VariableHeader, type), variable.type);
    putInt32(block, record + offsetof(VariableHeader, dataOffset),
             variable.dataOffset);
    putInt32(block, record + offsetof(VariableHeader, count), variable.count);
    putText(block, record + offsetof(VariableHeader, name), variable.name,
            kNameWidth);
    putText(block, record + offsetof(VariableHeader, description),
            variable.description, kDescriptionWidth);
    putText(block, record + offsetof(VariableHeader, unit), variable.unit,
            kUnitWidth);
  }
  return block;
}

// Borrows the block's bytes: the block must outlive the view.
BlockView viewOf(const TestBlock& block) {
  return {block.bytes.data(), block.bytes.size()};
}

void setTickCount(TestBlock& block, int buffer, int32_t tickCount) {
  putInt32(
      block,
      bufferDescriptorOffset(buffer) + offsetof(BufferDescriptor, tickCount),
      tickCount);
}

// Changes only what the header claims; the records and the size of the block stay as built.
void setVariableCount(TestBlock& block, int32_t count) {
  putInt32(block, kVariableCount, count);
}

void setHeaderField(TestBlock& block, size_t field, int32_t value) {
  putInt32(block, static_cast<int64_t>(field), value);
}

void setRecordField(TestBlock& block, int ordinal, size_t field,
                    int32_t value) {
  putInt32(block, recordOffset(block, ordinal) + static_cast<int64_t>(field),
           value);
}

// Starts from the table offset makeBlock chose, not the header's field, so records are still found
// after a test has patched the header.
int64_t recordOffset(const TestBlock& block, int ordinal) {
  return variableHeaderOffset(block.tableOffset, ordinal);
}

// Reads the block's bookkeeping, not its bytes: a data offset patched into a record or descriptor
// does not move the result. `buffer` and `ordinal` throw when out of range; `element` is not
// checked.
int64_t elementOffset(const TestBlock& block, int buffer, int ordinal,
                      int element) {
  const TestVariable& variable = block.variables.at(ordinal);
  size_t width = elementWidth(variable.type);
  return block.bufferOffsets.at(buffer) + variable.dataOffset +
         static_cast<int64_t>(width ? width : 1) * element;
}

}  // namespace irsdk::testing
