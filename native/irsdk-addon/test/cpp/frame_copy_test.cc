// The table as the whole-frame readers keep it, and the choice, copy and
// check of one data buffer, over in-memory blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

#include "block_builder.h"
#include "tagging_writer.h"
#include "telemetry/frame_copy.h"
#include "telemetry/frame_layout.h"

namespace irsdk {
namespace {

using testing::makeBlock;
using testing::putInt32;
using testing::putText;
using testing::recordOffset;
using testing::setTickCount;
using testing::TaggingWriter;
using testing::TestBlock;
using testing::TestVariable;
using testing::viewOf;
using Kind = FrameVariable::Kind;

constexpr int64_t kBufferLengthField = offsetof(TelemetryHeader, bufferLength);

// The INT32_MAX budget lets this one call go through all the records, not just a slice.
FrameLayout parsed(const TestBlock& block) {
  FrameLayout layout;
  refreshLayout(layout, viewOf(block), INT32_MAX);
  return layout;
}

std::vector<TestVariable> numberedFloats(int count) {
  std::vector<TestVariable> variables;
  for (int i = 0; i < count; ++i)
    variables.push_back({4, 1, "Channel" + std::to_string(i)});
  return variables;
}

TEST(FrameLayout, ParsesEachRecordWithWhatItGives) {
  TestBlock block = makeBlock({
      {4, 1, "Speed"},   // 4 bytes at 0
      {5, 4, "Temps"},   // 32 bytes at 4
      {9, 3, "Future"},  // unknown type: nulls, no bytes
      {2, 0, "Empty"},   // count 0: left out
      {1, kMaxElementCount + 1, "Huge", "", "", 0},
      {2, 1, "Before"},  // given a negative offset below
      {2, 1, "Speed"},   // a second Speed: unreachable
  });
  // makeBlock takes a negative offset as a request to pack, so the -4 has to be written into the
  // finished record.
  putInt32(block, recordOffset(block, 5) + offsetof(VariableHeader, dataOffset),
           -4);
  FrameLayout layout = parsed(block);
  ASSERT_EQ(layout.variables.size(), 7u);
  const Kind kinds[] = {Kind::Values,  Kind::Values,  Kind::Nulls,
                        Kind::LeftOut, Kind::LeftOut, Kind::LeftOut,
                        Kind::Values};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(layout.variables[i].kind, kinds[i]) << i;
  // Temps starts at 4 and holds 4 doubles: 4 + 4 * 8 = 36.
  EXPECT_EQ(layout.variables[1].end, 36);
  EXPECT_STREQ(layout.variables[1].name, "Temps");
  EXPECT_TRUE(layout.variables[0].firstOfName);
  EXPECT_FALSE(layout.variables[6].firstOfName);
  // Starts at a value no record has, so a lookup that leaves it untouched fails the check below.
  size_t ordinal = 99;
  ASSERT_TRUE(findFrameVariable(layout, "Speed", ordinal));
  EXPECT_EQ(ordinal, 0u);
  EXPECT_FALSE(findFrameVariable(layout, "speed", ordinal));
  EXPECT_EQ(layout.frameLength, 1024);  // the header's bufferLength
  EXPECT_EQ(layout.tickRate, 60);
}

TEST(FrameLayout, FrameLengthFallsBackToTheSpanOfTheRecords) {
  // The records end at 36 bytes (Temps) and, past it, at 40 (Gear).
  struct Case {
    int32_t bufferLength;
    int32_t frameLength;
  } cases[] = {{100, 100},
               {kMaxBufferLength, kMaxBufferLength},
               {0, 40},
               {-1, 40},
               {std::numeric_limits<int32_t>::max(), 40},
               {kMaxBufferLength + 1, 40}};
  // The cases bracket the accepted lengths: kMaxBufferLength is the last one taken as it is, while
  // 0, negatives and anything larger fall back to the records' span.
  for (const Case& c : cases) {
    TestBlock block =
        makeBlock({{4, 1, "Speed"}, {5, 4, "Temps"}, {2, 1, "Gear"}});
    putInt32(block, kBufferLengthField, c.bufferLength);
    EXPECT_EQ(parsed(block).frameLength, c.frameLength) << c.bufferLength;
  }
}

TEST(FrameLayout, SpanIsBoundedByTheBufferLimit) {
  // The first double ends exactly at kMaxBufferLength and the others lie beyond it, so an
  // unbounded span would exceed the limit.
  TestBlock block =
      makeBlock({{5, kMaxElementCount, "Far", "", "", kMaxBufferLength - 8}});
  putInt32(block, kBufferLengthField, 0);
  EXPECT_EQ(parsed(block).frameLength, kMaxBufferLength);
}

TEST(FrameLayout, IdStaysWhileTheTableStays) {
  TestBlock block = makeBlock(numberedFloats(10), 4);
  FrameLayout layout = parsed(block);
  double id = layout.layoutId;
  EXPECT_GT(id, 0);
  // Even at one record per call, 100 calls go round the ten records ten times, so a false
  // difference in any of them would show.
  for (int i = 0; i < 100; ++i) {
    setTickCount(block, i % 4, 100 + i);  // values and ticks move on
    putInt32(block, block.bufferOffsets[i % 4], i);
    refreshLayout(layout, viewOf(block), kRecordsVerifiedPerCall);
    EXPECT_EQ(layout.layoutId, id);
  }
}

TEST(FrameLayout, HeaderChangesAreSeenAtTheNextCall) {
  struct Case {
    const char* what;
    int64_t field;
    int32_t value;
  } cases[] = {
      {"variable count", offsetof(TelemetryHeader, variableCount), 9},
      {"table offset", offsetof(TelemetryHeader, variableTableOffset), 144},
      {"buffer length", kBufferLengthField, 512},
      {"tick rate", offsetof(TelemetryHeader, tickRate), 360},
  };
  for (const Case& c : cases) {
    TestBlock block = makeBlock(numberedFloats(10));
    FrameLayout layout = parsed(block);
    double id = layout.layoutId;
    putInt32(block, c.field, c.value);
    // With a budget of 0 only the comparison of the header can notice the change. The tick rate
    // counts too, although it moves no variable.
    refreshLayout(layout, viewOf(block), 0);  // no record compared
    EXPECT_NE(layout.layoutId, id) << c.what;
  }
}

// A change of one record leaves the header as it was; it is seen once the
// slice that each call compares has come round to it.
TEST(FrameLayout, RecordChangesAreSeenWithinOneRoundOfSlices) {
  constexpr int kRecords = 100;
  // Calls needed to compare all records once, rounded up: slices of 32, for example, would need
  // (100 + 31) / 32 = 4.
  constexpr int kRound =
      (kRecords + kRecordsVerifiedPerCall - 1) / kRecordsVerifiedPerCall;
  struct Case {
    const char* what;
    int64_t field;
    // The name case writes the bytes 58 58 00 00 over "Chan", so the name becomes "XX" and ends at
    // the zero byte. Offset 512 lies past the last channel's 396, so it is a real change for each
    // record tried.
    int32_t value;
  } cases[] = {
      {"type", offsetof(VariableHeader, type), 2},
      {"data offset", offsetof(VariableHeader, dataOffset), 512},
      {"count", offsetof(VariableHeader, count), 2},
      {"name", offsetof(VariableHeader, name), 0x5858},  // "XX"
  };
  for (const Case& c : cases) {
    // Takes the first and last record and some around multiples of 32, where a slice might begin
    // or end. `changed % 7` makes 0, 3, 4, 0 and 1 calls beforehand, so the round starts from
    // different cursors.
    for (int changed : {0, 31, 32, 63, 99}) {
      TestBlock block = makeBlock(numberedFloats(kRecords));
      FrameLayout layout = parsed(block);
      double id = layout.layoutId;
      // Some calls first, so the cursor stands anywhere.
      for (int i = 0; i < changed % 7; ++i)
        refreshLayout(layout, viewOf(block), kRecordsVerifiedPerCall);
      putInt32(block, recordOffset(block, changed) + c.field, c.value);
      int calls = 0;
      // The cap of ten rounds lets a change that is missed fail the checks below instead of
      // looping for ever.
      while (layout.layoutId == id && calls < 10 * kRound) {
        refreshLayout(layout, viewOf(block), kRecordsVerifiedPerCall);
        ++calls;
      }
      EXPECT_NE(layout.layoutId, id) << c.what << " of record " << changed;
      EXPECT_LE(calls, kRound) << c.what << " of record " << changed;
    }
  }
}

// A difference in the raw bytes may cause a new parse, but the id follows what the parse yields.
// The second text needs its explicit length of 13 (8 + 1 + 4), since a string built from the
// literal alone would stop at the zero byte.
TEST(FrameLayout, ReparsingAnEqualTableKeepsTheId) {
  TestBlock block = makeBlock(numberedFloats(3));
  FrameLayout layout = parsed(block);
  double id = layout.layoutId;
  // Bytes 12 to 15 of a record are compared but play no part in the layout.
  putInt32(block, recordOffset(block, 1) + 12, 7);
  refreshLayout(layout, viewOf(block), INT32_MAX);
  EXPECT_EQ(layout.layoutId, id);
  // A name's bytes after its zero byte neither.
  putText(block, recordOffset(block, 2) + offsetof(VariableHeader, name),
          std::string("Channel2\0junk", 13), kNameWidth);
  refreshLayout(layout, viewOf(block), INT32_MAX);
  EXPECT_EQ(layout.layoutId, id);
}

TEST(FrameLayout, RecordsEndWhereTheViewEnds) {
  TestBlock block = makeBlock(numberedFloats(4));
  putInt32(block, offsetof(TelemetryHeader, variableCount),
           std::numeric_limits<int32_t>::max());
  FrameLayout layout = parsed(block);
  // The records that fit before the view's end, garbage included.
  size_t fitting =
      (block.bytes.size() - static_cast<size_t>(block.tableOffset)) /
      sizeof(VariableHeader);
  // The division rounds down: a record only partly inside the view is not parsed.
  EXPECT_EQ(layout.variables.size(), fitting);
}

// Unlike a reparse, clearing forgets the old table, so even an equal one gets a new, larger id. A
// reader that remembers an id from before the clearing cannot take the two for the same layout.
TEST(FrameLayout, IdsNeverRepeatAfterClearing) {
  TestBlock block = makeBlock(numberedFloats(3));
  FrameLayout layout = parsed(block);
  double first = layout.layoutId;
  clearLayout(layout);
  refreshLayout(layout, viewOf(block), INT32_MAX);
  EXPECT_GT(layout.layoutId, first);
}

TEST(FrameChoice, NewestBufferWithItsLengthOrWhatFits) {
  TestBlock block = makeBlock({{4, 1, "Speed"}}, 4, "", 64);
  // Buffers 1 and 2 tie at 9; the first of them is expected to win.
  const int32_t ticks[] = {5, 9, 9, 2};
  for (int i = 0; i < 4; ++i) setTickCount(block, i, ticks[i]);
  FrameLayout layout = parsed(block);
  FrameChoice choice;
  ASSERT_TRUE(chooseFrame(viewOf(block), layout, choice));
  EXPECT_EQ(choice.buffer, 1);
  EXPECT_EQ(choice.tick, 9);
  EXPECT_EQ(choice.start, block.bufferOffsets[1]);
  EXPECT_EQ(choice.length, 64);

  // A buffer that does not fit with its bufferLength: the span of the
  // records (Speed's 4 bytes), cut to the view.
  const int64_t size = static_cast<int64_t>(block.bytes.size());
  // At size - 64 the full 64 bytes just fit. One byte later they do not, so the length drops to
  // the span of 4, and at size - 2 that is cut to 2. Offsets at or past the end, or negative,
  // leave 0.
  struct Case {
    int64_t dataOffset;
    int32_t length;
  } cases[] = {{size - 64, 64},
               {size - 63, 4},
               {size - 2, 2},
               {size, 0},
               {size + 100, 0},
               {-1, 0},
               {std::numeric_limits<int32_t>::min(), 0}};
  for (const Case& c : cases) {
    // The + 4 steps over the descriptor's tick count to its data offset. The layout need not be
    // refreshed, as descriptors are no part of it.
    putInt32(block, bufferDescriptorOffset(1) + 4,
             static_cast<int32_t>(c.dataOffset));
    // A bad data offset still gives a choice, with length 0; callers have to look at the length as
    // well as the result.
    ASSERT_TRUE(chooseFrame(viewOf(block), layout, choice));
    EXPECT_EQ(choice.length, c.length) << c.dataOffset;
  }
}

TEST(FrameChoice, DescriptorsOutOfViewGiveNoFrame) {
  TestBlock block = makeBlock({{4, 1, "Speed"}});
  FrameLayout layout = parsed(block);
  FrameChoice choice;
  // Only the view is shortened; the layout comes from the full block, so the refusal is due to the
  // descriptor.
  BlockView shortView{block.bytes.data(), 55};  // descriptor 0 ends at 56
  EXPECT_FALSE(chooseFrame(shortView, layout, choice));
}

// The chosen tick is 10. With n buffers filled in turn, buffer 0 is next once the newest tick is
// 10 + n - 1, so the copy holds only while the newest is below that: for n = 4, 12 passes and 13
// does not; for n = 2, 11 already fails. With one buffer or a count of 0 just the buffer's own
// tick decides. Any change of that tick, even backwards to 9, refuses the copy.
TEST(FrameStillWhole, TheWriterMayNotHaveComeRoundToTheBuffer) {
  struct Case {
    int32_t bufferCount;
    int32_t ownTickAfter;     // the chosen buffer's tick after the copy
    int32_t newestTickAfter;  // written to another buffer (0: none)
    bool whole;
  } cases[] = {
      {4, 10, 0, true},   {4, 10, 11, true}, {4, 10, 12, true},
      {4, 10, 13, false},  // the writer may be filling buffer 0 now
      {4, 14, 0, false},  {4, 9, 0, false},  {2, 10, 11, false},
      {1, 10, 0, true},   {1, 11, 0, false}, {0, 10, 0, true},
      {64, 10, 72, true},
  };
  for (const Case& c : cases) {
    TestBlock block =
        makeBlock({{4, 1, "Speed"}}, c.bufferCount > 1 ? c.bufferCount : 1);
    // Writes the count as the case gives it, since the block itself was built with at least one
    // buffer.
    putInt32(block, offsetof(TelemetryHeader, bufferCount), c.bufferCount);
    // Ticks of 1 elsewhere make buffer 0 with its 10 the newest, so it is the one chosen.
    for (int i = 0; i < (c.bufferCount > 1 ? c.bufferCount : 1); ++i)
      setTickCount(block, i, i == 0 ? 10 : 1);
    FrameLayout layout = parsed(block);
    FrameChoice choice;
    ASSERT_TRUE(chooseFrame(viewOf(block), layout, choice));
    ASSERT_EQ(choice.buffer, 0);
    setTickCount(block, 0, c.ownTickAfter);
    if (c.newestTickAfter != 0) setTickCount(block, 1, c.newestTickAfter);
    EXPECT_EQ(frameStillWhole(viewOf(block), choice), c.whole)
        << c.bufferCount << " " << c.ownTickAfter << " " << c.newestTickAfter;
  }
}

TEST(CopyNewestFrame, GivesUpOnAWriterThatOvertakesEveryCopy) {
  TestBlock block = makeBlock({{4, 1, "Speed"}}, 1);
  FrameLayout layout = parsed(block);
  int copies = 0;
  FrameChoice choice;
  // The 4096 bytes offered exceed the 1024 of the frame, so the outcome cannot be TooSmall.
  auto outcome = copyNewestFrame(
      viewOf(block), layout, 4096,
      [&](const unsigned char*, int32_t) {
        // Runs between the choice and the check, so the buffer's tick has moved (101, 102, ...)
        // whenever the copy is checked.
        setTickCount(block, 0, 100 + ++copies);
      },
      choice);
  EXPECT_EQ(outcome, FrameCopyOutcome::Overtaken);
  EXPECT_EQ(copies, kFrameAttempts);
}

// The first copy takes tick 4 from buffer 3. Ticks 5, 6 and 7 then go to buffers 0, 1 and 2, which
// leaves buffer 3 untouched but next in turn (7 - 4 = 3 = n - 1), so the copy is refused. The
// second attempt finds tick 7 in buffer 2.
TEST(CopyNewestFrame, ChoosesAgainAfterBeingOvertaken) {
  TestBlock block = makeBlock({{2, 1, "Tick"}}, 4);
  for (int i = 0; i < 4; ++i) {
    setTickCount(block, i, i + 1);
    putInt32(block, block.bufferOffsets[i], i + 1);
  }
  FrameLayout layout = parsed(block);
  std::vector<unsigned char> target(4096);
  int copies = 0;
  FrameChoice choice;
  auto outcome = copyNewestFrame(
      viewOf(block), layout, target.size(),
      [&](const unsigned char* live, int32_t length) {
        std::memcpy(target.data(), live, length);
        // The writer moves during the first copy only, so the second one can stand.
        if (++copies > 1) return;
        for (int tick = 5; tick <= 7; ++tick) {  // three ticks during the copy
          putInt32(block, block.bufferOffsets[(tick - 1) % 4], tick);
          setTickCount(block, (tick - 1) % 4, tick);
        }
      },
      choice);
  ASSERT_EQ(outcome, FrameCopyOutcome::Copied);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(choice.tick, 7);
  int32_t copied = 0;
  std::memcpy(&copied, target.data(), 4);
  EXPECT_EQ(copied, 7);
}

TEST(CopyNewestFrame, TooSmallATargetIsToldTheLength) {
  TestBlock block = makeBlock({{4, 1, "Speed"}}, 1, "", 256);
  FrameLayout layout = parsed(block);
  FrameChoice choice;
  bool copied = false;
  // One byte too few: the choice still reports the 256 needed, so a caller can size its target,
  // and the copy function is not called.
  auto outcome = copyNewestFrame(
      viewOf(block), layout, 255,
      [&](const unsigned char*, int32_t) { copied = true; }, choice);
  EXPECT_EQ(outcome, FrameCopyOutcome::TooSmall);
  EXPECT_EQ(choice.length, 256);
  EXPECT_FALSE(copied);
}

// A writer thread fills the oldest of four buffers with its tick in every
// word, then raises the buffer's tick count, as fast as it can. No copy that
// is accepted may hold a word of another tick.
TEST(CopyNewestFrame, NeverMixesTwoTicksUnderALiveWriter) {
  constexpr int32_t kWords = 1024;
  TestBlock block = makeBlock({{2, kWords, "Tagged"}}, 4, "", kWords * 4);
  // makeBlock gives ticks 1 to 4 over zeroed data, which would look like a mix. With tick 0 the
  // zero words match, so a copy taken before the writer's first tick counts as whole.
  for (int i = 0; i < 4; ++i) setTickCount(block, i, 0);
  FrameLayout layout = parsed(block);
  const BlockView view = viewOf(block);
  TaggingWriter writer(block, kWords);
  std::vector<unsigned char> target(kWords * 4);
  int accepted = 0;
  int mixed = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end) {
    FrameChoice choice;
    // The volatile accesses keep the compiler from turning the byte loop into one fast block copy,
    // which the writer would overtake less often.
    auto outcome = copyNewestFrame(
        view, layout, target.size(),
        [&](const unsigned char* live, int32_t length) {
          // Byte by byte, slower than the writer, so that it often
          // overtakes the copy.
          for (int32_t i = 0; i < length; ++i)
            reinterpret_cast<volatile unsigned char*>(target.data())[i] =
                reinterpret_cast<const volatile unsigned char*>(live)[i];
        },
        choice);
    // Refused copies may well be mixed; the promise is only about accepted ones.
    if (outcome != FrameCopyOutcome::Copied) continue;
    ++accepted;
    for (int32_t w = 0; w < kWords; ++w) {
      int32_t word = 0;
      std::memcpy(&word, target.data() + 4 * w, 4);
      // Each word should hold the tick of the chosen buffer. One mismatch is enough, so a copy
      // counts at most once.
      if (word != choice.tick) {
        ++mixed;
        break;
      }
    }
  }
  writer.stop();
  // Without an accepted copy the check for mixed ones would pass while proving nothing.
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(mixed, 0) << "of " << accepted << " accepted copies";
}

}  // namespace
}  // namespace irsdk
