// getAllVariables' walk of the table, through an entry that records what it
// is handed: the order of the fields, the copies of the texts, the limits.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "block_builder.h"
#include "telemetry/catalogue_walk.h"

namespace irsdk {
namespace {

using testing::makeBlock;
using testing::viewOf;

// Writes each step as text: "begin 0", "name=Speed", "count=1", "type=float".
struct RecordingEntry {
  std::vector<std::string> steps;
  std::function<void(const std::string&)> afterStep = [](const std::string&) {};

  void step(std::string text) {
    steps.push_back(text);
    afterStep(text);
  }
  void begin(int32_t ordinal) { step("begin " + std::to_string(ordinal)); }
  void text(const char* property, std::string_view text) {
    step(std::string(property) + "=" + std::string(text));
  }
  void count(int32_t count) { step("count=" + std::to_string(count)); }
  void type(std::string_view name) { step("type=" + std::string(name)); }
  void end(int32_t ordinal) { step("end " + std::to_string(ordinal)); }
};

TEST(CatalogueWalk, HandsOutEachRecordsFieldsInOrder) {
  auto block = makeBlock({{4, 1, "Speed", "GPS speed", "m/s"}, {6, 64, "Odd"}});
  char copy[kWidestTextField];
  RecordingEntry entry;
  walkCatalogue(viewOf(block), copy, entry);
  EXPECT_EQ(entry.steps,
            (std::vector<std::string>{
                "begin 0", "name=Speed", "description=GPS speed", "unit=m/s",
                "count=1", "type=float", "end 0", "begin 1", "name=Odd",
                "description=", "unit=", "count=64", "type=unknown", "end 1"}));
}

// The count is read after the texts are handed out and the type after the
// count: a change made in between (by JavaScript that a property set runs,
// or by the writer) shows in the entry.
TEST(CatalogueWalk, ReadsCountAfterTheTextsAndTypeAfterTheCount) {
  auto block = makeBlock({{4, 1, "Speed"}});
  char copy[kWidestTextField];
  RecordingEntry entry;
  entry.afterStep = [&](const std::string& step) {
    if (step.rfind("unit=", 0) == 0)
      testing::setRecordField(block, 0, offsetof(VariableHeader, count), 7);
    if (step == "count=7")
      testing::setRecordField(block, 0, offsetof(VariableHeader, type), 5);
    if (step == "name=Speed")
      testing::putText(
          block,
          testing::recordOffset(block, 0) + offsetof(VariableHeader, unit),
          "km/h", kUnitWidth);
  };
  walkCatalogue(viewOf(block), copy, entry);
  EXPECT_EQ(entry.steps,
            (std::vector<std::string>{"begin 0", "name=Speed",
                                      "description=", "unit=km/h", "count=7",
                                      "type=double", "end 0"}));
}

TEST(CatalogueWalk, TextsAreCopiesNotViewsOfTheBlock) {
  auto block = makeBlock({{4, 1, "Speed", std::string(64, 'D')}});
  char copy[kWidestTextField];
  struct Entry : RecordingEntry {
    const char* copy = nullptr;
    std::string description;
    void text(const char* property, std::string_view text) {
      // Every text lies in the private copy, none in the block's bytes.
      EXPECT_GE(text.data(), copy);
      EXPECT_LE(text.data() + text.size(), copy + kWidestTextField);
      if (std::string(property) == "description") description = text;
    }
  } entry;
  entry.copy = copy;
  walkCatalogue(viewOf(block), copy, entry);
  EXPECT_EQ(entry.description, std::string(64, 'D'));  // no zero byte: cut
}

TEST(CatalogueWalk, FollowsTheCountUpToTheLimit) {
  // More records than the limit, all inside the view: the walk stops at it.
  std::vector<testing::TestVariable> variables(kMaxVariableCount + 2);
  variables.back().name = "Beyond";
  auto block = makeBlock(variables);
  char copy[kWidestTextField];
  struct Counting {
    int32_t entries = 0;
    void begin(int32_t) { ++entries; }
    void text(const char*, std::string_view) {}
    void count(int32_t) {}
    void type(std::string_view) {}
    void end(int32_t) {}
  } entry;
  walkCatalogue(viewOf(block), copy, entry);
  EXPECT_EQ(entry.entries, kMaxVariableCount);

  // A count that drops while walking ends it; records outside the view too.
  struct Shrinking : Counting {
    testing::TestBlock* block = nullptr;
    void end(int32_t ordinal) {
      if (ordinal == 2) testing::setVariableCount(*block, 1);
    }
  } shrinking;
  shrinking.block = &block;
  walkCatalogue(viewOf(block), copy, shrinking);
  EXPECT_EQ(shrinking.entries, 3);

  testing::setVariableCount(block, std::numeric_limits<int32_t>::max());
  BlockView cut{block.bytes.data(),
                static_cast<size_t>(testing::recordOffset(block, 5) + 10)};
  Counting inView;
  walkCatalogue(cut, copy, inView);
  EXPECT_EQ(inView.entries, 5);
}

}  // namespace
}  // namespace irsdk
