// Feeds arbitrary bytes to every read path of the telemetry layer as if they
// were the mapped block: header fields, the newest-buffer choice, the index
// and its lookups, both value readers, and the walks the add-on runs
// (readArray's element walk and getAllVariables' catalogue walk, the same
// code, with the JavaScript values left out), the texts as they are copied
// out of the block and the limits. Then it rewrites a few header fields, as
// a live writer might, and reads everything again through the stale index.
// ASan catches any read outside the block; the checks below trap on results
// that break the readers' own promises.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame_paths.h"
#include "fuzz_platform.h"
#include "telemetry/catalogue_walk.h"
#include "telemetry/layout.h"
#include "telemetry/snapshot_names.h"
#include "telemetry/telemetry_mapping.h"
#include "telemetry/value_readers.h"
#include "telemetry/variable_index.h"

namespace irsdk {
namespace {

#define CHECK(condition)                \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)

constexpr size_t kMaxNamesFromTable = 64;

volatile unsigned sink;

// Reads every byte of a region the layer handed out, so ASan sees each one,
// and checks that it lies inside the view.
void touch(const BlockView& view, std::string_view bytes) {
  if (bytes.empty()) return;
  const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
  CHECK(start >= view.base && bytes.size() <= view.size &&
        static_cast<size_t>(start - view.base) <= view.size - bytes.size());
  unsigned sum = 0;
  for (unsigned char byte : bytes) sum += byte;
  sink = sum;
}

int32_t headerField(const BlockView& view, size_t offset) {
  int32_t value = 0;
  loadHeaderField(view, offset, value);
  return value;
}

// Checks what the catalogue walk hands out: every text a view of the private
// copy, never of the block, no longer than its field; the fields in their
// order; no more entries than the limit allows.
struct CheckingEntry {
  const char* copy;
  std::vector<std::string>& names;
  int32_t entries = 0;
  int step = 0;

  void begin(int32_t ordinal) {
    CHECK(ordinal == entries && step == 0);
    ++entries;
  }
  void text(const char* property, std::string_view text) {
    const CatalogueText& field = kCatalogueTexts[step];
    CHECK(std::strcmp(property, field.property) == 0);
    CHECK(text.size() <= field.width);
    CHECK(text.empty() || (text.data() >= copy && text.data() + text.size() <=
                                                      copy + kWidestTextField));
    CHECK(std::memchr(text.data(), 0, text.size()) == nullptr);
    if (step == 0 && names.size() < kMaxNamesFromTable)
      names.emplace_back(text);
    ++step;
  }
  void count(int32_t value) {
    CHECK(step == 3);
    sink = static_cast<unsigned>(value);
  }
  void type(std::string_view name) {
    CHECK(step == 3 && !name.empty());
    ++step;
  }
  void end(int32_t ordinal) {
    CHECK(ordinal == entries - 1 && step == 4);
    step = 0;
  }
};

void checkCatalogue(const BlockView& view, std::vector<std::string>& names) {
  CheckingEntry entry{telemetryMapping.fieldCopy, names};
  walkCatalogue(view, telemetryMapping.fieldCopy, entry);
  CHECK(entry.step == 0 && entry.entries <= kMaxVariableCount);
  CHECK(static_cast<size_t>(entry.entries) <=
        view.size / sizeof(VariableHeader) + 1);
}

// The index promises: ordinals are 0 or more, and, when built from the
// block as it stands, each key is its record's name and there are no more
// entries than records fit in the view.
void checkIndex(const VariableIndex& index, const BlockView& view,
                bool blockUnchanged) {
  if (blockUnchanged)  // a stale index may still hold a larger table's names
    CHECK(index.ordinalByName.size() <= view.size / sizeof(VariableHeader) + 1);
  int64_t tableOffset = 0;
  bool haveTable = variableTableStart(view, tableOffset);
  index.ordinalByName.forEach([&](std::string_view key, int32_t ordinal) {
    CHECK(ordinal >= 0);
    CHECK(key.size() <= kNameWidth);
    if (!blockUnchanged || !haveTable) return;
    std::string_view name;
    CHECK(textField(view,
                    variableHeaderOffset(tableOffset, ordinal) +
                        offsetof(VariableHeader, name),
                    kNameWidth, name));
    CHECK(name == key);
  });
}

// readArray's walk, the shipped one, with ArrayElement in place of
// JavaScript values.
void walkArray(std::string_view name) {
  ArrayPlan plan;
  if (!planArray(name, plan)) return;
  const BlockView& view = telemetryMapping.view;
  CHECK(plan.length > 1 && plan.length <= kMaxElementCount);
  int32_t length = arrayLength(view, plan);
  CHECK(length >= 0 && length <= plan.length);
  int32_t stored = 0;
  walkArrayElements(view, plan,
                    [&](int32_t index, const ArrayElement& element) {
                      CHECK(index == stored);
                      if (element.kind == ArrayElement::Kind::Boolean)
                        CHECK(element.number == 0 || element.number == 1);
                      ++stored;
                    });
  // Nothing changes the block during one walk here, so it stores exactly
  // the elements that the array was sized for.
  CHECK(stored == length);
}

void readEverything(const std::vector<std::string>& extraNames,
                    bool blockUnchanged) {
  const BlockView& view = telemetryMapping.view;
  sink = isConnected(view);
  int32_t bufferCount =
      headerField(view, offsetof(TelemetryHeader, bufferCount));
  int32_t latest = selectLatestBuffer(view);
  CHECK(latest >= 0 && (latest == 0 || latest < bufferCount));
  CHECK(latest < kMaxBufferCount);

  std::string_view session;
  std::string_view copied;
  copySessionInfo(view, telemetryMapping.sessionCopy, copied);
  if (sessionInfoRegion(view, session)) {
    CHECK(!session.empty() &&
          static_cast<int64_t>(session.size()) ==
              headerField(view, offsetof(TelemetryHeader, sessionInfoLength)));
    touch(view, session);
    // The string is made from a private copy of the same bytes.
    CHECK(copied.size() == session.size() &&
          copied.data() == telemetryMapping.sessionCopy.data() &&
          std::memcmp(copied.data(), session.data(), session.size()) == 0);
  } else {
    CHECK(copied.empty());
  }

  refreshIndex(telemetryMapping.index, view);
  checkIndex(telemetryMapping.index, view, blockUnchanged);
  CHECK(telemetryMapping.index.ordinalByName.size() <=
        static_cast<size_t>(kMaxVariableCount));

  auto readName = [](std::string_view name) {
    const double kUntouched = -12345.5;
    double value = kUntouched;
    int32_t ordinal = 0;
    bool indexed = findVariable(telemetryMapping.index, name, ordinal);
    bool found = readScalar(name, value);
    if (!found) CHECK(value == kUntouched);
    if (found) CHECK(indexed);
    walkArray(name);
  };
  for (std::string_view name : kCarValues) readName(name);
  for (std::string_view name : kSessionAndWeatherValues) readName(name);
  for (std::string_view name : kPerCarArrays) readName(name);
  readName("");
  for (const std::string& name : extraNames) readName(name);
}

// Little-endian 32-bit value from the input, for the writer's changes.
int32_t word(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return static_cast<int32_t>(value);
}

void storeHeaderField(std::vector<unsigned char>& block, size_t offset,
                      int32_t value) {
  if (block.size() >= offset + sizeof value)
    std::memcpy(block.data() + offset, &value, sizeof value);
}

}  // namespace
}  // namespace irsdk

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace irsdk;
  // A private, writable copy of exactly `size` bytes: ASan's redzone sits
  // right after its last byte.
  std::vector<unsigned char> block(data, data + size);
  fuzz::objectBytes = block.data();
  fuzz::objectSize = size;

  releaseMapping();
  if (!ensureMapped()) {
    CHECK(size == 0);
    double value = 1.5;
    ArrayPlan plan;
    CHECK(!readScalar("Speed", value) && value == 1.5);
    CHECK(!planArray("CarIdxPosition", plan));
    releaseMapping();
    return 0;
  }
  CHECK(telemetryMapping.view.size == size);

  std::vector<std::string> names;
  checkCatalogue(telemetryMapping.view, names);
  readEverything(names, true);

  // The writer's turn, steered by the last 16 bytes of the input: a new
  // variable count, a moved table, a new session length or buffer count.
  if (size >= 64) {
    const uint8_t* script = data + size - 16;
    uint8_t select = script[0];
    if (select & 1)
      storeHeaderField(block, offsetof(TelemetryHeader, variableCount),
                       word(script + 4));
    if (select & 2)
      storeHeaderField(block, offsetof(TelemetryHeader, variableTableOffset),
                       word(script + 8));
    if (select & 4)
      storeHeaderField(block, offsetof(TelemetryHeader, sessionInfoLength),
                       word(script + 12));
    if (select & 8)
      storeHeaderField(block, offsetof(TelemetryHeader, bufferCount),
                       word(script + 4) ^ word(script + 8));
    names.clear();
    checkCatalogue(telemetryMapping.view, names);
    readEverything(names, false);
  }
  fuzz::fuzzFramePaths(block, data + size - (size < 80 ? size : 80),
                       size < 80 ? size : 80);
  releaseMapping();
  CHECK(telemetryMapping.view.base == nullptr &&
        telemetryMapping.index.builtForCount == -1);
  return 0;
}
