// A small open-addressing map from a variable's name bytes to its ordinal:
// power-of-two slots, linear probing, a hash computed inline. A lookup
// allocates nothing and divides nothing, which counts at nineteen lookups a
// snapshot; keys are copies, so later changes of the block do not move them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace irsdk {

struct NameTable {
  struct Slot {
    std::string key;
    int32_t ordinal = -1;  // -1: the slot is free
  };
  std::vector<Slot> slots;  // empty, or a power of two at most half full
  size_t entries = 0;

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
    if (2 * (entries + 1) > slots.size()) rehash(slots.empty() ? 16 : 2 * slots.size());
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

  template <class Visit>
  void forEach(Visit visit) const {
    for (const Slot& slot : slots)
      if (slot.ordinal >= 0) visit(std::string_view(slot.key), slot.ordinal);
  }

 private:
  static uint64_t hash(std::string_view key) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return h ^ (h >> 32);
  }

  // The slot holding `key`, or the free slot where it would go.
  size_t probe(std::string_view key) const {
    size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(hash(key)) & mask;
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
