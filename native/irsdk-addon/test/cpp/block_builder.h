// Builds telemetry blocks in memory for the tests, field by field at the
// layout's offsets, so each test states only the bytes it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "telemetry/block_view.h"

namespace irsdk::testing {

struct TestVariable {
  int32_t type = 4;  // a code of kVariableTypes, or any other
  int32_t count = 1;
  std::string name;
  std::string description;
  std::string unit;
  int32_t dataOffset = -1;  // -1: placed after the previous variable
};

// A block with `bufferCount` buffers of `bufferSize` bytes, a variable
// table and an optional session text, laid out as the simulator does: tick
// rate 60, session counter 1, bufferLength `bufferSize`.
struct TestBlock {
  std::vector<unsigned char> bytes;
  int32_t tableOffset = 0;
  int32_t sessionOffset = 0;
  std::vector<int32_t> bufferOffsets;
  std::vector<TestVariable> variables;
};

TestBlock makeBlock(const std::vector<TestVariable>& variables,
                    int bufferCount = 1, const std::string& session = "",
                    int32_t bufferSize = 1024);

BlockView viewOf(const TestBlock& block);

void putInt32(TestBlock& block, int64_t offset, int32_t value);
void putFloat(TestBlock& block, int64_t offset, float value);
void putDouble(TestBlock& block, int64_t offset, double value);
void putByte(TestBlock& block, int64_t offset, unsigned char value);
// Writes `text` into a field of `width` bytes, zero-filling the rest; no
// zero byte is added when the text fills the field.
void putText(TestBlock& block, int64_t offset, const std::string& text,
             size_t width);

void setTickCount(TestBlock& block, int buffer, int32_t tickCount);
void setVariableCount(TestBlock& block, int32_t count);
// A 32-bit header field, by its offset (offsetof(TelemetryHeader, ...)).
void setHeaderField(TestBlock& block, size_t field, int32_t value);
// A 32-bit field of record `ordinal` (offsetof(VariableHeader, ...)).
void setRecordField(TestBlock& block, int ordinal, size_t field, int32_t value);
int64_t recordOffset(const TestBlock& block, int ordinal);
// Offset of element `element` of variable `ordinal` in buffer `buffer`.
int64_t elementOffset(const TestBlock& block, int buffer, int ordinal,
                      int element = 0);

}  // namespace irsdk::testing
