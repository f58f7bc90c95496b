// A writer thread that tags each frame it writes with its tick, for the
// tests that a copy taken while it writes never mixes two ticks.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "block_builder.h"
#include "telemetry/layout.h"

namespace irsdk::testing {

// Until stopped, fills the oldest of the block's four buffers with its tick
// in each of the first `words` 32-bit words, then raises that buffer's tick
// count, as fast as it can. Stopped and joined by stop() or at the end of
// its scope.
class TaggingWriter {
 public:
  TaggingWriter(TestBlock& block, int32_t words)
      : thread_([this, &block, words] { run(block, words); }) {}
  ~TaggingWriter() { stop(); }
  TaggingWriter(const TaggingWriter&) = delete;
  TaggingWriter& operator=(const TaggingWriter&) = delete;

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run(TestBlock& block, int32_t words) {
    unsigned char* bytes = block.bytes.data();
    for (int32_t tick = 1; !stop_.load(std::memory_order_relaxed); ++tick) {
      int buffer = tick % 4;
      unsigned char* data = bytes + block.bufferOffsets[buffer];
      for (int32_t w = 0; w < words; ++w) std::memcpy(data + 4 * w, &tick, 4);
      std::atomic_thread_fence(std::memory_order_release);
      std::memcpy(bytes + bufferDescriptorOffset(buffer), &tick, 4);
    }
  }

  std::atomic<bool> stop_{false};  // before the thread, which reads it
  std::thread thread_;
};

}  // namespace irsdk::testing
