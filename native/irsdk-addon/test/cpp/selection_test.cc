// Selections over in-memory blocks: names resolved against the parsed
// table, elements converted to doubles, a changed table followed, and a
// read that is either of one tick or nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "block_builder.h"
#include "tagging_writer.h"
#include "telemetry/selection.h"

namespace irsdk {
namespace {

using testing::elementOffset;
using testing::makeBlock;
using testing::putByte;
using testing::putDouble;
using testing::putFloat;
using testing::putInt32;
using testing::putText;
using testing::setHeaderField;
using testing::setRecordField;
using testing::setTickCount;
using testing::TaggingWriter;
using testing::TestBlock;
using testing::TestVariable;
using testing::viewOf;
using Kind = SelectedVariable::Kind;

constexpr size_t kRoomy = 1 << 22;  // a target larger than any here

Selection selectionOf(const std::vector<std::string>& names) {
  Selection selection;
  for (const std::string& text : names)
    selection.names.push_back(selectedName(text));
  return selection;
}

// One read of `selection` from `block`, through a layout kept by the
// caller; the outcome, and the numbers when it read them.
struct Read {
  SelectionOutcome outcome;
  int32_t tick;
  std::vector<double> numbers;
};

Read readOnce(Selection& selection, FrameLayout& layout, const TestBlock& block,
              size_t capacity = kRoomy) {
  FrameChoice choice;
  SelectionOutcome outcome =
      readSelection(selection, layout, viewOf(block), capacity, choice);
  Read read{outcome, choice.tick, {}};
  if (outcome == SelectionOutcome::Copied) read.numbers = selection.numbers;
  return read;
}

bool sameNumber(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 8) == 0;
}

::testing::AssertionResult numbersAre(const std::vector<double>& actual,
                                      const std::vector<double>& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure()
           << actual.size() << " numbers, " << expected.size() << " expected";
  for (size_t i = 0; i < actual.size(); ++i)
    if (!sameNumber(actual[i], expected[i]))
      return ::testing::AssertionFailure()
             << "number " << i << " is " << actual[i] << ", not "
             << expected[i];
  return ::testing::AssertionSuccess();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SelectionResolve, EachNameFindsItsPlacesInTheOrderAsked) {
  TestBlock block = makeBlock({
      {4, 1, "Speed"},   // 0
      {2, 3, "Laps"},    // 1: three places
      {9, 2, "Future"},  // 2: unknown type, two places of NaN
      {2, 1, "Speed"},   // 3: a second Speed, never found
  });
  FrameLayout layout;
  refreshLayout(layout, viewOf(block), INT32_MAX);
  Selection selection = selectionOf(
      {"Laps", "Nothing", "Speed", "Future", "Laps", std::string(33, 'L')});
  resolveSelection(selection, &layout);

  struct Expected {
    Kind kind;
    int32_t type;
    int32_t count;
    int64_t target;
  } expected[] = {
      {Kind::Values, 2, 3, 0},    {Kind::Missing, -1, 1, 3},
      {Kind::Values, 4, 1, 4},    {Kind::Nulls, 9, 2, 5},
      {Kind::Values, 2, 3, 7},  // asked twice: its places twice
      {Kind::Missing, -1, 1, 10},
  };
  ASSERT_EQ(selection.variables.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const SelectedVariable& variable = selection.variables[i];
    EXPECT_EQ(variable.kind, expected[i].kind) << i;
    EXPECT_EQ(variable.type, expected[i].type) << i;
    EXPECT_EQ(variable.count, expected[i].count) << i;
    EXPECT_EQ(variable.target, expected[i].target) << i;
  }
  EXPECT_EQ(selection.length, 11);
  EXPECT_EQ(selection.missing, 2u);
  EXPECT_EQ(selection.layoutId, layout.layoutId);
  EXPECT_EQ(selection.variables[2].dataOffset, 0);  // the first Speed's
}

TEST(SelectionResolve, WithoutALayoutEveryNameIsMissing) {
  Selection selection = selectionOf({"Speed", "Gear", ""});
  resolveSelection(selection, nullptr);
  EXPECT_EQ(selection.length, 3);
  EXPECT_EQ(selection.missing, 3u);
  EXPECT_EQ(selection.layoutId, 0);
  for (double number : selection.numbers) EXPECT_TRUE(std::isnan(number));
}

// What the table or the frame cannot give is missing, in one place of NaN,
// as getTelemetry leaves the variable out.
TEST(SelectionResolve, RecordsTheFrameCannotHoldAreMissing) {
  TestBlock block = makeBlock(
      {
          {2, 0, "NoElements"},
          {2, -1, "Negative"},
          {1, kMaxElementCount + 1, "TooMany", "", "", 0},
          {5, 1, "PastTheEnd", "", "", 256},  // frame of 256 bytes
          {2, 1, "Straddling", "", "", 254},
          {2, 1, "Before"},
          {4, 1, "Fits", "", "", 252},
      },
      1, "", 256);
  setRecordField(block, 5, offsetof(VariableHeader, dataOffset), -4);
  FrameLayout layout;
  refreshLayout(layout, viewOf(block), INT32_MAX);
  Selection selection =
      selectionOf({"NoElements", "Negative", "TooMany", "PastTheEnd",
                   "Straddling", "Before", "Fits"});
  resolveSelection(selection, &layout);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(selection.variables[i].kind, Kind::Missing) << i;
  EXPECT_EQ(selection.variables[6].kind, Kind::Values);
  EXPECT_EQ(selection.length, 7);
  EXPECT_EQ(selection.missing, 6u);
}

// Records that all claim the same bytes, so that a small block asks for
// more elements than one selection may hold: the variable that would go
// past the limit is missing, and later ones that fit are not.
TEST(SelectionResolve, ElementsStopAtTheResultLimit) {
  constexpr int kWide = kMaxResultElementCount / kMaxElementCount + 1;
  std::vector<TestVariable> variables;
  std::vector<std::string> names;
  for (int i = 0; i < kWide; ++i) {
    variables.push_back(
        {0, kMaxElementCount, "Wide" + std::to_string(i), "", "", 0});
    names.push_back("Wide" + std::to_string(i));
  }
  variables.push_back({0, 1, "Small", "", "", 0});
  names.push_back("Small");
  TestBlock block = makeBlock(variables, 1, "", kMaxElementCount);
  FrameLayout layout;
  refreshLayout(layout, viewOf(block), INT32_MAX);
  Selection selection = selectionOf(names);
  resolveSelection(selection, &layout);
  for (int i = 0; i < kWide - 1; ++i)
    EXPECT_EQ(selection.variables[i].kind, Kind::Values) << i;
  EXPECT_EQ(selection.variables[kWide - 1].kind, Kind::Missing);
  EXPECT_EQ(selection.variables[kWide].kind, Kind::Missing)
      << "the limit is reached: not even one more element";
  EXPECT_EQ(selection.length, kMaxResultElementCount + 2);
}

TEST(SelectionRead, EveryTypeAsADoubleFromTheNewestBuffer) {
  TestBlock block = makeBlock(
      {
          {0, 1, "CharScalar"},  // 0
          {0, 3, "CharArray"},   // 1
          {1, 1, "BoolScalar"},  // 2
          {1, 3, "BoolArray"},   // 3
          {2, 1, "IntScalar"},   // 4
          {3, 2, "BitArray"},    // 5
          {4, 2, "FloatArray"},  // 6
          {5, 1, "Double"},      // 7
          {-3, 2, "Unknown"},    // 8
      },
      4);
  const int kNewest = 2;
  for (int i = 0; i < 4; ++i) setTickCount(block, i, i == kNewest ? 70 : 60);
  auto at = [&](int ordinal, int element = 0) {
    return elementOffset(block, kNewest, ordinal, element);
  };
  putByte(block, at(0), 0xFB);  // -5
  putByte(block, at(1, 0), 0x80);
  putByte(block, at(1, 1), 0x7F);
  putByte(block, at(2), 2);
  putByte(block, at(3, 1), 1);
  putByte(block, at(3, 2), 0xFF);
  putInt32(block, at(4), std::numeric_limits<int32_t>::min());
  putInt32(block, at(5, 0), -1);
  putInt32(block, at(5, 1), 0x80000000u);
  putFloat(block, at(6, 0), 0.1f);
  putFloat(block, at(6, 1), -std::numeric_limits<float>::infinity());
  putDouble(block, at(7), -0.0);

  FrameLayout layout;
  Selection selection =
      selectionOf({"Double", "BitArray", "CharScalar", "CharArray", "Unknown",
                   "BoolScalar", "BoolArray", "IntScalar", "FloatArray"});
  Read read = readOnce(selection, layout, block);
  ASSERT_EQ(read.outcome, SelectionOutcome::Copied);
  EXPECT_EQ(read.tick, 70);
  EXPECT_TRUE(numbersAre(
      read.numbers, {-0.0, 4294967295.0, 2147483648.0, -5, -128, 127, 0, kNaN,
                     kNaN, 1, 0, 1, 1, -2147483648.0, static_cast<double>(0.1f),
                     -std::numeric_limits<double>::infinity()}));
}

TEST(SelectionRead, ATargetTooSmallReadsNothing) {
  TestBlock block = makeBlock({{2, 4, "Laps"}});
  FrameLayout layout;
  Selection selection = selectionOf({"Laps", "Nothing"});
  Read read = readOnce(selection, layout, block, 4);
  EXPECT_EQ(read.outcome, SelectionOutcome::TooSmall);
  EXPECT_EQ(selection.length, 5);  // resolved all the same: the size needed
  EXPECT_EQ(readOnce(selection, layout, block, 5).outcome,
            SelectionOutcome::Copied);
}

TEST(SelectionRead, DescriptorsOutOfViewGiveNoFrame) {
  TestBlock block = makeBlock({{4, 1, "Speed"}});
  FrameLayout layout;
  refreshLayout(layout, viewOf(block), INT32_MAX);
  Selection selection = selectionOf({"Speed"});
  FrameChoice choice;
  BlockView shortView{block.bytes.data(), 55};  // descriptor 0 ends at 56
  // The layout sees a view without a table; the copy, no descriptor.
  EXPECT_EQ(readSelection(selection, layout, shortView, kRoomy, choice),
            SelectionOutcome::NoFrame);
}

// A buffer that runs past the end of the block is cut to the view: its
// variables that lie past the cut read NaN, the others their values.
TEST(SelectionRead, ABufferCutByTheViewGivesNaNPastTheCut) {
  TestBlock block = makeBlock({{2, 1, "Early"}, {2, 2, "Late"}}, 1, "", 64);
  // The buffer starts 8 bytes before the end: Early (0..4) is inside, Late
  // (4..12) is not.
  int64_t start = static_cast<int64_t>(block.bytes.size()) - 8;
  putInt32(block, start, 7);
  putInt32(block,
           bufferDescriptorOffset(0) + offsetof(BufferDescriptor, dataOffset),
           static_cast<int32_t>(start));
  FrameLayout layout;
  Selection selection = selectionOf({"Late", "Early"});
  Read read = readOnce(selection, layout, block);
  ASSERT_EQ(read.outcome, SelectionOutcome::Copied);
  EXPECT_TRUE(numbersAre(read.numbers, {kNaN, kNaN, 7}));
}

// A header field the table depends on changed: the next read parses the
// table again and resolves the names in it.
TEST(SelectionRead, FollowsAChangedHeaderAtTheNextRead) {
  TestBlock block = makeBlock({{4, 1, "Speed"}, {2, 1, "Gear"}});
  putFloat(block, elementOffset(block, 0, 0), 12.5f);
  putInt32(block, elementOffset(block, 0, 1), 3);
  FrameLayout layout;
  Selection selection = selectionOf({"Gear", "Speed"});
  Read before = readOnce(selection, layout, block);
  EXPECT_TRUE(numbersAre(before.numbers, {3, 12.5}));
  double id = selection.layoutId;
  setHeaderField(block, offsetof(TelemetryHeader, variableCount), 1);
  Read after = readOnce(selection, layout, block);
  EXPECT_NE(selection.layoutId, id);
  EXPECT_EQ(selection.missing, 1u);
  EXPECT_TRUE(numbersAre(after.numbers, {kNaN, 12.5}));
}

// A record that changes under an unchanged header is seen once the slice
// that each read compares has come round to it; until then the selection
// reads by the table as it was. A name asked for and absent is found once
// a record takes it.
TEST(SelectionRead, FollowsAChangedRecordWithinOneRoundOfSlices) {
  constexpr int kRecords = 100;
  constexpr int kRound =
      (kRecords + kRecordsVerifiedPerCall - 1) / kRecordsVerifiedPerCall;
  std::vector<TestVariable> variables;
  for (int i = 0; i < kRecords; ++i)
    variables.push_back({2, 1, "Channel" + std::to_string(i)});
  TestBlock block = makeBlock(variables);
  for (int i = 0; i < kRecords; ++i)
    putInt32(block, elementOffset(block, 0, i), 1000 + i);
  FrameLayout layout;
  Selection selection = selectionOf({"Channel70", "Renamed"});
  EXPECT_TRUE(
      numbersAre(readOnce(selection, layout, block).numbers, {1070, kNaN}));
  double id = selection.layoutId;
  // Record 70 now points at record 3's value and record 50 is renamed.
  setRecordField(block, 70, offsetof(VariableHeader, dataOffset), 12);
  putText(block,
          testing::recordOffset(block, 50) + offsetof(VariableHeader, name),
          "Renamed", kNameWidth);
  int reads = 0;
  std::vector<double> numbers;
  do {
    numbers = readOnce(selection, layout, block).numbers;
    ++reads;
    // Values of one table or the other, never of neither.
    EXPECT_TRUE(numbersAre(numbers, {1070, kNaN}) ||
                numbersAre(numbers, {1003, 1050}))
        << "read " << reads;
  } while (selection.layoutId == id && reads < 10 * kRound);
  EXPECT_LE(reads, kRound);
  EXPECT_TRUE(numbersAre(numbers, {1003, 1050}));
  EXPECT_EQ(selection.missing, 0u);
}

TEST(SelectionRead, GivesUpOnAWriterThatOvertakesEveryCopy) {
  TestBlock block = makeBlock({{2, 1, "Tick"}}, 1);
  FrameLayout layout;
  Selection selection = selectionOf({"Tick"});
  ASSERT_EQ(readOnce(selection, layout, block).outcome,
            SelectionOutcome::Copied);
  // The writer raises the buffer's tick between the choice and the check
  // of every try: the read copies through the accessor and gives up.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int32_t tick = 2; !stop.load(std::memory_order_relaxed); ++tick)
      setTickCount(block, 0, tick);
  });
  int overtaken = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end && overtaken == 0)
    overtaken +=
        readOnce(selection, layout, block).outcome == SelectionOutcome::NoFrame;
  stop = true;
  writer.join();
  EXPECT_GT(overtaken, 0);
}

// A writer thread fills the oldest of four buffers with its tick in every
// element, then raises the buffer's tick count, as fast as it can. Every
// read that gives numbers gives those of its tick, in every place.
TEST(SelectionRead, NeverMixesTwoTicksUnderALiveWriter) {
  constexpr int32_t kWords = 512;
  std::vector<TestVariable> variables = {{2, kWords, "Tagged"}};
  std::vector<std::string> names = {"Tagged"};
  for (int i = 0; i < 30; ++i) {  // scalars spread over the frame
    variables.push_back({i % 2 == 0 ? 2 : 5, 1, "Scalar" + std::to_string(i),
                         "", "",
                         static_cast<int32_t>(4 * ((i * 37) % (kWords - 2)))});
    names.push_back("Scalar" + std::to_string(i));
  }
  TestBlock block = makeBlock(variables, 4, "", kWords * 4);
  for (int i = 0; i < 4; ++i) setTickCount(block, i, 0);
  TaggingWriter writer(block, kWords);
  FrameLayout layout;
  Selection selection = selectionOf(names);
  int read = 0;
  int mixed = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    Read result = readOnce(selection, layout, block);
    if (result.outcome != SelectionOutcome::Copied) continue;
    ++read;
    for (size_t i = 0; i < selection.variables.size(); ++i) {
      const SelectedVariable& variable = selection.variables[i];
      double expected = result.tick;
      if (variable.type == 5) {  // the bytes of two ticks, as a double
        int32_t words[2] = {result.tick, result.tick};
        std::memcpy(&expected, words, 8);
      }
      for (int32_t e = 0; e < variable.count; ++e)
        if (!sameNumber(result.numbers[variable.target + e], expected)) {
          ++mixed;
          e = variable.count;
          i = selection.variables.size();
        }
    }
  }
  writer.stop();
  EXPECT_GT(read, 0);
  EXPECT_EQ(mixed, 0) << "of " << read << " reads";
}

}  // namespace
}  // namespace irsdk
