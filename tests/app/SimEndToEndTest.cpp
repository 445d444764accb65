// The application steered through the `sim` commands and settings, end to end: the app streams to a
// UDP receiver on loopback while an operator script changes the simulated headset, and the records
// show what the tracking does with each situation. Every run counts frames as exactly 1/60 s
// (clock=frames), so a script's `frames N` is N ticks on any machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/UdpTestReceiver.h"

using namespace testing_support;
using nlohmann::json;

namespace {

struct AppRun {
  AppResult app;
  std::vector<json> records;
};

// Runs the app with the stream connected to a fresh receiver, then `script`, then quit.
AppRun runWithReceiver(const std::string& script, std::vector<std::string> settings = {}) {
  TempDir dir;
  UdpTestReceiver receiver;
  writeFile(dir / "script.txt", "call UDPJsonSender.OnIPInputEndEdit 127.0.0.1\n"
                                "call UDPJsonSender.OnPortInputEndEdit " + std::to_string(receiver.port()) + "\n"
                                "call UDPJsonSender.StartSend\n"
                                "press Canvas/OpenConsole\n" + script + "quit\n");
  std::vector<std::string> args = {"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(),
                                   "--no-stdin", "--log-level", "warning", "--headset", "sim",
                                   "--script", (dir / "script.txt").string(), "--sim", "clock=frames"};
  for (std::string& s : settings) args.insert(args.end(), {"--sim", std::move(s)});
  AppRun run;
  run.app = runApp(args);
  for (const std::string& d : receiver.drain(300)) run.records.push_back(json::parse(d));
  return run;
}

// Runs of equal consecutive values, as (value, length).
template <typename F>
std::vector<std::pair<std::string, int>> stretches(const std::vector<json>& records, F kind) {
  std::vector<std::pair<std::string, int>> out;
  for (const json& r : records) {
    const std::string k = kind(r);
    if (!out.empty() && out.back().first == k) ++out.back().second;
    else out.emplace_back(k, 1);
  }
  return out;
}

std::string handKind(const json& r) {
  std::string kind = "input " + std::to_string(r["Input"].get<int>());
  if (!r.contains("Hand")) return kind + " no hands";
  const auto side = [](const json& h) {
    return h.is_null() ? std::string("null") : std::to_string(h["HandJointLocations"].size());
  };
  return kind + " hands " + side(r["Hand"]["leftHand"]) + "/" + side(r["Hand"]["rightHand"]);
}

using Stretches = std::vector<std::pair<std::string, int>>;

TEST(SimEndToEndTest, HandsAppearInHandModeAndFollowTheHandsState) {
  const AppRun run = runWithReceiver("press Canvas/Console/HandTrackOpen\n"
                                  "frames 5\n"
                                  "sim input hands\n"
                                  "frames 5\n"
                                  "sim hand left joints 0\n"
                                  "frames 5\n"
                                  "sim hand right off\n"
                                  "frames 5\n"
                                  "sim input controller\n"
                                  "sim hand right on\n"
                                  "frames 5\n");
  ASSERT_EQ(run.app.exitCode, 0) << run.app.err;
  EXPECT_NE(run.app.out.find("sim input: hands, focus on"), std::string::npos) << run.app.out;
  // Hand tracking switched on shows nothing while the wearer holds controllers; hands show once
  // they are the active input, a hand without joints is null, and with neither there is no group.
  EXPECT_EQ(stretches(run.records, handKind), (Stretches{{"input 1 no hands", 5},
                                                         {"input 2 hands 26/26", 5},
                                                         {"input 2 hands null/26", 5},
                                                         {"input 2 no hands", 5},
                                                         {"input 1 no hands", 5}}));
  const json& first = run.records[5]["Hand"]["rightHand"];
  EXPECT_EQ(first["isActive"], 1);
  EXPECT_EQ(first["count"], 26);
}

TEST(SimEndToEndTest, TenTrackersAreListedMappedAndTheirConnectionShows) {
  const AppRun run = runWithReceiver("press Canvas/Console/MotionTracker\n"
                                  "frames 3\n"
                                  "press Canvas/Console/TrackerMapping\n"
                                  "show Canvas/Console/TrackerMappingPanel/List\n"
                                  "choose Canvas/Console/TrackerMappingPanel/List/Content/Row9/Bone 1\n"
                                  "press Canvas/Console/TrackerMappingPanel/Close\n"
                                  "frames 3\n"
                                  "sim tracker T0003 off\n"
                                  "frames 3\n",
                                  {"trackers=10"});
  ASSERT_EQ(run.app.exitCode, 0) << run.app.err;
  for (int i = 0; i < 10; ++i) {
    const std::string row = "Canvas/Console/TrackerMappingPanel/List/Content/Row" + std::to_string(i) + "/SN text: T" +
                            (i < 9 ? "000" : "00") + std::to_string(i + 1);
    EXPECT_NE(run.app.out.find(row), std::string::npos) << row << "\n" << run.app.out;
  }
  ASSERT_EQ(run.records.size(), 9u);
  for (std::size_t n = 0; n < run.records.size(); ++n) {
    const json& joints = run.records[n]["Motion"]["joints"];
    ASSERT_EQ(joints.size(), 10u) << n;
    for (std::size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(joints[i]["sn"], (i < 9 ? "T000" : "T00") + std::to_string(i + 1)) << n;
      // Only the first eight trackers carry a tracked flag of their own in the record.
      if (i < 8) {
        EXPECT_EQ(joints[i]["isTracked"], !(n >= 6 && i == 2)) << n << " " << i;
      }
    }
    // The choice holds until the list is rebuilt, which the disconnection does.
    EXPECT_EQ(joints[9]["bone"], n >= 3 && n < 6 ? "LeftElbow" : "") << n;
  }
}

TEST(SimEndToEndTest, BodyDataLostAndBackShowInTheTrackerState) {
  const AppRun run = runWithReceiver("press Canvas/Console/BodyTracker\n"
                                  "frames 10\n"
                                  "sim body lost 2.005\n"
                                  "frames 150\n");
  ASSERT_EQ(run.app.exitCode, 0) << run.app.err;
  const auto kind = [](const json& r) {
    return r["TrackerState"].get<std::string>() + (r.contains("Body") ? " body" : " none");
  };
  // The state turns lost after 60 ticks without body data; the tick whose data return marks it
  // accurate again, which the next record shows. The span covers the 120 ticks after the command
  // (a little over two seconds, so that the rounding of the summed frame times cannot matter).
  EXPECT_EQ(stretches(run.records, kind), (Stretches{{"accurate body", 10},
                                                     {"accurate none", 60},
                                                     {"trackingLost none", 60},
                                                     {"trackingLost body", 1},
                                                     {"accurate body", 29}}));
  EXPECT_NE(run.app.err.find("[TrackingData] Body tracking lost detected"), std::string::npos) << run.app.err;
  EXPECT_EQ(run.records.back()["Body"]["joints"].size(), 24u);
}

TEST(SimEndToEndTest, WithoutBodyTrackingEveryTickCountsAsLost) {
  const AppRun run = runWithReceiver("press Canvas/Console/BodyTracker\n"
                                  "frames 70\n"
                                  "show sim\n",
                                  {"body=unsupported"});
  ASSERT_EQ(run.app.exitCode, 0) << run.app.err;
  EXPECT_NE(run.app.err.find("Body tracking is not supported on this device."), std::string::npos) << run.app.err;
  EXPECT_NE(run.app.out.find("sim body: unsupported, stopped"), std::string::npos) << run.app.out;
  const auto kind = [](const json& r) {
    return r["TrackerState"].get<std::string>() + (r.contains("Body") ? " body" : " none");
  };
  EXPECT_EQ(stretches(run.records, kind), (Stretches{{"accurate none", 60}, {"trackingLost none", 10}}));
}

// The same script with the same start time gives the same records, but for the wall-clock stamp.
TEST(SimEndToEndTest, TwoRunsWithTheSameStartTimeGiveTheSameRecords) {
  const std::string script = "press Canvas/Console/MotionTracker\n"
                             "frames 20\n"
                             "sim input hands\n"
                             "press Canvas/Console/HandTrackOpen\n"
                             "frames 20\n";
  const auto strip = [](std::vector<json> records) {
    for (json& r : records) r.erase("timeStampNs");
    return records;
  };
  const AppRun a = runWithReceiver(script, {"start-time=5000"});
  const AppRun b = runWithReceiver(script, {"start-time=5000"});
  ASSERT_EQ(a.app.exitCode, 0) << a.app.err;
  ASSERT_EQ(a.records.size(), 40u);
  EXPECT_EQ(strip(a.records), strip(b.records));
  // The predicted display time starts from the start time (microseconds, one frame ahead).
  EXPECT_NEAR(a.records.front()["predictTime"].get<double>(), 5000e6, 0.1e6);

  const AppRun other = runWithReceiver(script, {"start-time=6000"});
  ASSERT_EQ(other.records.size(), 40u);
  EXPECT_NE(strip(other.records)[30]["Head"], strip(a.records)[30]["Head"]);
}

TEST(SimEndToEndTest, SettingsComeFromAFileAndFlagsAndABadOneStopsTheStart) {
  TempDir dir;
  writeFile(dir / "sim.txt", "# the wearer\n"
                             "input=hands\n"
                             "  trackers = 5\n"
                             "tracker.T0002=off\n"
                             "\n"
                             "hand.left.joints=4   # a partial hand\n"
                             "fail.GetTrackerPose=always\n");
  writeFile(dir / "script.txt", "show sim\nquit\n");
  const std::vector<std::string> common = {"--data-dir", (dir / "data").string(), "--storage-root",
                                           (dir / "sdcard").string(), "--no-stdin", "--log-level", "none",
                                           "--script", (dir / "script.txt").string()};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--sim-file", (dir / "sim.txt").string(), "--sim", "trackers=6", "--sim", "body=lost,3",
                           "--sim", "focus=off", "--sim", "start-time=100.5"});
  const AppResult r = runApp(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The flags come after the file: six trackers, made anew, all on.
  for (const char* line : {"sim clock: start 100.5 s", "sim input: hands, focus off", "sim hand left: on, joints 4,",
                           "sim trackers: 6 (T0001 1001 on, T0002 1002 on,", "data lost for ", "sim fail: GetTrackerPose always"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  for (const auto& [bad, message] : std::vector<std::pair<std::string, std::string>>{
           {"trackers=13", "sim: trackers=13: '13' is not a whole number from 0 to 12"},
           {"input", "sim: --sim: 'input' is not KEY=VALUE"},
           {"clock=fast", "sim: clock=fast: real or frames"},
           {"hand.middle.joints=3", "sim: hand.middle.joints=3: 'middle' is not left or right"},
           {"fail.NoSuchCall=2", "sim: fail.NoSuchCall=2: 'NoSuchCall' is not a vendor call"}}) {
    args = common;
    args.insert(args.end(), {"--sim", bad});
    const AppResult refused = runApp(args);
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_NE(refused.err.find(message), std::string::npos) << bad << ": " << refused.err;
    EXPECT_EQ(refused.out.find("sim clock:"), std::string::npos) << "the app ran with " << bad;
  }
}

}  // namespace
