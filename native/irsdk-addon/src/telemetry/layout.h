// The shared block as the simulator lays it out: records, type codes and
// the rules that locate the newest buffer, a variable's values and the
// session text. Nothing here keeps state; every rule reads the live view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "block_view.h"

namespace irsdk {

static_assert(sizeof(int32_t) == 4 && sizeof(float) == 4 &&
              sizeof(double) == 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the block is little-endian and is read in place"
#endif

// At offset 0 of the block. Fields named `unread*` are never looked at.
struct TelemetryHeader {
  int32_t version;
  unsigned char status;  // bit 0: the simulator is connected
  unsigned char unread5[3];
  int32_t tickRate;           // data buffers written per second
  int32_t sessionInfoUpdate;  // raised each time the session text is rewritten
  int32_t sessionInfoLength;
  int32_t sessionInfoOffset;
  int32_t variableCount;
  int32_t variableTableOffset;
  int32_t bufferCount;
  int32_t bufferLength;  // bytes of one data buffer
  unsigned char unread40[8];
  // BufferDescriptor entries follow, the first at offset 48.
};
static_assert(offsetof(TelemetryHeader, status) == 4);
static_assert(offsetof(TelemetryHeader, tickRate) == 8);
static_assert(offsetof(TelemetryHeader, sessionInfoUpdate) == 12);
static_assert(offsetof(TelemetryHeader, sessionInfoLength) == 16);
static_assert(offsetof(TelemetryHeader, sessionInfoOffset) == 20);
static_assert(offsetof(TelemetryHeader, variableCount) == 24);
static_assert(offsetof(TelemetryHeader, variableTableOffset) == 28);
static_assert(offsetof(TelemetryHeader, bufferCount) == 32);
static_assert(offsetof(TelemetryHeader, bufferLength) == 36);
static_assert(sizeof(TelemetryHeader) == 48);

struct BufferDescriptor {
  int32_t tickCount;
  int32_t dataOffset;  // from the view base
  unsigned char unread8[8];
};
static_assert(offsetof(BufferDescriptor, dataOffset) == 4);
static_assert(sizeof(BufferDescriptor) == 16);

// Limits on what a block may ask of the host. The simulator publishes some
// 300 variables, arrays of 64 elements, 4 buffers of about 10 KB; these stand
// far above that and far below what would exhaust a JavaScript heap. They
// apply before any value is made.
constexpr int32_t kMaxBufferCount = 64;         // descriptors scanned
constexpr int32_t kMaxVariableCount = 65536;    // records read
constexpr int32_t kMaxElementCount = 65536;     // elements of one array
constexpr int32_t kMaxBufferLength = 16 << 20;  // bytes of one data buffer
// Elements of one whole-frame result, all variables together: records may
// overlap, so a table within the other limits could still ask for billions.
constexpr int64_t kMaxResultElementCount = 1 << 20;

constexpr size_t kNameWidth = 32;
constexpr size_t kDescriptionWidth = 64;
constexpr size_t kUnitWidth = 32;
constexpr size_t kWidestTextField = kDescriptionWidth;

struct VariableHeader {
  int32_t type;
  int32_t dataOffset;  // from the first byte of a data buffer
  int32_t count;
  unsigned char unread12[4];
  char name[kNameWidth];
  char description[kDescriptionWidth];
  char unit[kUnitWidth];
};
static_assert(offsetof(VariableHeader, dataOffset) == 4);
static_assert(offsetof(VariableHeader, count) == 8);
static_assert(offsetof(VariableHeader, name) == 16);
static_assert(offsetof(VariableHeader, description) == 48);
static_assert(offsetof(VariableHeader, unit) == 112);
static_assert(sizeof(VariableHeader) == 144);

enum class VariableType : int32_t {
  Char = 0,
  Bool = 1,
  Int = 2,
  BitField = 3,
  Float = 4,
  Double = 5,
};

// The type codes with their names (as the catalogue publishes them) and the
// width of one element, indexed by code.
struct VariableTypeInfo {
  VariableType type;
  std::string_view name;
  size_t width;
};
constexpr VariableTypeInfo kVariableTypes[] = {
    {VariableType::Char, "char", 1},   {VariableType::Bool, "bool", 1},
    {VariableType::Int, "int", 4},     {VariableType::BitField, "bitField", 4},
    {VariableType::Float, "float", 4}, {VariableType::Double, "double", 8},
};
constexpr std::string_view kUnknownTypeName = "unknown";
constexpr size_t kVariableTypeCount =
    sizeof kVariableTypes / sizeof kVariableTypes[0];
static_assert(
    [] {
      for (size_t code = 0; code < kVariableTypeCount; ++code)
        if (static_cast<size_t>(kVariableTypes[code].type) != code)
          return false;
      return true;
    }(),
    "kVariableTypes is indexed by code");

// Codes are tested as unsigned 32-bit values, so negative codes are unknown.
inline bool isVariableType(int32_t code) {
  return static_cast<uint32_t>(code) < kVariableTypeCount;
}

// Element width in bytes of a type code; 0 for an unknown code. Inline: the
// array walk asks for it before every element.
inline size_t elementWidth(int32_t code) {
  return isVariableType(code) ? kVariableTypes[code].width : 0;
}

// "char" ... "double", or "unknown" for a code outside the table.
inline std::string_view typeName(int32_t code) {
  return isVariableType(code) ? kVariableTypes[code].name : kUnknownTypeName;
}

// A 32-bit header field; false when the header does not reach it. Inline:
// every read of a frame loads several.
inline bool loadHeaderField(const BlockView& view, size_t fieldOffset,
                            int32_t& out) {
  return load(view, static_cast<int64_t>(fieldOffset), out);
}

// Offset of buffer descriptor `index` from the view base.
inline int64_t bufferDescriptorOffset(int32_t index) {
  return static_cast<int64_t>(sizeof(TelemetryHeader)) +
         static_cast<int64_t>(sizeof(BufferDescriptor)) * index;
}

// Bit 0 of the status byte; false when the view does not reach it.
bool isConnected(const BlockView& view);

// Index of the descriptor with the strictly greatest tick count among the
// first `bufferCount`, at most kMaxBufferCount of them; 0 when none is
// greater than -1. Descriptors that lie outside the view end the scan.
// Inline: a whole-frame read scans the descriptors twice, before and after
// its copy.
inline int32_t selectLatestBuffer(const BlockView& view) {
  int32_t bufferCount = 0;
  if (!loadHeaderField(view, offsetof(TelemetryHeader, bufferCount),
                       bufferCount))
    return 0;
  // A block asking for more descriptors than any simulator writes would
  // make every read scan them all; the ones past the limit are not read.
  if (bufferCount > kMaxBufferCount) bufferCount = kMaxBufferCount;
  int32_t best = -1;
  int32_t latest = 0;
  for (int32_t i = 0; i < bufferCount; ++i) {
    int32_t tickCount = 0;
    if (!load(view,
              bufferDescriptorOffset(i) + offsetof(BufferDescriptor, tickCount),
              tickCount))
      break;  // the rest of the descriptors lie outside the view too
    if (tickCount > best) {
      best = tickCount;
      latest = i;
    }
  }
  return latest;
}

// The header's variableCount as the block holds it now; 0 when the header
// does not reach the field. Walks of the table read it again after every
// record and stop at kMaxVariableCount records whatever it says.
int32_t liveVariableCount(const BlockView& view);

// Offset of variable record `ordinal` for a table that starts at
// `tableOffset` (both from the view base).
inline int64_t variableHeaderOffset(int64_t tableOffset, int64_t ordinal) {
  return tableOffset + static_cast<int64_t>(sizeof(VariableHeader)) * ordinal;
}

// Offset of the start of the table as the header gives it now.
bool variableTableStart(const BlockView& view, int64_t& tableOffset);

// Offset of element 0 of the variable whose record is at `recordOffset`,
// in data buffer `buffer` (as selectLatestBuffer chose it): the buffer's
// dataOffset, then the variable's. False when either is out of view.
bool valueOffset(const BlockView& view, int32_t buffer, int64_t recordOffset,
                 int64_t& out);

// The session-information region, taken whole. False when there is no text
// or the region does not lie wholly inside the view.
bool sessionInfoRegion(const BlockView& view, std::string_view& out);

// The session text copied out of the view into `copy` (reused from call to
// call), for a string to be made from: see copyTextField for why. `out`
// views the copy; empty when there is no text.
void copySessionInfo(const BlockView& view, std::vector<char>& copy,
                     std::string_view& out);

}  // namespace irsdk
