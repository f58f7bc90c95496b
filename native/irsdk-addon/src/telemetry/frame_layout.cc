/*
 * Keeps a private parse of the variable table in step with the live one. refreshLayout takes the
 * header fields first and parses everything again when one of them differs; otherwise it compares
 * a window of records, and a mismatch there leads to the same full parse. The state lives in the
 * caller's FrameLayout, including the cursor that carries the window on from call to call.
 * Ordinals from findFrameVariable index the table as last parsed, so a later refresh can make them
 * stale.
 */
#include "frame_layout.h"

#include <cstring>

namespace irsdk {

namespace {

// One snapshot serves both the comparison and the parse, so the values stored for the next
// comparison are the ones the table was parsed under.
struct LayoutHeader {
  int32_t variableCount = 0;
  int32_t tableOffset = 0;
  int32_t bufferLength = 0;
  int32_t tickRate = 0;
};

// Fields the view does not reach read as 0: no table, no length.
LayoutHeader readLayoutHeader(const BlockView& view) {
  LayoutHeader header;
  loadHeaderField(view, offsetof(TelemetryHeader, variableCount),
                  header.variableCount);
  loadHeaderField(view, offsetof(TelemetryHeader, variableTableOffset),
                  header.tableOffset);
  loadHeaderField(view, offsetof(TelemetryHeader, bufferLength),
                  header.bufferLength);
  loadHeaderField(view, offsetof(TelemetryHeader, tickRate), header.tickRate);
  return header;
}

// Compares the raw header length, not layout.bufferLength: that one is 0 for a length outside the
// limit, and comparing it would parse the table again on every call.
bool sameHeader(const FrameLayout& layout, const LayoutHeader& header) {
  return layout.variableCount == header.variableCount &&
         layout.tableOffset == header.tableOffset &&
         layout.headerBufferLength == header.bufferLength &&
         layout.tickRate == header.tickRate;
}

// The order of the tests matters: a bad count leaves the variable out whatever its type, while an
// unknown type with a negative offset still gives nulls, because no byte is read for it.
void describe(FrameVariable& variable) {
  using Kind = FrameVariable::Kind;
  size_t width = elementWidth(variable.type);
  if (variable.count < 1 || variable.count > kMaxElementCount)
    variable.kind = Kind::LeftOut;
  else if (width == 0)
    variable.kind = Kind::Nulls;
  else if (variable.dataOffset < 0)
    variable.kind = Kind::LeftOut;
  else
    variable.kind = Kind::Values;
  // Summed in 64 bits, since an offset near the top of int32_t plus the array's bytes would
  // overflow. A float array of 64 at offset 100 ends at 100 + 4 * 64 = 356.
  variable.end = variable.kind == Kind::Values
                     ? static_cast<int64_t>(variable.dataOffset) +
                           static_cast<int64_t>(width) * variable.count
                     : 0;
}

bool parseRecord(const BlockView& view, int64_t record, FrameVariable& variable,
                 unsigned char* recordBytes) {
  std::string_view bytes;
  std::string_view name;
  // The whole 144-byte record must be in view, though only its first 48 bytes are copied.
  if (!byteRegion(view, record, sizeof(VariableHeader), bytes)) return false;
  // One copy of the compared bytes; the fields come from that copy, so the
  // record and its check agree even while the writer changes it.
  std::memcpy(recordBytes, bytes.data(), kComparedRecordBytes);
  BlockView copy{recordBytes, kComparedRecordBytes};
  load(copy, offsetof(VariableHeader, type), variable.type);
  load(copy, offsetof(VariableHeader, dataOffset), variable.dataOffset);
  load(copy, offsetof(VariableHeader, count), variable.count);
  textField(copy, offsetof(VariableHeader, name), kNameWidth, name);
  variable.nameLength = static_cast<uint8_t>(name.size());
  std::memcpy(variable.name, name.data(), name.size());
  // The name field is 32 bytes wide and the array holds 33, so a name that fills the field still
  // gets its terminator.
  variable.name[name.size()] = 0;
  describe(variable);
  return true;
}

// kind, end and firstOfName need no comparison: they follow from the fields compared here and the
// order of the records.
bool sameVariables(const std::vector<FrameVariable>& a,
                   const std::vector<FrameVariable>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].dataOffset != b[i].dataOffset ||
        a[i].count != b[i].count || a[i].nameLength != b[i].nameLength ||
        std::memcmp(a[i].name, b[i].name, a[i].nameLength) != 0)
      return false;
  }
  return true;
}

void parseTable(FrameLayout& layout, const BlockView& view,
                const LayoutHeader& header) {
  std::vector<FrameVariable> variables;
  std::vector<unsigned char> recordCopies;
  int32_t records = header.variableCount < 0 ? 0 : header.variableCount;
  if (records > kMaxVariableCount) records = kMaxVariableCount;
  // Reserve for a table of ordinary size only; a hostile count reserves
  // nothing that its records do not back.
  variables.reserve(records < 1024 ? records : 1024);
  recordCopies.reserve((records < 1024 ? records : 1024) *
                       kComparedRecordBytes);
  // The index is rebuilt in place, but the records go into local vectors, because the old ones are
  // still needed below to decide whether the id changes.
  layout.ordinalByName.clear();
  layout.ordinalByName.reserve(records < 1024 ? records : 1024);
  int64_t span = 0;
  for (int32_t i = 0; i < records; ++i) {
    FrameVariable variable;
    unsigned char recordBytes[kComparedRecordBytes];
    // A record that does not lie wholly inside the view ends the table.
    if (!parseRecord(view, variableHeaderOffset(header.tableOffset, i),
                     variable, recordBytes))
      break;
    recordCopies.insert(recordCopies.end(), recordBytes,
                        recordBytes + kComparedRecordBytes);
    variable.firstOfName = layout.ordinalByName.insert(
        std::string_view(variable.name, variable.nameLength), i);
    if (variable.kind == FrameVariable::Kind::Values && variable.end > span)
      span = variable.end;
    variables.push_back(variable);
  }
  // Cut before the cast below, which would otherwise lose the high bits of a large span.
  if (span > kMaxBufferLength) span = kMaxBufferLength;
  int32_t bufferLength =
      header.bufferLength > 0 && header.bufferLength <= kMaxBufferLength
          ? header.bufferLength
          : 0;
  int32_t recordsSpan = static_cast<int32_t>(span);
  int32_t frameLength = bufferLength > 0 ? bufferLength : recordsSpan;

  // The table's offset is not compared: a table that moved with the same contents keeps its id.
  bool unchanged = layout.parsed && layout.frameLength == frameLength &&
                   layout.tickRate == header.tickRate &&
                   sameVariables(layout.variables, variables);
  if (!unchanged) layout.layoutId = ++layout.lastLayoutId;
  layout.parsed = true;
  layout.variableCount = header.variableCount;
  layout.tableOffset = header.tableOffset;
  layout.headerBufferLength = header.bufferLength;
  layout.tickRate = header.tickRate;
  layout.bufferLength = bufferLength;
  layout.recordsSpan = recordsSpan;
  layout.frameLength = frameLength;
  layout.longestFrame = bufferLength > recordsSpan ? bufferLength : recordsSpan;
  layout.variables.swap(variables);
  layout.recordCopies.swap(recordCopies);
  layout.verifyCursor = 0;
}

}  // namespace

void refreshLayout(FrameLayout& layout, const BlockView& view,
                   int32_t recordsToVerify) {
  LayoutHeader header = readLayoutHeader(view);
  if (!layout.parsed || !sameHeader(layout, header)) {
    parseTable(layout, view, header);
    return;
  }
  size_t size = layout.variables.size();
  if (size == 0 || recordsToVerify <= 0) return;
  size_t checks = static_cast<size_t>(recordsToVerify) < size
                      ? static_cast<size_t>(recordsToVerify)
                      : size;
  // With 300 records, 16 checks and the cursor at 296, the first run covers 296 to 299, the second
  // 0 to 11, and the cursor is left at 12. A full pass takes 19 such calls, so a changed record
  // can go unnoticed that long.
  size_t ordinal = layout.verifyCursor < size ? layout.verifyCursor : 0;
  // At most two runs: to the end of the table, then on from its start.
  while (checks > 0) {
    size_t run = checks < size - ordinal ? checks : size - ordinal;
    // Also fails when the run no longer lies inside the view; the parse then keeps only the
    // records before the first one out of reach.
    if (!recordsUnchanged(layout, view, ordinal, run)) {
      parseTable(layout, view, header);
      return;
    }
    checks -= run;
    ordinal += run;
    if (ordinal == size) ordinal = 0;
  }
  layout.verifyCursor = ordinal;
}

bool findFrameVariable(const FrameLayout& layout, std::string_view name,
                       size_t& ordinal) {
  const int32_t* entry = layout.ordinalByName.find(name);
  if (entry == nullptr) return false;
  ordinal = static_cast<size_t>(*entry);
  return true;
}

// The next refresh parses again and gives a new id even if the table is the same as before,
// because parsed is false by then.
void clearLayout(FrameLayout& layout) {
  double lastLayoutId = layout.lastLayoutId;
  layout = FrameLayout();
  layout.lastLayoutId = lastLayoutId;
}

}  // namespace irsdk
