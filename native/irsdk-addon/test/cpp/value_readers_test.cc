// Reading values by name through the attachment, the index and the newest
// buffer, over in-memory blocks handed out by the fake platform.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "block_builder.h"
#include "fake_platform.h"
#include "telemetry/telemetry_mapping.h"
#include "telemetry/value_readers.h"

namespace irsdk {
namespace {

using testing::elementOffset;
using testing::fakePlatform;
using testing::putByte;
using testing::putDouble;
using testing::putFloat;
using testing::putInt32;
using testing::recordOffset;

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    releaseMapping();
    fakePlatform = {};
  }
  void TearDown() override { releaseMapping(); }

  void publish(testing::TestBlock& block) {
    releaseMapping();
    fakePlatform.block = testing::viewOf(block);
  }

  // The elements an array read would produce, as text: n for null, t/f for
  // booleans, numbers as %g; "absent" when the variable has no array.
  std::string walk(const char* name) {
    ArrayPlan plan;
    if (!planArray(name, plan)) return "absent";
    const BlockView& view = telemetryMapping.view;
    std::string out = std::to_string(arrayLength(view, plan)) + ":";
    walkArrayElements(view, plan, [&](int32_t, const ArrayElement& element) {
      char text[32];
      switch (element.kind) {
        case ArrayElement::Kind::Null:
          out += " n";
          break;
        case ArrayElement::Kind::Boolean:
          out += element.number ? " t" : " f";
          break;
        case ArrayElement::Kind::Number:
          std::snprintf(text, sizeof text, " %.17g", element.number);
          out += text;
          break;
      }
    });
    return out;
  }
};

TEST_F(ReaderTest, ScalarsConvertByType) {
  auto block = testing::makeBlock({{0, 1, "Char"},
                                   {1, 1, "BoolTwo"},
                                   {1, 1, "BoolZero"},
                                   {2, 1, "Int"},
                                   {3, 1, "Bits"},
                                   {4, 1, "Float"},
                                   {5, 1, "Double"}});
  putByte(block, elementOffset(block, 0, 0), 0xFB);
  putByte(block, elementOffset(block, 0, 1), 2);
  putByte(block, elementOffset(block, 0, 2), 0);
  putInt32(block, elementOffset(block, 0, 3), -123456);
  putInt32(block, elementOffset(block, 0, 4),
           std::numeric_limits<int32_t>::min());
  putFloat(block, elementOffset(block, 0, 5), 0.1f);
  putDouble(block, elementOffset(block, 0, 6), -2.5e300);
  publish(block);

  struct Case {
    const char* name;
    double expected;
  } cases[] = {
      {"Char", -5.0},          {"BoolTwo", 1.0},
      {"BoolZero", 0.0},       {"Int", -123456.0},
      {"Bits", -2147483648.0}, {"Float", 0.100000001490116119384765625},
      {"Double", -2.5e300}};
  for (const Case& c : cases) {
    double value = 99;
    ASSERT_TRUE(readScalar(c.name, value)) << c.name;
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST_F(ReaderTest, NaNAndInfinitiesPassThrough) {
  auto block = testing::makeBlock({{4, 1, "FloatNaN"}, {5, 1, "DoubleInf"}});
  putFloat(block, elementOffset(block, 0, 0), std::nanf(""));
  putDouble(block, elementOffset(block, 0, 1),
            -std::numeric_limits<double>::infinity());
  publish(block);
  double value = 0;
  ASSERT_TRUE(readScalar("FloatNaN", value));
  EXPECT_TRUE(std::isnan(value));
  ASSERT_TRUE(readScalar("DoubleInf", value));
  EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
}

TEST_F(ReaderTest, NotFoundLeavesTheValueAlone) {
  auto block =
      testing::makeBlock({{6, 1, "Six"}, {-1, 1, "MinusOne"}, {4, 1, "Speed"}});
  publish(block);
  for (const char* name : {"Six", "MinusOne", "Missing", "speed"}) {
    double value = 42;
    EXPECT_FALSE(readScalar(name, value)) << name;
    EXPECT_EQ(value, 42) << name;
  }
  fakePlatform.mappingExists = false;
  releaseMapping();
  double value = 42;
  EXPECT_FALSE(readScalar("Speed", value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(walk("Speed"), "absent");
}

TEST_F(ReaderTest, EachReadTakesTheNewestBufferAfresh) {
  auto block = testing::makeBlock({{4, 1, "Speed"}}, 3);
  for (int buffer = 0; buffer < 3; ++buffer)
    putFloat(block, elementOffset(block, buffer, 0), 10.0f * (buffer + 1));
  publish(block);
  double value = 0;
  ASSERT_TRUE(readScalar("Speed", value));
  EXPECT_EQ(value, 30);
  testing::setTickCount(block, 0, 100);
  ASSERT_TRUE(readScalar("Speed", value));
  EXPECT_EQ(value, 10);
}

TEST_F(ReaderTest, ScalarOfAnArrayIsElementZero) {
  auto block = testing::makeBlock({{2, 64, "CarIdxLap"}});
  for (int i = 0; i < 64; ++i)
    putInt32(block, elementOffset(block, 0, 0, i), 100 + i);
  publish(block);
  double value = 0;
  ASSERT_TRUE(readScalar("CarIdxLap", value));
  EXPECT_EQ(value, 100);
}

TEST_F(ReaderTest, DuplicateNamesReadTheLowerOrdinal) {
  auto block = testing::makeBlock({{2, 2, "Twice"}, {2, 2, "Twice"}});
  putInt32(block, elementOffset(block, 0, 0), 1);
  putInt32(block, elementOffset(block, 0, 1), 2);
  publish(block);
  double value = 0;
  ASSERT_TRUE(readScalar("Twice", value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(walk("Twice"), "2: 1 0");
}

TEST_F(ReaderTest, ArraysWalkElementsAtTheTypeWidth) {
  auto block = testing::makeBlock({{5, 4, "Doubles"},
                                   {2, 4, "Ints"},
                                   {1, 3, "Bools"},
                                   {0, 4, "Chars"},
                                   {6, 4, "Six"},
                                   {-1, 2, "MinusOne"},
                                   {3, 2, "Bits"},
                                   {4, 2, "Floats"}});
  for (int i = 0; i < 4; ++i) {
    putDouble(block, elementOffset(block, 0, 0, i), 0.5 + i);
    putInt32(block, elementOffset(block, 0, 1, i), -i);
  }
  for (int i = 0; i < 3; ++i) putByte(block, elementOffset(block, 0, 2, i), i);
  putInt32(block, elementOffset(block, 0, 6, 1),
           std::numeric_limits<int32_t>::min());
  putFloat(block, elementOffset(block, 0, 7, 0), 0.1f);
  publish(block);
  EXPECT_EQ(walk("Doubles"), "4: 0.5 1.5 2.5 3.5");
  EXPECT_EQ(walk("Ints"), "4: 0 -1 -2 -3");
  EXPECT_EQ(walk("Bools"), "3: f t t");
  EXPECT_EQ(walk("Chars"), "4: n n n n");
  EXPECT_EQ(walk("Six"), "4: n n n n");
  EXPECT_EQ(walk("MinusOne"), "2: n n");
  EXPECT_EQ(walk("Bits"), "2: 0 -2147483648");
  EXPECT_EQ(walk("Floats"), "2: 0.10000000149011612 0");
}

TEST_F(ReaderTest, ArraysNeedMoreThanOneElement) {
  auto block = testing::makeBlock(
      {{2, 1, "One"}, {2, 0, "Zero"}, {2, -3, "Negative"}, {2, 2, "Two"}});
  publish(block);
  EXPECT_EQ(walk("One"), "absent");
  EXPECT_EQ(walk("Zero"), "absent");
  EXPECT_EQ(walk("Negative"), "absent");
  EXPECT_EQ(walk("Two"), "2: 0 0");
  EXPECT_EQ(walk("Missing"), "absent");
}

TEST_F(ReaderTest, ArrayElementsStayInsideTheView) {
  auto block = testing::makeBlock(
      {{5, 4, "Near"}, {2, kMaxElementCount, "Huge"}}, 1, "", 48);
  publish(block);
  const int64_t end = static_cast<int64_t>(block.bytes.size());
  // "Near" starts 16 bytes before the end: two of its four doubles fit.
  testing::setRecordField(
      block, 0, offsetof(VariableHeader, dataOffset),
      static_cast<int32_t>(end - 16 - block.bufferOffsets[0]));
  EXPECT_EQ(walk("Near"), "2: 0 0");
  // The largest count allowed yields only the elements that lie in the view.
  testing::setRecordField(block, 1, offsetof(VariableHeader, dataOffset), 0);
  EXPECT_EQ(walk("Huge"), "12: 0 0 0 0 0 0 0 0 0 0 0 0");
  // Values outside the view altogether: no scalar, an empty array.
  testing::setRecordField(block, 1, offsetof(VariableHeader, dataOffset),
                          -100000);
  double value = 7;
  EXPECT_FALSE(readScalar("Huge", value));
  EXPECT_EQ(walk("Huge"), "0:");
}

TEST_F(ReaderTest, ArraysAboveTheElementLimitAreAbsent) {
  // A buffer wide enough for every element, so only the limit decides.
  auto block = testing::makeBlock(
      {{1, kMaxElementCount, "AtLimit"}, {1, 2, "Above"}, {1, 2, "Max"}}, 1, "",
      kMaxElementCount + 16);
  testing::setRecordField(block, 1, offsetof(VariableHeader, count),
                          kMaxElementCount + 1);
  testing::setRecordField(block, 2, offsetof(VariableHeader, count),
                          std::numeric_limits<int32_t>::max());
  publish(block);
  ArrayPlan plan;
  ASSERT_TRUE(planArray("AtLimit", plan));
  EXPECT_EQ(arrayLength(telemetryMapping.view, plan), kMaxElementCount);
  EXPECT_EQ(walk("Above"), "absent");
  EXPECT_EQ(walk("Max"), "absent");
  // Its scalar is still element 0: the count plays no part there.
  double value = 5;
  EXPECT_TRUE(readScalar("Max", value));
  EXPECT_EQ(value, 0);
}

TEST_F(ReaderTest, ACountRaisedPastTheLimitDuringTheWalkStopsAtIt) {
  auto block =
      testing::makeBlock({{1, 2, "Growing"}}, 1, "", kMaxElementCount + 16);
  publish(block);
  ArrayPlan plan;
  ASSERT_TRUE(planArray("Growing", plan));
  testing::setRecordField(block, 0, offsetof(VariableHeader, count),
                          std::numeric_limits<int32_t>::max());
  int32_t stored = 0;
  walkArrayElements(telemetryMapping.view, plan,
                    [&](int32_t, const ArrayElement&) { ++stored; });
  EXPECT_EQ(stored, kMaxElementCount);
}

TEST_F(ReaderTest, ArrayWalkRereadsTypeAndCount) {
  auto block = testing::makeBlock({{2, 4, "Live"}});
  for (int i = 0; i < 4; ++i)
    putInt32(block, elementOffset(block, 0, 0, i), i + 1);
  publish(block);
  ArrayPlan plan;
  ASSERT_TRUE(planArray("Live", plan));
  const BlockView& view = telemetryMapping.view;
  // The count shrinks after the plan: the walk ends early. The type changes:
  // the next element is converted by the new type at its own width.
  testing::setRecordField(block, 0, offsetof(VariableHeader, count), 2);
  EXPECT_EQ(liveElementCount(view, plan), 2);
  testing::setRecordField(block, 0, offsetof(VariableHeader, type), 0);
  ArrayElement element;
  ASSERT_TRUE(readArrayElement(view, plan, 1, element));
  EXPECT_EQ(element.kind, ArrayElement::Kind::Null);
  EXPECT_EQ(plan.length, 4);
}

#if defined(__linux__)
// readScalar's order: the newest buffer, the table's start, the type, then
// the buffer's and the variable's offsets. The variable's record sits on a
// page that is unreadable until the type is read; the fault handler then
// plays a writer that makes buffer 2 the newest and points descriptor 1 at
// buffer 3's data. A read that chose its buffer before the record (1) and
// takes the buffer's offset after the type (now buffer 3's) gives buffer
// 3's value; one that chose after the type would give buffer 2's.
namespace order {
unsigned char* pages = nullptr;
size_t pageSize = 0;
testing::TestBlock* block = nullptr;
void onFault(int) {
  mprotect(pages + pageSize, pageSize, PROT_READ | PROT_WRITE);
  auto put = [](int64_t offset, int32_t value) {
    std::memcpy(pages + offset, &value, sizeof value);
  };
  put(bufferDescriptorOffset(2) + offsetof(BufferDescriptor, tickCount), 100);
  put(bufferDescriptorOffset(1) + offsetof(BufferDescriptor, dataOffset),
      block->bufferOffsets[3]);
}
}  // namespace order

TEST_F(ReaderTest,
       ScalarChoosesTheBufferBeforeTheRecordAndOffsetsAfterTheType) {
  using namespace order;
  pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Four buffers after the first page; the one record right after them, on
  // the second page with nothing else there.
  auto layout = testing::makeBlock({{2, 1, "Gear"}}, 4, "", 16);
  void* mapped = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  pages = static_cast<unsigned char*>(mapped);
  std::memcpy(pages, layout.bytes.data(), layout.bytes.size());
  block = &layout;
  auto put = [](int64_t offset, int32_t value) {
    std::memcpy(pages + offset, &value, sizeof value);
  };
  int64_t record = static_cast<int64_t>(pageSize);
  std::memcpy(pages + record,
              layout.bytes.data() + testing::recordOffset(layout, 0),
              sizeof(VariableHeader));
  put(offsetof(TelemetryHeader, variableTableOffset),
      static_cast<int32_t>(record));
  for (int buffer = 0; buffer < 4; ++buffer) {
    testing::setTickCount(layout, buffer, buffer == 1 ? 10 : 1);
    put(bufferDescriptorOffset(buffer) + offsetof(BufferDescriptor, tickCount),
        buffer == 1 ? 10 : 1);
    put(layout.bufferOffsets[buffer], 100 + buffer);  // Gear in each buffer
  }
  fakePlatform.block = BlockView{pages, 2 * pageSize};
  releaseMapping();

  double value = 0;
  ASSERT_TRUE(readScalar("Gear", value));  // builds the index: names read
  EXPECT_EQ(value, 101);
  ASSERT_EQ(mprotect(pages + pageSize, pageSize, PROT_NONE), 0);
  struct sigaction action = {}, previous = {};
  action.sa_handler = onFault;
  sigaction(SIGSEGV, &action, &previous);
  bool found = readScalar("Gear", value);
  sigaction(SIGSEGV, &previous, nullptr);
  releaseMapping();
  munmap(mapped, 2 * pageSize);
  ASSERT_TRUE(found);
  EXPECT_EQ(value, 103);
}
#endif

}  // namespace
}  // namespace irsdk
