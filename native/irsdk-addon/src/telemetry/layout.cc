/*
 * Reads single facts from the live block: the connection bit, where the table starts, where a
 * value lies and where the session text is. Nothing is remembered between calls, so two calls may
 * see different values while the simulator writes.
 */
#include "layout.h"

namespace irsdk {

bool isConnected(const BlockView& view) {
  unsigned char status = 0;
  return load(view, offsetof(TelemetryHeader, status), status) &&
         (status & 1) != 0;
}

int32_t liveVariableCount(const BlockView& view) {
  int32_t count = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, variableCount), count);
  return count;
}

bool variableTableStart(const BlockView& view, int64_t& tableOffset) {
  int32_t offset = 0;
  if (!loadHeaderField(view, offsetof(TelemetryHeader, variableTableOffset),
                       offset))
    return false;
  tableOffset = offset;
  return true;
}

bool valueOffset(const BlockView& view, int32_t buffer, int64_t recordOffset,
                 int64_t& out) {
  int32_t bufferStart = 0;
  int32_t variableOffset = 0;
  // Descriptor 2, for example, starts at 48 + 16 * 2 = 80.
  int64_t descriptor = bufferDescriptorOffset(buffer);
  if (!load(view, descriptor + offsetof(BufferDescriptor, dataOffset),
            bufferStart) ||
      !load(view, recordOffset + offsetof(VariableHeader, dataOffset),
            variableOffset))
    return false;
  // Widened before the addition, so two large offsets cannot overflow. The sum itself is not
  // checked against the view.
  out = static_cast<int64_t>(bufferStart) + variableOffset;
  return true;
}

bool sessionInfoRegion(const BlockView& view, std::string_view& out) {
  int32_t length = 0;
  int32_t offset = 0;
  if (!loadHeaderField(view, offsetof(TelemetryHeader, sessionInfoLength),
                       length) ||
      length <= 0 ||
      !loadHeaderField(view, offsetof(TelemetryHeader, sessionInfoOffset),
                       offset))
    return false;
  return byteRegion(view, offset, length, out);
}

// `out` points into `copy`, so it holds only until `copy` is next changed or destroyed. Without a
// text, `copy` keeps its old contents.
void copySessionInfo(const BlockView& view, std::vector<char>& copy,
                     std::string_view& out) {
  std::string_view region;
  if (!sessionInfoRegion(view, region)) {
    out = {};
    return;
  }
  // assign() keeps the capacity of earlier texts: no allocation once the
  // copy has held a text of this size.
  copy.assign(region.begin(), region.end());
  out = std::string_view(copy.data(), copy.size());
}

}  // namespace irsdk
