// One data buffer, whole and from one tick. Nothing marks a buffer as being
// written: the simulator fills the oldest buffer and raises its tick count
// when done. So the bytes are copied first and the copy is kept only when
// afterwards the buffer's tick count is unchanged and the newest tick count
// has not moved far enough for the writer to have come round to it again.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "block_view.h"
#include "frame_layout.h"
#include "layout.h"

namespace irsdk {

// Tries before a reader gives up on a writer that keeps overtaking it.
constexpr int kFrameAttempts = 5;

// The newest buffer as chosen for one copy.
struct FrameChoice {
  int32_t buffer = 0;
  int32_t tick = 0;
  int32_t bufferCount = 0;  // descriptors scanned, at most kMaxBufferCount
  int64_t start = 0;        // the buffer's first byte, from the view base
  int32_t length = 0;       // bytes of the frame that lie inside the view
};

// A field of buffer descriptor `index`; false when it is out of view.
inline bool loadDescriptor(const BlockView& view, int32_t index, size_t field,
                           int32_t& out) {
  return load(view, bufferDescriptorOffset(index) + static_cast<int64_t>(field),
              out);
}

// Chooses the newest buffer and the frame's length: the layout's
// bufferLength when the buffer lies inside the view with it, else the span
// of the records cut to what lies inside the view. False when the
// descriptors are out of view. Inline, with the check below: a read of a
// few values costs little more than these two.
inline bool chooseFrame(const BlockView& view, const FrameLayout& layout,
                        FrameChoice& choice) {
  int32_t bufferCount = 0;
  loadHeaderField(view, offsetof(TelemetryHeader, bufferCount), bufferCount);
  if (bufferCount < 0) bufferCount = 0;
  if (bufferCount > kMaxBufferCount) bufferCount = kMaxBufferCount;
  choice.bufferCount = bufferCount;
  choice.buffer = selectLatestBuffer(view);
  int32_t dataOffset = 0;
  if (!loadDescriptor(view, choice.buffer,
                      offsetof(BufferDescriptor, tickCount), choice.tick) ||
      !loadDescriptor(view, choice.buffer,
                      offsetof(BufferDescriptor, dataOffset), dataOffset))
    return false;
  choice.start = dataOffset;
  if (layout.bufferLength > 0 &&
      contains(view, choice.start, static_cast<size_t>(layout.bufferLength))) {
    choice.length = layout.bufferLength;
    return true;
  }
  // Without a usable length, the records' span, cut to the view.
  int64_t inside =
      choice.start >= 0 && static_cast<uint64_t>(choice.start) < view.size
          ? static_cast<int64_t>(view.size) - choice.start
          : 0;
  choice.length = static_cast<int32_t>(
      layout.recordsSpan < inside ? layout.recordsSpan : inside);
  return true;
}

// True when a copy made since `choice` holds one tick: the buffer's tick
// count is unchanged and the newest advanced by fewer than bufferCount - 1
// (with one buffer the unchanged count is all there is to check).
inline bool frameStillWhole(const BlockView& view, const FrameChoice& choice) {
  int32_t tick = 0;
  int32_t newest = 0;
  if (!loadDescriptor(view, choice.buffer,
                      offsetof(BufferDescriptor, tickCount), tick) ||
      tick != choice.tick)
    return false;
  if (choice.bufferCount <= 1) return true;
  // The newest by the same rule as the choice.
  if (!loadDescriptor(view, selectLatestBuffer(view),
                      offsetof(BufferDescriptor, tickCount), newest))
    return false;
  // Once the newest is bufferCount - 1 ahead, the writer may be filling
  // this very buffer: it takes the oldest next.
  return static_cast<int64_t>(newest) - choice.tick < choice.bufferCount - 1;
}

enum class FrameCopyOutcome { Copied, TooSmall, Overtaken, NoBuffer };

// One variable's bytes out of a frame, for the readers that copy only the
// variables asked for. Most are scalars of 1, 4 or 8 bytes: a copy of a
// fixed size is a load and a store, where a call of memcpy costs more than
// the bytes it moves.
inline void copyElements(unsigned char* to, const unsigned char* from,
                         size_t bytes) {
  switch (bytes) {
    case 1:
      std::memcpy(to, from, 1);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memcpy(to, from, bytes);
      return;
  }
}

// Copies the newest frame with `copy(liveBytes, length)`, which must copy
// what it needs of those bytes and nothing else, and retries while the
// writer overtakes the copy. A frame longer than `capacity` is not copied:
// TooSmall, with `choice.length` the size needed.
template <class Copy>
FrameCopyOutcome copyNewestFrame(const BlockView& view,
                                 const FrameLayout& layout, size_t capacity,
                                 Copy copy, FrameChoice& choice) {
  for (int attempt = 0; attempt < kFrameAttempts; ++attempt) {
    if (!chooseFrame(view, layout, choice)) return FrameCopyOutcome::NoBuffer;
    if (static_cast<size_t>(choice.length) > capacity)
      return FrameCopyOutcome::TooSmall;
    std::string_view bytes;
    if (choice.length > 0 &&
        !byteRegion(view, choice.start, choice.length, bytes))
      return FrameCopyOutcome::NoBuffer;
    // The fences keep the copy between the two reads of the tick counts.
    std::atomic_thread_fence(std::memory_order_acquire);
    copy(reinterpret_cast<const unsigned char*>(bytes.data()), choice.length);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (frameStillWhole(view, choice)) return FrameCopyOutcome::Copied;
  }
  return FrameCopyOutcome::Overtaken;
}

}  // namespace irsdk
