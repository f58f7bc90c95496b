// Attaching and detaching, as sequences of platform calls.
#include <gtest/gtest.h>

#include "block_builder.h"
#include "fake_platform.h"
#include "telemetry/telemetry_mapping.h"

namespace irsdk {
namespace {

using Calls = std::vector<std::string>;
using testing::fakePlatform;

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    releaseMapping();
    fakePlatform = {};
    block = testing::makeBlock({{4, 1, "Speed"}});
    fakePlatform.block = testing::viewOf(block);
  }
  void TearDown() override { releaseMapping(); }

  testing::TestBlock block;
};

TEST_F(MappingTest, AttachesWithEventThenMappingThenView) {
  EXPECT_TRUE(ensureMapped());
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"OpenEventA", "OpenFileMappingA", "MapViewOfFile"}));
  EXPECT_EQ(telemetryMapping.view.base, block.bytes.data());
  EXPECT_EQ(telemetryMapping.view.size, block.bytes.size());
}

TEST_F(MappingTest, WhileAttachedNoPlatformCallIsMade) {
  ASSERT_TRUE(ensureMapped());
  fakePlatform.calls.clear();
  fakePlatform.mappingExists = false;  // the simulator went away: not looked at
  EXPECT_TRUE(ensureMapped());
  EXPECT_TRUE(fakePlatform.calls.empty());
}

TEST_F(MappingTest, NothingThereLeavesNothingHeld) {
  fakePlatform.eventExists = false;
  fakePlatform.mappingExists = false;
  EXPECT_FALSE(ensureMapped());
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
  EXPECT_EQ(telemetryMapping.mappingHandle, nullptr);
  EXPECT_EQ(telemetryMapping.eventHandle, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 0);
}

TEST_F(MappingTest, EventWithoutBlockHoldsOneEventHandleAtMost) {
  fakePlatform.mappingExists = false;
  EXPECT_FALSE(ensureMapped());
  EXPECT_NE(telemetryMapping.eventHandle, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 1);

  fakePlatform.calls.clear();
  EXPECT_FALSE(ensureMapped());
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"CloseHandle(event)", "OpenEventA", "OpenFileMappingA"}));
  EXPECT_EQ(fakePlatform.heldHandles, 1);

  fakePlatform.calls.clear();
  releaseMapping();
  EXPECT_EQ(fakePlatform.calls, (Calls{"CloseHandle(event)"}));
  EXPECT_EQ(fakePlatform.heldHandles, 0);
}

TEST_F(MappingTest, BlockWithoutEventAttachesAndReleasesOnlyTheMapping) {
  fakePlatform.eventExists = false;
  EXPECT_TRUE(ensureMapped());
  EXPECT_EQ(telemetryMapping.eventHandle, nullptr);
  fakePlatform.calls.clear();
  releaseMapping();
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"UnmapViewOfFile", "CloseHandle(mapping)"}));
}

TEST_F(MappingTest, AViewThatDoesNotMapReleasesTheMappingHandle) {
  fakePlatform.viewMaps = false;
  EXPECT_FALSE(ensureMapped());
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"OpenEventA", "OpenFileMappingA", "MapViewOfFile",
                   "CloseHandle(mapping)"}));
  EXPECT_EQ(telemetryMapping.mappingHandle, nullptr);
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 1);  // the event stays held
}

TEST_F(MappingTest, ReleaseReturnsEverythingToItsLoadState) {
  ASSERT_TRUE(ensureMapped());
  refreshIndex(telemetryMapping.index, telemetryMapping.view);
  ASSERT_EQ(telemetryMapping.index.builtForCount, 1);
  fakePlatform.calls.clear();
  releaseMapping();
  EXPECT_EQ(
      fakePlatform.calls,
      (Calls{"UnmapViewOfFile", "CloseHandle(mapping)", "CloseHandle(event)"}));
  EXPECT_EQ(fakePlatform.heldHandles, 0);
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
  EXPECT_EQ(telemetryMapping.view.size, 0u);
  EXPECT_EQ(telemetryMapping.mappingHandle, nullptr);
  EXPECT_EQ(telemetryMapping.eventHandle, nullptr);
  EXPECT_TRUE(telemetryMapping.index.ordinalByName.empty());
  EXPECT_EQ(telemetryMapping.index.builtForCount, -1);
}

TEST_F(MappingTest, ReleaseWithNothingHeldMakesNoCall) {
  releaseMapping();
  EXPECT_TRUE(fakePlatform.calls.empty());
  EXPECT_EQ(telemetryMapping.index.builtForCount, -1);
}

}  // namespace
}  // namespace irsdk
