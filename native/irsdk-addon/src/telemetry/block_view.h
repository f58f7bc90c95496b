// Bounds-aware access to the shared block. Every read of the block goes
// through load(), textField(), copyTextField() or byteRegion(): nothing
// outside the mapped view is ever touched, whatever offsets or counts the
// block's fields hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace irsdk {

// A read-only window onto the mapped block. `size` is the number of bytes
// that the platform reports as mapped; a null base means no view.
struct BlockView {
  const unsigned char* base = nullptr;
  size_t size = 0;
};

// True when the `width` bytes at `offset` lie wholly inside the view.
// Offsets are signed 64-bit sums of sign-extended 32-bit fields, so the
// comparison below cannot overflow.
inline bool contains(const BlockView& view, int64_t offset, size_t width) {
  if (view.base == nullptr || offset < 0 || width > view.size) return false;
  return static_cast<uint64_t>(offset) <= view.size - width;
}

// Copies a little-endian value out of the view. The simulator rewrites the
// block while we read it, so the bytes are copied, never referenced through
// a cast pointer (alignment and aliasing then play no part).
template <class T>
bool load(const BlockView& view, int64_t offset, T& out) {
  if (!contains(view, offset, sizeof(T))) return false;
  std::memcpy(&out, view.base + offset, sizeof(T));
  return true;
}

// The text of a fixed-width field: its bytes up to the first zero byte, or
// all `width` bytes when the field holds none. A field that does not lie
// wholly inside the view has no text.
inline bool textField(const BlockView& view, int64_t offset, size_t width,
                      std::string_view& out) {
  if (!contains(view, offset, width)) return false;
  const char* start = reinterpret_cast<const char*>(view.base + offset);
  const void* zero = std::memchr(start, 0, width);
  size_t length =
      zero ? static_cast<size_t>(static_cast<const char*>(zero) - start)
           : width;
  out = std::string_view(start, length);
  return true;
}

// The text of a fixed-width field as textField gives it, taken from a copy:
// the field's `width` bytes are copied into `copy` (at least `width` bytes)
// first and the zero byte is looked for there. A string is made from the
// copy, never from the view: the runtime reads UTF-8 input twice, and bytes
// the simulator rewrites between the two passes would corrupt its heap.
inline bool copyTextField(const BlockView& view, int64_t offset, size_t width,
                          char* copy, std::string_view& out) {
  if (!contains(view, offset, width)) return false;
  std::memcpy(copy, view.base + offset, width);
  const void* zero = std::memchr(copy, 0, width);
  size_t length =
      zero ? static_cast<size_t>(static_cast<const char*>(zero) - copy) : width;
  out = std::string_view(copy, length);
  return true;
}

// A run of `length` bytes at `offset`, when it lies wholly inside the view.
inline bool byteRegion(const BlockView& view, int64_t offset, int64_t length,
                       std::string_view& out) {
  if (length < 0 || !contains(view, offset, static_cast<size_t>(length)))
    return false;
  out = std::string_view(reinterpret_cast<const char*>(view.base + offset),
                         static_cast<size_t>(length));
  return true;
}

// The difference of byte runs compared 16 bytes at a time, whole words
// and without an early exit, for the checks that run on every call and
// compare copies that are almost always equal. GCC and Clang take a pair of
// words as one 16-byte load and one operation (half the loads of single
// words, which the table check is bound by); other compilers, two words.
class WordDifference {
 public:
  void add(const void* a, const void* b) {
#if defined(__GNUC__)
    Pair x;
    Pair y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    bits_ |= x ^ y;
#else
    uint64_t x[2];
    uint64_t y[2];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    bits_[0] |= x[0] ^ y[0];
    bits_[1] |= x[1] ^ y[1];
#endif
  }
  bool none() const { return (bits_[0] | bits_[1]) == 0; }

 private:
#if defined(__GNUC__)
  typedef uint64_t Pair __attribute__((vector_size(16)));
  Pair bits_ = {0, 0};
#else
  uint64_t bits_[2] = {0, 0};
#endif
};

// Whether the `width` bytes at `a` and `b` are equal, `width` a multiple
// of 16.
inline bool sameWords(const void* a, const void* b, size_t width) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  WordDifference difference;
  for (size_t at = 0; at < width; at += 16)
    difference.add(left + at, right + at);
  return difference.none();
}

}  // namespace irsdk
