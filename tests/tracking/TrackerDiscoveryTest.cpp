// Tracker discovery through the vendor's tracker events: every event rebuilds the tracker list in
// the device list's order, shows the markers of the connected trackers, rebuilds the console's
// mapping rows and drops the mapping, so that the next record carries no bone for any tracker.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/HXR_MotionTracking.h"
#include "tests/tracking/ConsoleSceneFixture.h"

using namespace console_testing;
using engine::LogType;
using Robot::TrackingData;

namespace {

// Raises simulated tracker events and compares what a rebuild leaves behind: the shared lists in
// TrackingData, the console's mapping rows, the scene's markers and the joints of an encoded
// record. An event raised on the simulator takes effect in the next frame, so the tests step one
// frame before they look. The device list is the source of each rebuild; the arguments of a
// connection event do not select what is rebuilt. Bones live in the console's mapping and reach
// the record by serial, which is why an emptied mapping shows up as empty bone names. This path
// takes the marker's index, 0 to 2, at its end.
constexpr const char* kMarkers = "PreviewTracker/Trackers/MotionModel/Tracker";

class TrackerDiscoveryTest : public ConsoleSceneFixture {
 protected:
  // The scene is built before Init subscribes to the tracker events, so that the console and
  // markers exist when a handler runs.
  void SetUp() override {
    ConsoleSceneFixture::SetUp();
    build();
    TrackingData::Init();
    frames(1);
  }

  std::vector<std::string> rowSerials() {
    std::vector<std::string> out;
    for (engine::SceneObject* row : rows()) out.push_back(rowSerial(row));
    return out;
  }
  // Reads the shared list, where rowSerials reads the panel. The two can differ: trackers with the
  // same id share a row but keep separate entries here.
  std::vector<std::string> listedSerials() {
    std::vector<std::string> out;
    for (const MotionInfo& m : TrackingData::motionInfos) out.push_back(m.SN);
    return out;
  }
  bool markerShown(int i) { return shown(kMarkers + std::to_string(i)); }

  // The motion joints of one record, as the stream sends it.
  nlohmann::json motionJoints() {
    // CollectData has to come first, as the writer encodes what was sampled. The sequence number 0
    // plays no part in the joints.
    std::string text;
    sampler.CollectData();
    sampler.WriteJsonDirect(text, 0);
    return nlohmann::json::parse(text)["Motion"]["joints"];
  }

  // This sampler is the test's own, yet it sees the trackers the events found, because the tracker
  // lists are static members.
  Robot::TrackingData sampler;
};

TEST_F(TrackerDiscoveryTest, ChoosingMotionModeDiscoversTheTrackersAtTheNextFrame) {
  press("Canvas/Console/MotionTracker");
  EXPECT_TRUE(TrackingData::motionInfos.empty());  // the service answers the request later
  frames(1);
  // The simulator starts with three connected trackers, ids 1001 to 1003 with serials T0001 to
  // T0003; later tests build on these.
  EXPECT_EQ(listedSerials(), (std::vector<std::string>{"T0001", "T0002", "T0003"}));
  EXPECT_EQ(TrackingData::trackerIds, (std::vector<std::int64_t>{1001, 1002, 1003}));
  EXPECT_EQ(rowSerials(), (std::vector<std::string>{"T0001", "T0002", "T0003"}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(markerShown(i)) << i;
}

TEST_F(TrackerDiscoveryTest, ARebuildFollowsTheDeviceListOrderAndEmptiesTheMapping) {
  // The ids are out of numeric order on purpose: a container sorted by id would give 10, 20, 30
  // and fail the checks below.
  sim.trackers = {{30, "T0030", 1}, {10, "T0010", 1}, {20, "T0020", 1}};
  sim.raiseTrackerConnection(10, 1);
  frames(1);
  EXPECT_EQ(rowSerials(), (std::vector<std::string>{"T0030", "T0010", "T0020"}));
  const auto& sn = TrackingData::trackerSN;
  std::vector<std::int64_t> ids;
  for (const auto& [id, serial] : sn) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{30, 10, 20}));
  ASSERT_NE(sn.find(10), nullptr);
  EXPECT_EQ(*sn.find(10), "T0010");

  press("Canvas/Console/TrackerMapping");
  // Row 1 belongs to T0010, the second device in the list. The choice goes through the row's own
  // dropdown, so the mapping is filled the way a user fills it.
  ASSERT_TRUE(rowBones(rows()[1]).userChoose(4));
  ASSERT_NE(console->GetMappingBone("T0010"), nullptr);

  // Another event while the panel shows the choice: the rows are made again and the choice is gone.
  sim.trackers.pop_back();
  sim.raiseTrackerConnection(20, 0);
  frames(1);
  EXPECT_TRUE(console->MappingSN_Bone.empty());
  EXPECT_EQ(rowSerials(), (std::vector<std::string>{"T0030", "T0010"}));
  // T0010 is still in the list and still has a row, yet its choice is gone too: the mapping is
  // dropped as a whole, not just for the tracker that left.
  for (engine::SceneObject* row : rows()) EXPECT_EQ(rowBones(row).captionText(), "Null");
}

TEST_F(TrackerDiscoveryTest, TheNextRecordCarriesNoBoneForATrackerWhoseMappingWasDropped) {
  press("Canvas/Console/MotionTracker");
  frames(1);
  console->SelectMappingValue("T0001", "LeftFoot");
  console->SelectMappingValue("T0002", "Pelvis");
  nlohmann::json joints = motionJoints();
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_EQ(joints[0]["bone"], "LeftFoot");
  EXPECT_EQ(joints[1]["bone"], "Pelvis");
  // A tracker without a mapping still gets its joint, with an empty bone name.
  EXPECT_EQ(joints[2]["bone"], "");

  // Tracker 1003 was connected already and had no bone. The event still clears the bones of the
  // other two, so a mapping has to be chosen again after any connection event.
  sim.raiseTrackerConnection(1003, 1);
  frames(1);
  joints = motionJoints();
  ASSERT_EQ(joints.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(joints[i]["bone"], "") << i;
    EXPECT_EQ(joints[i]["sn"], "T000" + std::to_string(i + 1)) << i;
  }
}

TEST_F(TrackerDiscoveryTest, MarkersShowOnlyForConnectedDevicesAtTheirOwnPlace) {
  struct Case {
    const char* what;
    std::vector<hxr::TrackerDevice> devices;
    std::vector<bool> shownMarkers;
  };
  // A marker shows when the device at its own index carries its serial and is connected. The ids
  // here differ from the simulator's usual ones and the markers still show, so the id plays no
  // part in the match.
  const std::vector<Case> cases = {
      {"three connected", {{1, "T0001", 1}, {2, "T0002", 1}, {3, "T0003", 1}}, {true, true, true}},
      {"two devices for three markers", {{1, "T0001", 1}, {2, "T0002", 1}}, {true, true, false}},
      {"a device not connected", {{1, "T0001", 1}, {2, "T0002", 0}, {3, "T0003", 1}}, {true, false, true}},
      // Matched by position, not searched: the serials are all known, but in other places.
      {"serials in another order", {{3, "T0003", 1}, {1, "T0001", 1}, {2, "T0002", 1}}, {false, false, false}},
      {"no devices", {}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.trackers = c.devices;
    // The same event serves all cases, even the one with no devices, because the rebuild reads the
    // device list and not the id passed here.
    sim.raiseTrackerConnection(1, 1);
    frames(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(markerShown(i), c.shownMarkers[static_cast<std::size_t>(i)]) << i;
    // Entries and rows count the disconnected devices too: the third case has three of each but
    // only two markers.
    EXPECT_EQ(TrackingData::motionInfos.size(), c.devices.size());
    EXPECT_EQ(rows().size(), c.devices.size());
  }
}

TEST_F(TrackerDiscoveryTest, ATrackerThatIsNotConnectedIsSampledButNotTracked) {
  press("Canvas/Console/MotionTracker");
  frames(1);
  // The entry stays in the device list with its state changed, so the record keeps three joints
  // and the others keep their index.
  sim.setTrackerConnectState(1002, 0);
  frames(1);
  EXPECT_FALSE(markerShown(1));
  const nlohmann::json joints = motionJoints();
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_EQ(joints[1]["sn"], "T0002");
  EXPECT_EQ(joints[1]["isTracked"], false);
  EXPECT_EQ(joints[0]["isTracked"], true);
}

TEST_F(TrackerDiscoveryTest, TheRequestCompleteIdsAreCutToTheCountAndTheArray) {
  struct Case {
    std::uint32_t count;
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> kept;
  };
  // What is kept is the first min(count, ids.size()) ids: a count of 2 with three ids keeps 7 and
  // 8, a count of 5 with two ids reads no further than the second, and a count of 0 empties the
  // list.
  const std::vector<Case> cases = {
      {2, {7, 8, 9}, {7, 8}},
      {5, {7, 8}, {7, 8}},
      {0, {7}, {}},
  };
  for (const Case& c : cases) {
    sim.raiseRequestComplete(c.count, c.ids);
    frames(1);
    EXPECT_EQ(TrackingData::trackerIds, c.kept) << c.count;
    // The list itself always comes from the device list.
    EXPECT_EQ(TrackingData::motionInfos.size(), 3u);
  }
}

TEST_F(TrackerDiscoveryTest, APowerKeyChangesNothing) {
  sim.raiseTrackerConnection(1001, 1);
  frames(1);
  console->SelectMappingValue("T0001", "LeftHand");
  // With the device list emptied, a rebuild would leave no trackers and no rows. The three that
  // remain show that the power key starts none.
  sim.trackers.clear();
  sim.raiseTrackerPowerKey(1001, true);
  frames(1);
  EXPECT_EQ(TrackingData::motionInfos.size(), 3u);
  ASSERT_NE(console->GetMappingBone("T0001"), nullptr);
  EXPECT_EQ(rows().size(), 3u);
}

TEST_F(TrackerDiscoveryTest, DuplicateIdsKeepBothTrackersButOneRow) {
  sim.trackers = {{5, "T0005", 1}, {5, "T0050", 1}, {6, "T0006", 1}};
  sim.raiseTrackerConnection(5, 1);
  frames(1);
  EXPECT_EQ(listedSerials(), (std::vector<std::string>{"T0005", "T0050", "T0006"}));
  // The id-to-serial map keeps the first serial seen for an id, so 5 stays with T0005 and T0050
  // gets no row, although it remains in the tracker list.
  EXPECT_EQ(TrackingData::trackerSN.size(), 2u);
  EXPECT_EQ(*TrackingData::trackerSN.find(5), "T0005");
  EXPECT_EQ(rowSerials(), (std::vector<std::string>{"T0005", "T0006"}));
}

TEST_F(TrackerDiscoveryTest, CleanupRemovesTheHandlersAndEmptiesTheLists) {
  sim.raiseTrackerConnection(1001, 1);
  frames(1);
  ASSERT_EQ(TrackingData::motionInfos.size(), 3u);
  // A second Init keeps one subscription.
  TrackingData::Init();
  EXPECT_EQ(HXR_MotionTracking::MotionTrackerConnectionAction.listenerCount(), 1u);

  TrackingData::Cleanup();
  EXPECT_TRUE(loggedContains("[TrackingData] Event subscriptions cleaned up", LogType::Info));
  EXPECT_TRUE(TrackingData::motionInfos.empty());
  EXPECT_TRUE(TrackingData::trackerSN.empty());
  EXPECT_TRUE(TrackingData::trackerIds.empty());
  EXPECT_EQ(HXR_MotionTracking::RequestMotionTrackerCompleteAction.listenerCount(), 0u);
  EXPECT_EQ(HXR_MotionTracking::MotionTrackerConnectionAction.listenerCount(), 0u);
  EXPECT_EQ(HXR_MotionTracking::MotionTrackerPowerKeyAction.listenerCount(), 0u);

  // The mapping is chosen after Cleanup as a probe: a handler still subscribed would refill the
  // lists and drop this choice when the events below arrive.
  console->SelectMappingValue("T0001", "LeftHand");
  sim.raiseRequestComplete(3, {1001, 1002, 1003});
  sim.raiseTrackerConnection(1001, 1);
  frames(1);
  EXPECT_TRUE(TrackingData::motionInfos.empty());
  EXPECT_NE(console->GetMappingBone("T0001"), nullptr);
}

}  // namespace
