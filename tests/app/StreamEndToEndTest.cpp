// The application end to end: an operator script connects the stream to a receiver on 127.0.0.1,
// picks a mode, disconnects, picks another mode and quits; the receiver checks every datagram, and
// that none left after the disconnect.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/UdpTestReceiver.h"

using namespace testing_support;

namespace {

TEST(StreamEndToEndTest, TheOperatorConnectsPicksAModeAndEveryTickArrivesAsOneRecord) {
  TempDir dir;
  UdpTestReceiver receiver;
  writeFile(dir / "script.txt",
            "call UDPJsonSender.OnIPInputEndEdit 127.0.0.1\n"
            "call UDPJsonSender.OnPortInputEndEdit " + std::to_string(receiver.port()) + "\n"
            "call UDPJsonSender.StartSend\n"
            "wait 0.4\n"
            "call RecordRGBMP4.SetTrackingType Motion\n"
            "call RecordRGBMP4.SetHandTrackingOn True\n"
            "wait 0.4\n"
            "call UDPJsonSender.StopSend\n"
            "call RecordRGBMP4.SetTrackingType Body\n"
            "wait 0.3\n"
            "quit\n");
  const auto started = std::chrono::steady_clock::now();
  const AppResult r = runApp({"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(),
                              "--no-stdin", "--headset", "sim", "--script", (dir / "script.txt").string()});
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("[UDP] StartSend 成功 → 127.0.0.1:" + std::to_string(receiver.port())), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("[UDP] 首帧发送成功 ("), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Update 发送异常"), std::string::npos) << r.err;

  const std::vector<std::string> datagrams = receiver.drain(200);
  // Two stretches of 0.4 s at 60 ticks a second; only frames longer than a fifth of a second lose
  // ticks. Ticks come from real time, so the whole run bounds them however long it took.
  ASSERT_GE(datagrams.size(), 30u);
  ASSERT_LE(static_cast<double>(datagrams.size()), 60 * ran + 1);

  int before = 0, after = 0;
  long long previousSeq = -1;
  long long previousStamp = 0;
  for (const std::string& d : datagrams) {
    ASSERT_EQ(d.find('\n'), std::string::npos);
    const auto record = nlohmann::ordered_json::parse(d);  // every datagram is one whole record
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    ASSERT_GE(keys.size(), 7u);
    EXPECT_EQ(keys.front(), "frameSeq");
    EXPECT_EQ(keys[1], "predictTime");
    EXPECT_EQ(keys[keys.size() - 2], "timeStampNs");
    EXPECT_EQ(keys.back(), "Input");

    // The stream sends every tick: the numbers follow one another without a gap.
    const long long seq = record["frameSeq"].get<long long>();
    if (previousSeq >= 0) {
      EXPECT_EQ(seq, previousSeq + 1);
    }
    previousSeq = seq;
    const long long stamp = record["timeStampNs"].get<long long>();
    EXPECT_EQ(stamp % 256, 0);
    EXPECT_GE(stamp, previousStamp);
    previousStamp = stamp;
    EXPECT_EQ(record["TrackerState"], "accurate");
    EXPECT_EQ(record["RGBcamera_Extrinsics"], "(0.03, -0.01, 0.00),(0.00000, 0.00000, 0.00000, 1.00000),"
                                              "(-0.03, -0.01, 0.00),(0.00000, 0.00000, 0.00000, 1.00000)");

    const std::string mode = record["appState"]["TrackingType"];
    if (mode == "None") {
      ++before;
      EXPECT_EQ(keys.size(), 7u) << d;
      EXPECT_EQ(after, 0) << "a record without a mode after Motion was chosen";
    } else {
      ++after;
      EXPECT_EQ(mode, "Motion") << "a record went out after the disconnect";
      EXPECT_TRUE(record.contains("Head") && record.contains("Controller")) << d;
      // The simulated wearer holds controllers, not hands; the trackers the bootstrap discovers
      // are all unmapped.
      EXPECT_FALSE(record.contains("Hand") || record.contains("Body")) << d;
      if (record.contains("Motion")) {
        for (const auto& joint : record["Motion"]["joints"]) {
          EXPECT_EQ(joint["bone"], "") << d;
          EXPECT_FALSE(joint["sn"].get<std::string>().empty()) << d;
        }
      }
      EXPECT_EQ(record["Input"], 1);
      const std::string pos = record["Head"]["pos"];
      EXPECT_EQ(std::count(pos.begin(), pos.end(), ','), 2);
    }
  }
  EXPECT_GE(before, 10);
  EXPECT_GE(after, 10);
}

}  // namespace
