// Building the name index from the live table, and when it is rebuilt.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "block_builder.h"
#include "telemetry/layout.h"
#include "telemetry/variable_index.h"

namespace irsdk {
namespace {

using testing::makeBlock;
using testing::putText;
using testing::recordOffset;
using testing::viewOf;

int32_t ordinalOf(const VariableIndex& index, std::string_view name) {
  int32_t ordinal = -1;
  return findVariable(index, name, ordinal) ? ordinal : -1;
}

TEST(VariableIndex, DuplicatesKeepTheLowestOrdinal) {
  auto block = makeBlock({{4, 1, "Speed"}, {4, 1, "RPM"}, {4, 1, "Speed"}});
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Speed"), 0);
  EXPECT_EQ(ordinalOf(index, "RPM"), 1);
  EXPECT_EQ(index.ordinalByName.size(), 2u);
  EXPECT_EQ(index.builtForCount, 3);
}

TEST(VariableIndex, KeysAreExactBytes) {
  auto block = makeBlock({{4, 1, "Speed"},
                          {2, 1, "Gear"},
                          {2, 1, ""},
                          {2, 1, ""},
                          {2, 1, std::string(31, 'n')}});
  // "Gear", a zero byte and then other bytes: the key is the four bytes.
  putText(block, recordOffset(block, 1) + offsetof(VariableHeader, name),
          std::string("Gear\0junk", 9), kNameWidth);
  // A name that fills its field without a zero byte is cut at the width.
  putText(block, recordOffset(block, 3) + offsetof(VariableHeader, name),
          std::string(32, 'w'), kNameWidth);
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Gear"), 1);
  EXPECT_EQ(ordinalOf(index, "speed"), -1);
  EXPECT_EQ(ordinalOf(index, "Speed "), -1);
  EXPECT_EQ(ordinalOf(index, "Spee"), -1);
  EXPECT_EQ(ordinalOf(index, ""), 2);
  EXPECT_EQ(ordinalOf(index, std::string(32, 'w')), 3);
  EXPECT_EQ(ordinalOf(index, std::string(31, 'n')), 4);
}

TEST(VariableIndex, StaysAsBuiltWhileTheCountHolds) {
  auto block = makeBlock({{4, 1, "Speed"}, {4, 1, "RPM"}, {4, 1, "Lap"}});
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  putText(block, recordOffset(block, 0) + offsetof(VariableHeader, name),
          "Throttle", kNameWidth);
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Throttle"), -1);
  EXPECT_EQ(ordinalOf(index, "Speed"), 0);  // the old ordinal, kept
}

TEST(VariableIndex, RebuildsWhenTheCountChanges) {
  auto block = makeBlock(
      {{4, 1, "Speed"}, {4, 1, "RPM"}, {4, 1, "Lap"}, {4, 1, "Gear"}});
  testing::setVariableCount(block, 3);
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Gear"), -1);
  testing::setVariableCount(block, 4);
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Gear"), 3);
  EXPECT_EQ(index.builtForCount, 4);
}

TEST(VariableIndex, AnEmptyTableFindsNothingAndIsBuiltAgain) {
  for (int32_t count : {0, -5}) {
    auto block = makeBlock({{4, 1, "Speed"}});
    testing::setVariableCount(block, count);
    VariableIndex index;
    refreshIndex(index, viewOf(block));
    EXPECT_TRUE(index.ordinalByName.empty());
    EXPECT_EQ(index.builtForCount, count);
    EXPECT_EQ(ordinalOf(index, "Speed"), -1);
    // An empty map is always rebuilt: once the table fills, it is found.
    testing::setVariableCount(block, 1);
    refreshIndex(index, viewOf(block));
    EXPECT_EQ(ordinalOf(index, "Speed"), 0);
  }
}

TEST(VariableIndex, AClearedIndexIsRebuiltWhateverTheCount) {
  auto block = makeBlock({{4, 1, "Speed"}});
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  clearIndex(index);
  EXPECT_EQ(index.builtForCount, -1);
  putText(block, recordOffset(block, 0) + offsetof(VariableHeader, name), "RPM",
          kNameWidth);
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "RPM"), 0);
}

TEST(VariableIndex, NullViewChangesNothing) {
  VariableIndex index;
  refreshIndex(index, BlockView{});
  EXPECT_EQ(index.builtForCount, -1);
  EXPECT_TRUE(index.ordinalByName.empty());
}

#if defined(__linux__)
// Grows the table while the build runs: record 1 sits on a page that is
// unreadable at first. Touching it faults; the handler raises the count from
// 3 to 5, as a simulator adding variables would, and opens the page. A build
// that reads the count again after each record then reaches records 3 and 4.
namespace growth {
unsigned char* pages = nullptr;
size_t pageSize = 0;
void onFault(int) {
  int32_t grown = 5;
  std::memcpy(pages + offsetof(TelemetryHeader, variableCount), &grown,
              sizeof grown);
  mprotect(pages + pageSize, pageSize, PROT_READ | PROT_WRITE);
}
}  // namespace growth

TEST(VariableIndex, FollowsACountThatGrowsDuringTheBuild) {
  using namespace growth;
  pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  pages = static_cast<unsigned char*>(mapped);
  // Record 0 ends just before the second page; records 1 to 4 follow it.
  int32_t tableOffset = static_cast<int32_t>(pageSize) -
                        static_cast<int32_t>(sizeof(VariableHeader));
  int32_t count = 3;
  std::memcpy(pages + offsetof(TelemetryHeader, variableCount), &count, 4);
  std::memcpy(pages + offsetof(TelemetryHeader, variableTableOffset),
              &tableOffset, 4);
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i)
    std::memcpy(pages + variableHeaderOffset(tableOffset, i) +
                    offsetof(VariableHeader, name),
                names[i], 2);
  ASSERT_EQ(mprotect(pages + pageSize, pageSize, PROT_NONE), 0);
  struct sigaction action = {}, previous = {};
  action.sa_handler = onFault;
  sigaction(SIGSEGV, &action, &previous);

  VariableIndex index;
  refreshIndex(index, BlockView{pages, 2 * pageSize});

  sigaction(SIGSEGV, &previous, nullptr);
  munmap(mapped, 2 * pageSize);
  EXPECT_EQ(index.builtForCount, 5);
  EXPECT_EQ(ordinalOf(index, "D"), 3);
  EXPECT_EQ(ordinalOf(index, "E"), 4);
}
#endif

TEST(VariableIndex, ReadsAtMostTheLimitOfRecords) {
  std::vector<testing::TestVariable> variables(kMaxVariableCount + 2);
  variables[kMaxVariableCount - 1].name = "Last";
  variables[kMaxVariableCount].name = "Beyond";
  auto block = makeBlock(variables);
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  EXPECT_EQ(ordinalOf(index, "Last"), kMaxVariableCount - 1);
  EXPECT_EQ(ordinalOf(index, "Beyond"), -1);
  // The count itself is kept: a change beyond the limit still rebuilds.
  EXPECT_EQ(index.builtForCount, kMaxVariableCount + 2);
}

TEST(VariableIndex, ReservesOnlyWhatTheViewCanHold) {
  // An empty map is rebuilt on every read; a huge count must not make each
  // rebuild reserve room for the limit's worth of names.
  auto block = makeBlock({{4, 1, "Speed"}, {4, 1, "RPM"}});
  testing::setVariableCount(block, std::numeric_limits<int32_t>::max());
  VariableIndex index;
  refreshIndex(index, viewOf(block));
  // About ten records fit in this view (the limit would be 131,072 slots).
  EXPECT_LE(index.ordinalByName.slots.size(), 32u);
  testing::setHeaderField(block, offsetof(TelemetryHeader, variableTableOffset),
                          std::numeric_limits<int32_t>::max());
  VariableIndex outside;
  refreshIndex(outside, viewOf(block));
  EXPECT_TRUE(outside.ordinalByName.slots.empty());
}

TEST(VariableIndex, RecordsOutsideTheViewEndTheBuild) {
  auto block = makeBlock({{4, 1, "Speed"}, {4, 1, "RPM"}});
  testing::setVariableCount(block, 1000000000);
  VariableIndex index;
  refreshIndex(index, viewOf(block));  // must end at the view, not loop
  EXPECT_EQ(ordinalOf(index, "Speed"), 0);
  EXPECT_EQ(ordinalOf(index, "RPM"), 1);

  // A table that starts outside the view yields no entries at all.
  testing::setHeaderField(block, offsetof(TelemetryHeader, variableTableOffset),
                          -4096);
  testing::setVariableCount(block, 2);
  refreshIndex(index, viewOf(block));
  EXPECT_TRUE(index.ordinalByName.empty());
  // A view too small to hold the header's count field: nothing to build.
  VariableIndex small;
  refreshIndex(small, BlockView{block.bytes.data(), 20});
  EXPECT_TRUE(small.ordinalByName.empty());
}

}  // namespace
}  // namespace irsdk
