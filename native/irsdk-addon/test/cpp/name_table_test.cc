// The name table's slot placement: names chosen in advance to share one
// slot flood a table whose hash key they were chosen for, and only that one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "telemetry/name_table.h"

namespace irsdk {
namespace {

constexpr size_t kFloodNames = 1024;

// Names that all start their probe at the slot of `target` in a table of
// kFloodNames + 1 entries hashed with `key`: what an attacker who knows the
// key (or a hash without one) can write into a block.
std::vector<std::string> collidingNames(HashKey key, std::string_view target) {
  NameTable sizing;
  sizing.hashKey = key;
  sizing.reserve(kFloodNames + 1);
  size_t slot = sizing.home(target);
  std::vector<std::string> names;
  char name[16];
  for (uint32_t i = 0; names.size() < kFloodNames; ++i) {
    std::snprintf(name, sizeof name, "n%08x", i);
    if (sizing.home(name) == slot) names.emplace_back(name);
  }
  return names;
}

NameTable floodedTable(HashKey key, const std::vector<std::string>& names) {
  NameTable table;
  table.hashKey = key;
  table.reserve(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i)
    table.insert(names[i], static_cast<int32_t>(i));
  table.insert("Speed", static_cast<int32_t>(names.size()));
  return table;
}

TEST(NameTable, NamesPrecomputedForAKeyFloodOnlyThatKey) {
  const HashKey guessed{0, 0};
  std::vector<std::string> names = collidingNames(guessed, "Speed");

  // With the key they were made for, "Speed" sits behind all of them: the
  // slowdown a fixed hash suffers.
  NameTable known = floodedTable(guessed, names);
  EXPECT_GT(known.probeLength("Speed"), kFloodNames);

  // The table's own key is drawn per process: the same names spread out.
  NameTable table = floodedTable(processHashKey(), names);
  ASSERT_NE(table.find("Speed"), nullptr);
  EXPECT_EQ(*table.find("Speed"), static_cast<int32_t>(kFloodNames));
  size_t longest = table.probeLength("Speed");
  size_t total = 0;
  for (const std::string& name : names) {
    size_t length = table.probeLength(name);
    total += length;
    if (length > longest) longest = length;
  }
  // A half-full table probed linearly averages about 1.5 slots a lookup;
  // the longest run among 1,025 names stays in the tens.
  EXPECT_LT(static_cast<double>(total) / names.size(), 3.0);
  EXPECT_LT(longest, 64u);
}

TEST(NameTable, TheProcessKeyIsDrawnOnceAndIsNotZero) {
  HashKey first = processHashKey();
  HashKey second = processHashKey();
  EXPECT_EQ(first.k0, second.k0);
  EXPECT_EQ(first.k1, second.k1);
  EXPECT_FALSE(first.k0 == 0 && first.k1 == 0);
  EXPECT_EQ(NameTable().hashKey.k0, first.k0);
}

}  // namespace
}  // namespace irsdk
