// The block's rules over in-memory blocks: the accessor's bounds, the
// newest buffer, type names, the status bit and the session region.
#include <gtest/gtest.h>

#include <limits>

#include "block_builder.h"
#include "telemetry/layout.h"

namespace irsdk {
namespace {

using testing::makeBlock;
using testing::putByte;
using testing::putInt32;
using testing::viewOf;

// Checks how offsets, counts and codes found in a telemetry block are turned into reads that stay
// inside a given view. The accessor tests use plain byte arrays; the layout tests build a block
// with makeBlock, overwrite single header, descriptor or record fields, and query it through
// viewOf or a view cut short by hand. Functions that fill an output report a read that does not
// fit by returning false, whereas selectLatestBuffer has no failure result and falls back to index
// 0.
TEST(BlockAccessor, ReadsOnlyWhatLiesWhollyInsideTheView) {
  unsigned char bytes[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                             9, 10, 11, 12, 13, 14, 15, 16};
  BlockView view{bytes, sizeof bytes};
  // An int32_t takes four bytes, so in 16 bytes offset 12 is the last that fits and 13 would need
  // a byte at 16. The extreme offsets matter because a check written as offset + 4 <= size would
  // overflow at the int64_t maximum.
  struct Case {
    int64_t offset;
    bool inside;
  } cases[] = {
      {0, true},
      {12, true},
      {13, false},
      {16, false},
      {-1, false},
      {-4, false},
      {std::numeric_limits<int64_t>::max(), false},
      {std::numeric_limits<int64_t>::min(), false},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a refused load leaves the caller's variable as it was.
    int32_t value = -7;
    EXPECT_EQ(load(view, c.offset, value), c.inside) << "offset " << c.offset;
    if (!c.inside) {
      EXPECT_EQ(value, -7) << "offset " << c.offset;
    }
  }
  int32_t value = 0;
  ASSERT_TRUE(load(view, 1, value));  // unaligned reads are fine
  // Bytes 2, 3, 4, 5 lie at offsets 1 to 4, and the lowest address is the least significant byte.
  EXPECT_EQ(value, 0x05040302);
  EXPECT_FALSE(load(BlockView{}, 0, value));
  EXPECT_FALSE(load(BlockView{bytes, 3}, 0, value));
}

TEST(BlockAccessor, TextFieldsStopAtZeroOrAtTheirWidth) {
  unsigned char bytes[12] = {'G', 'e', 'a', 'r', 0,   'x',
                             'y', 'A', 'B', 'C', 'D', 'E'};
  BlockView view{bytes, sizeof bytes};
  std::string_view text;
  ASSERT_TRUE(textField(view, 0, 8, text));
  EXPECT_EQ(text, "Gear");
  ASSERT_TRUE(textField(view, 7, 5, text));  // no zero byte: cut at width
  EXPECT_EQ(text, "ABCDE");
  // The field begins on the zero byte itself: that is a successful read of an empty text, and the
  // 'x' and 'y' behind the zero are not part of it.
  ASSERT_TRUE(textField(view, 4, 3, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(textField(view, 8, 5, text));  // runs past the view's end
  EXPECT_FALSE(textField(view, -1, 2, text));

  // Unlike textField, byteRegion does not stop at the zero at offset 4: all 12 bytes come back.
  ASSERT_TRUE(byteRegion(view, 0, 12, text));
  EXPECT_EQ(text.size(), 12u);
  EXPECT_FALSE(byteRegion(view, 1, 12, text));
  EXPECT_FALSE(byteRegion(view, 0, -1, text));
}

TEST(Layout, SelectLatestBufferTakesTheStrictlyGreatestTick) {
  // In {5, 9, 9, 2} the second 9 does not displace the first, so ties go to the lower index. A
  // count of 0 or -2 compares nothing and gives 0, even where descriptor 1 holds the greater tick.
  struct Case {
    std::vector<int32_t> ticks;
    int32_t bufferCount;
    int32_t newest;
  } cases[] = {
      {{5, 9, 9, 2}, 4, 1}, {{7, 3}, 1, 0},       {{7, 9}, 0, 0},
      {{-1, -1, -1}, 3, 0}, {{-5, 0}, 2, 1},      {{3, 8}, -2, 0},
      {{1, 2, 3, 4}, 4, 3}, {{4, 3, 2, 1}, 4, 0},
  };
  for (const Case& c : cases) {
    auto block = makeBlock({}, static_cast<int>(c.ticks.size()));
    for (size_t i = 0; i < c.ticks.size(); ++i)
      testing::setTickCount(block, static_cast<int>(i), c.ticks[i]);
    // The count is set apart from the number of descriptors built, so that the two can disagree.
    testing::setHeaderField(block, offsetof(TelemetryHeader, bufferCount),
                            c.bufferCount);
    EXPECT_EQ(selectLatestBuffer(viewOf(block)), c.newest)
        << "bufferCount " << c.bufferCount;
  }
}

TEST(Layout, DescriptorsPastTheViewEndTheScan) {
  auto block = makeBlock({}, 2);
  testing::setTickCount(block, 1, 50);
  testing::setHeaderField(block, offsetof(TelemetryHeader, bufferCount),
                          1000000000);
  // Only the two real descriptors and whatever bytes follow them are read;
  // the scan must end at the view, not run a billion steps past it.
  BlockView view{block.bytes.data(),
                 static_cast<size_t>(bufferDescriptorOffset(2))};
  // The view ends where descriptor 2 would begin, so descriptor 1 with tick 50 is the last one
  // compared.
  EXPECT_EQ(selectLatestBuffer(view), 1);
  // Twenty bytes end before descriptor 0 does, which leaves only the fallback.
  EXPECT_EQ(selectLatestBuffer(BlockView{block.bytes.data(), 20}), 0);
}

TEST(Layout, SelectLatestBufferScansAtMostTheLimit) {
  // Descriptors beyond kMaxBufferCount are never read, whatever they hold.
  auto block = makeBlock({}, kMaxBufferCount + 8);
  for (int i = 0; i < kMaxBufferCount + 8; ++i)
    testing::setTickCount(block, i, 1);
  testing::setTickCount(block, kMaxBufferCount - 1, 50);
  // The greatest tick sits one place past the limit, so a scan that goes a single step too far
  // would answer kMaxBufferCount.
  testing::setTickCount(block, kMaxBufferCount, 90);
  EXPECT_EQ(selectLatestBuffer(viewOf(block)), kMaxBufferCount - 1);
  testing::setHeaderField(block, offsetof(TelemetryHeader, bufferCount),
                          std::numeric_limits<int32_t>::max());
  EXPECT_EQ(selectLatestBuffer(viewOf(block)), kMaxBufferCount - 1);
}

TEST(Layout, TypeNamesAndWidths) {
  struct Case {
    int32_t code;
    const char* name;
    size_t width;
  } cases[] = {
      {0, "char", 1},
      {1, "bool", 1},
      {2, "int", 4},
      {3, "bitField", 4},
      {4, "float", 4},
      {5, "double", 8},
      {6, "unknown", 0},
      {-1, "unknown", 0},
      {std::numeric_limits<int32_t>::min(), "unknown", 0},
  };
  // Width 0 marks a code outside 0 to 5, and isVariableType must agree with it. Negative codes are
  // included because a check of the upper bound alone would let them through.
  for (const Case& c : cases) {
    EXPECT_EQ(typeName(c.code), c.name) << c.code;
    EXPECT_EQ(elementWidth(c.code), c.width) << c.code;
    EXPECT_EQ(isVariableType(c.code), c.width != 0) << c.code;
  }
}

TEST(Layout, ConnectedIsBitZeroOfByteFourOnly) {
  // Status 3 is connected and 2 is not, so the other bits of the byte have no say. The 0xff in the
  // following byte must not count either.
  struct Case {
    unsigned char status;
    unsigned char following;
    bool connected;
  } cases[] = {{1, 0, true},  {3, 0, true},     {2, 0, false},
               {0, 0, false}, {0, 0xff, false}, {0xff, 0, true}};
  for (const Case& c : cases) {
    auto block = makeBlock({});
    putByte(block, offsetof(TelemetryHeader, status), c.status);
    putByte(block, offsetof(TelemetryHeader, status) + 1, c.following);
    EXPECT_EQ(isConnected(viewOf(block)), c.connected) << int(c.status);
  }
  auto block = makeBlock({});
  // The view stops just short of the status byte, and a status that cannot be read counts as not
  // connected.
  EXPECT_FALSE(isConnected(
      BlockView{block.bytes.data(), offsetof(TelemetryHeader, status)}));
}

TEST(Layout, ValueOffsetUsesTheNewestBufferAndSignedOffsets) {
  auto block = makeBlock({{4, 1, "Speed"}, {2, 1, "Gear"}}, 3);
  // Tick 10 makes buffer 2 the newest, so the expected offset is counted from that buffer's start.
  testing::setTickCount(block, 2, 10);
  BlockView view = viewOf(block);
  int64_t offset = 0;
  ASSERT_TRUE(valueOffset(view, selectLatestBuffer(view),
                          testing::recordOffset(block, 1), offset));
  EXPECT_EQ(offset, testing::elementOffset(block, 2, 1));

  // A negative variable offset counts back from the buffer's start.
  testing::setRecordField(block, 1, offsetof(VariableHeader, dataOffset), -16);
  ASSERT_TRUE(valueOffset(view, 2, testing::recordOffset(block, 1), offset));
  EXPECT_EQ(offset, block.bufferOffsets[2] - 16);

  // The record offset equals the block's size, so no byte of the record can be read.
  EXPECT_FALSE(
      valueOffset(view, 2, static_cast<int64_t>(block.bytes.size()), offset));
  // A descriptor outside the view has no buffer start.
  EXPECT_FALSE(
      valueOffset(view, 1 << 28, testing::recordOffset(block, 1), offset));
}

TEST(Layout, SessionRegionIsTakenWholeOrNotAtAll) {
  // The explicit length of 10 keeps the two zero bytes and what follows; built from the bare
  // literal, the string would end after "a: 1".
  std::string text("a: 1\0\0b: 2", 10);
  auto block = makeBlock({}, 1, text);
  std::string_view region;
  ASSERT_TRUE(sessionInfoRegion(viewOf(block), region));
  EXPECT_EQ(std::string(region), text);  // zero bytes included

  // Each pair must be refused, not trimmed to what fits: ten bytes starting five before the end
  // overrun by five. With both fields at the int32_t maximum the sum is 4294967294, which 32-bit
  // signed arithmetic cannot hold.
  struct Case {
    int32_t length;
    int32_t offset;
  } absent[] = {{0, block.sessionOffset},
                {-1, block.sessionOffset},
                {static_cast<int32_t>(block.bytes.size()), block.sessionOffset},
                {10, -4},
                {10, static_cast<int32_t>(block.bytes.size()) - 5},
                {std::numeric_limits<int32_t>::max(),
                 std::numeric_limits<int32_t>::max()}};
  // Both fields are written on each pass because the block is reused, so no value is left over
  // from the case before.
  for (const Case& c : absent) {
    testing::setHeaderField(block, offsetof(TelemetryHeader, sessionInfoLength),
                            c.length);
    testing::setHeaderField(block, offsetof(TelemetryHeader, sessionInfoOffset),
                            c.offset);
    EXPECT_FALSE(sessionInfoRegion(viewOf(block), region))
        << c.length << " at " << c.offset;
  }
}

}  // namespace
}  // namespace irsdk
