#include "frame_copy.h"

namespace irsdk {

namespace {

bool loadDescriptor(const BlockView& view, int32_t index, size_t field,
                    int32_t& out) {
  return load(view, bufferDescriptorOffset(index) + static_cast<int64_t>(field),
              out);
}

// The tick count of the newest buffer, by the same rule as the choice.
bool newestTick(const BlockView& view, int32_t& tick) {
  return loadDescriptor(view, selectLatestBuffer(view),
                        offsetof(BufferDescriptor, tickCount), tick);
}

}  // namespace

bool chooseFrame(const BlockView& view, const FrameLayout& layout,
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

bool frameStillWhole(const BlockView& view, const FrameChoice& choice) {
  int32_t tick = 0;
  int32_t newest = 0;
  if (!loadDescriptor(view, choice.buffer,
                      offsetof(BufferDescriptor, tickCount), tick) ||
      tick != choice.tick)
    return false;
  if (choice.bufferCount <= 1) return true;
  if (!newestTick(view, newest)) return false;
  // Once the newest is bufferCount - 1 ahead, the writer may be filling
  // this very buffer: it takes the oldest next.
  return static_cast<int64_t>(newest) - choice.tick < choice.bufferCount - 1;
}

}  // namespace irsdk
