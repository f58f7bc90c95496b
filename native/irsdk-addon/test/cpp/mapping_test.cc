// Attaching and detaching, as sequences of platform calls.
#include <gtest/gtest.h>

#include "block_builder.h"
#include "fake_platform.h"
#include "telemetry/telemetry_mapping.h"

namespace irsdk {
namespace {

using Calls = std::vector<std::string>;
using testing::fakePlatform;

// Drives attaching and releasing of the shared telemetryMapping against a fake platform that logs
// calls in order and counts the handles held. A test sets switches such as eventExists or
// mappingExists before ensureMapped, clears the log to isolate the next step, then compares calls
// and remaining state. The event is optional, so attaching succeeds or fails on the mapping and
// its view alone. The exact call lists rely on a test starting detached with an empty log.
class MappingTest : public testing::FakeBlockTest {};

TEST_F(MappingTest, AttachesWithEventThenMappingThenView) {
  EXPECT_TRUE(ensureMapped());
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"OpenEventA", "OpenFileMappingA", "MapViewOfFile"}));
  // The view points straight at the fake block's bytes, so attaching copies nothing.
  EXPECT_EQ(telemetryMapping.view.base, block.bytes.data());
  EXPECT_EQ(telemetryMapping.view.size, block.bytes.size());
}

TEST_F(MappingTest, WhileAttachedNoPlatformCallIsMade) {
  ASSERT_TRUE(ensureMapped());
  fakePlatform.calls.clear();
  fakePlatform.mappingExists = false;  // the simulator went away: not looked at
  // Being attached is judged by what is already held, so a vanished mapping goes unnoticed here
  // until releaseMapping has run.
  EXPECT_TRUE(ensureMapped());
  EXPECT_TRUE(fakePlatform.calls.empty());
}

TEST_F(MappingTest, NothingThereLeavesNothingHeld) {
  fakePlatform.eventExists = false;
  fakePlatform.mappingExists = false;
  EXPECT_FALSE(ensureMapped());
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
  EXPECT_EQ(telemetryMapping.mappingHandle, nullptr);
  EXPECT_EQ(telemetryMapping.event, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 0);
}

TEST_F(MappingTest, EventWithoutBlockHoldsOneEventHandleAtMost) {
  fakePlatform.mappingExists = false;
  EXPECT_FALSE(ensureMapped());
  EXPECT_NE(telemetryMapping.event, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 1);

  fakePlatform.calls.clear();
  EXPECT_FALSE(ensureMapped());
  // A retry closes the event kept from the failed try before opening it again, so repeated polling
  // does not pile up handles.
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
  EXPECT_EQ(telemetryMapping.event, nullptr);
  fakePlatform.calls.clear();
  releaseMapping();
  // No CloseHandle(event) appears, because no event was ever opened.
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"UnmapViewOfFile", "CloseHandle(mapping)"}));
}

TEST_F(MappingTest, AViewThatDoesNotMapReleasesTheMappingHandle) {
  fakePlatform.viewMaps = false;
  EXPECT_FALSE(ensureMapped());
  // Without a view the mapping handle is of no use, so ensureMapped closes it itself and the next
  // try starts without one.
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"OpenEventA", "OpenFileMappingA", "MapViewOfFile",
                   "CloseHandle(mapping)"}));
  EXPECT_EQ(telemetryMapping.mappingHandle, nullptr);
  EXPECT_EQ(telemetryMapping.view.base, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 1);  // the event stays held
}

TEST_F(MappingTest, ReleaseReturnsEverythingToItsLoadState) {
  ASSERT_TRUE(ensureMapped());
  // The index is built first so that its reset by the release can be seen; -1 stands for not
  // built, which no real variable count can equal.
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
  EXPECT_EQ(telemetryMapping.event, nullptr);
  EXPECT_TRUE(telemetryMapping.index.ordinalByName.empty());
  EXPECT_EQ(telemetryMapping.index.builtForCount, -1);
}

TEST_F(MappingTest, AHeldEventIsClosedByItsLastHolder) {
  ASSERT_TRUE(ensureMapped());
  // This hold is in addition to the one telemetryMapping has, so the handle must outlive the
  // release.
  EventHold* waiting = holdEvent();
  ASSERT_NE(waiting, nullptr);
  fakePlatform.calls.clear();
  releaseMapping();  // stop while a waiter sleeps on the event
  EXPECT_EQ(fakePlatform.calls,
            (Calls{"UnmapViewOfFile", "CloseHandle(mapping)"}));
  EXPECT_EQ(telemetryMapping.event, nullptr);
  EXPECT_EQ(fakePlatform.heldHandles, 1);
  // The waiter's hold is now the last, and giving it up is what closes the handle.
  letGoOfEvent(waiting);
  EXPECT_EQ(
      fakePlatform.calls,
      (Calls{"UnmapViewOfFile", "CloseHandle(mapping)", "CloseHandle(event)"}));
  EXPECT_EQ(fakePlatform.heldHandles, 0);
}

TEST_F(MappingTest, AnEventThatComesAfterTheBlockIsOpenedOnce) {
  fakePlatform.eventExists = false;
  ASSERT_TRUE(ensureMapped());
  ASSERT_EQ(telemetryMapping.event, nullptr);
  // With no event open there is nothing to hold, so a caller must expect null.
  EXPECT_EQ(holdEvent(), nullptr);
  fakePlatform.eventExists = true;
  fakePlatform.calls.clear();
  ensureEvent();
  // The second call finds the event held and makes no platform call.
  ensureEvent();
  EXPECT_EQ(fakePlatform.calls, (Calls{"OpenEventA"}));
  EXPECT_NE(telemetryMapping.event, nullptr);
}

TEST_F(MappingTest, EachAttachmentHasItsOwnNumber) {
  // Compared relative to the starting value, since the number belongs to shared state and a
  // release does not set it back. A number remembered from an earlier attachment therefore differs
  // from the current one after reattaching.
  uint64_t before = telemetryMapping.attachments;
  ASSERT_TRUE(ensureMapped());
  ASSERT_TRUE(ensureMapped());  // the same attachment
  EXPECT_EQ(telemetryMapping.attachments, before + 1);
  releaseMapping();
  ASSERT_TRUE(ensureMapped());
  EXPECT_EQ(telemetryMapping.attachments, before + 2);
}

TEST_F(MappingTest, ReleaseWithNothingHeldMakesNoCall) {
  // Releasing is allowed without a prior attach, so callers need not track whether one succeeded.
  releaseMapping();
  EXPECT_TRUE(fakePlatform.calls.empty());
  EXPECT_EQ(telemetryMapping.index.builtForCount, -1);
}

}  // namespace
}  // namespace irsdk
