// A small open-addressing map from a variable's name bytes to its ordinal:
// power-of-two slots, linear probing. Keys are copies, so later changes of
// the block do not move them. Slots are placed by SipHash-1-3 under a key
// drawn at random once per process: names are chosen by whoever writes the
// block, and with a hash known in advance a table of names made to share
// one slot turns every lookup into a walk of the whole table.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace irsdk {

struct HashKey {
  uint64_t k0 = 0;
  uint64_t k1 = 0;
};

// Drawn once, at first use. random_device is the system's generator on every
// platform we build for; the clock and an address (randomised by the
// loader) are mixed in so that a weak generator alone does not fix the key.
inline HashKey processHashKey() {
  static const HashKey key = [] {
    std::random_device device;
    uint64_t words[4];
    for (uint64_t& word : words)
      word = (static_cast<uint64_t>(device()) << 32) ^ device();
    uint64_t clock = static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    uint64_t address = reinterpret_cast<uintptr_t>(&words);
    return HashKey{words[0] ^ words[2] ^ clock,
                   words[1] ^ words[3] ^ (address * 0x9E3779B97F4A7C15ull)};
  }();
  return key;
}

// SipHash-1-3 (Aumasson and Bernstein), one compression round per 8 bytes
// and three at the end: names are at most 32 bytes.
inline uint64_t sipHash13(HashKey key, std::string_view bytes) {
  auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  uint64_t v0 = key.k0 ^ 0x736f6d6570736575ull;
  uint64_t v1 = key.k1 ^ 0x646f72616e646f6dull;
  uint64_t v2 = key.k0 ^ 0x6c7967656e657261ull;
  uint64_t v3 = key.k1 ^ 0x7465646279746573ull;
  auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  };
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t size = bytes.size();
  size_t whole = size & ~static_cast<size_t>(7);
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m;
    std::memcpy(&m, data + i, 8);  // little-endian hosts only (layout.h)
    v3 ^= m;
    round();
    v0 ^= m;
  }
  uint64_t last = static_cast<uint64_t>(size) << 56;
  for (size_t i = 0; i < (size & 7); ++i)
    last |= static_cast<uint64_t>(data[whole + i]) << (8 * i);
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

struct NameTable {
  struct Slot {
    std::string key;
    int32_t ordinal = -1;  // -1: the slot is free
  };
  std::vector<Slot> slots;  // empty, or a power of two at most half full
  size_t entries = 0;
  HashKey hashKey = processHashKey();

  bool empty() const { return entries == 0; }
  size_t size() const { return entries; }

  void clear() {
    slots.clear();
    entries = 0;
  }

  // Room for `count` entries without growing.
  void reserve(size_t count) {
    size_t wanted = 16;
    while (wanted < 2 * count) wanted *= 2;
    if (wanted > slots.size()) rehash(wanted);
  }

  // Adds key -> ordinal unless the key is present; an existing entry is
  // left as it is. True when added.
  bool insert(std::string_view key, int32_t ordinal) {
    if (2 * (entries + 1) > slots.size())
      rehash(slots.empty() ? 16 : 2 * slots.size());
    Slot& slot = slots[probe(key)];
    if (slot.ordinal >= 0) return false;
    slot.key.assign(key.data(), key.size());
    slot.ordinal = ordinal;
    ++entries;
    return true;
  }

  // The entry's ordinal, or null.
  const int32_t* find(std::string_view key) const {
    if (slots.empty()) return nullptr;
    const Slot& slot = slots[probe(key)];
    return slot.ordinal >= 0 ? &slot.ordinal : nullptr;
  }

  // How many slots a lookup of `key` looks at: what a flood of colliding
  // names would drive up.
  size_t probeLength(std::string_view key) const {
    if (slots.empty()) return 0;
    size_t mask = slots.size() - 1;
    size_t length = 1;
    for (size_t i = home(key); slots[i].ordinal >= 0 && slots[i].key != key;
         i = (i + 1) & mask)
      ++length;
    return length;
  }

  // The slot a key's probe starts at.
  size_t home(std::string_view key) const {
    return static_cast<size_t>(sipHash13(hashKey, key)) & (slots.size() - 1);
  }

  template <class Visit>
  void forEach(Visit visit) const {
    for (const Slot& slot : slots)
      if (slot.ordinal >= 0) visit(std::string_view(slot.key), slot.ordinal);
  }

 private:
  // The slot holding `key`, or the free slot where it would go.
  size_t probe(std::string_view key) const {
    size_t mask = slots.size() - 1;
    size_t i = home(key);
    while (slots[i].ordinal >= 0 && slots[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void rehash(size_t slotCount) {
    std::vector<Slot> old;
    old.swap(slots);
    slots.resize(slotCount);
    for (Slot& slot : old)
      if (slot.ordinal >= 0) {
        Slot& target = slots[probe(slot.key)];
        target.key = std::move(slot.key);
        target.ordinal = slot.ordinal;
      }
  }
};

}  // namespace irsdk
