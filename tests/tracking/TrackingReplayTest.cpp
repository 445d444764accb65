// Reading tracking files back: the object splitter, the records and their pose-text conversion,
// the debugging component that logs a loaded file, and the round trip through a real recording.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/Paths.h"
#include "tests/tracking/SessionFixture.h"
#include "tracking/NumberText.h"
#include "tracking/TrackingDataManager.h"
#include "tracking/TrackingJsonSplitter.h"
#include "tracking/TrackingMainData.h"
#include "tracking/TrackingRecordReader.h"

using namespace testing_support;

namespace {

// One row of the splitter table. The line in each pair is counted from 1 and is where the object's
// opening brace stands. Warnings are compared as a whole list in the order logged, so an empty
// list demands that nothing is logged.
struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::pair<std::string, std::size_t>> objects;  // text, first line
  std::vector<std::string> warnings;
};

class TrackingReplayTest : public EngineFixture {
 protected:
  // Collects what the cutter hands out, without reading the objects as records. The callback gets
  // a view, and emplace_back copies it into a string of its own, so the result can be compared
  // after the call has ended.
  std::vector<std::pair<std::string, std::size_t>> split(const std::string& text) {
    std::vector<std::pair<std::string, std::size_t>> out;
    TrackingJsonSplitter::ForEachObject(text, [&](std::string_view o, std::size_t line) { out.emplace_back(o, line); });
    return out;
  }
};

TEST_F(TrackingReplayTest, TheSplitterCutsTopLevelObjectsByBraceDepth) {
  const std::vector<SplitCase> cases = {
      {"one per line", "{\"a\":1}\n{\"b\":2}\n", {{"{\"a\":1}", 1}, {"{\"b\":2}", 2}}, {}},
      {"two on one line", "{\"a\":1}{\"b\":{\"c\":2}}", {{"{\"a\":1}", 1}, {"{\"b\":{\"c\":2}}", 1}}, {}},
      {"one over lines", "\r\n  {\"a\":\n  1\n}\r\n", {{"{\"a\":\n  1\n}", 2}}, {}},
      {"braces in a text", "{\"s\":\"}{\"}", {{"{\"s\":\"}{\"}", 1}}, {}},
      {"an escaped quote", "{\"s\":\"a\\\"}\"}", {{"{\"s\":\"a\\\"}\"}", 1}}, {}},
      // An escaped backslash before a quote: the quote ends the text.
      {"an escaped backslash", "{\"s\":\"a\\\\\"}{\"b\":1}", {{"{\"s\":\"a\\\\\"}", 1}, {"{\"b\":1}", 1}}, {}},
      {"lines inside an object count", "{\"a\":\n\n1}\n{\"b\":2}", {{"{\"a\":\n\n1}", 1}, {"{\"b\":2}", 4}}, {}},
      // A nested object may begin a line after ":", "," or "[" without breaking anything.
      {"a nested object begins a line", "{\"a\":[\n{\"x\":1},\n{\"x\":2}],\"b\":\n{\"y\":1}\n}\n{\"c\":1}",
       {{"{\"a\":[\n{\"x\":1},\n{\"x\":2}],\"b\":\n{\"y\":1}\n}", 1}, {"{\"c\":1}", 6}}, {}},
      {"a stray character is dropped", "{\"a\":1}x\n{\"b\":2}", {{"{\"a\":1}", 1}, {"{\"b\":2}", 2}},
       {"无法解析JSON对象: x (line 1)"}},
      {"a stray closing brace", "}{\"a\":1}", {{"{\"a\":1}", 1}}, {"无法解析JSON对象: } (line 1)"}},
      {"stray text at the end", "{\"a\":1}\na b\nc", {{"{\"a\":1}", 1}}, {"无法解析JSON对象: abc (line 2)"}},
      {"an unfinished object", "{\"a\":1}\n{\"b\":", {{"{\"a\":1}", 1}}, {"无法解析JSON对象: {\"b\": (line 2, broken off)"}},
      // A line cut short leaves out itself alone, wherever it was cut.
      {"cut inside a text", "{\"a\":1}\n{\"b\":\"1,2\n{\"c\":3}\n", {{"{\"a\":1}", 1}, {"{\"c\":3}", 3}},
       {"无法解析JSON对象: {\"b\":\"1,2 (line 2, broken off)"}},
      {"cut inside an escape", "{\"b\":\"x\\\n{\"c\":3}", {{"{\"c\":3}", 2}}, {"无法解析JSON对象: {\"b\":\"x\\ (line 1, broken off)"}},
      {"cut after a value", "{\"b\":{\"x\":1}\r\n\r\n{\"c\":3}", {{"{\"c\":3}", 3}},
       {"无法解析JSON对象: {\"b\":{\"x\":1} (line 1, broken off)"}},
      {"cut after a colon", "{\"b\":\n{\"c\":3}\n{\"d\":4}", {{"{\"c\":3}", 2}, {"{\"d\":4}", 3}},
       {"无法解析JSON对象: {\"b\": (line 1, broken off)"}},
      {"cut after a bracket", "{\"b\":[\n{\"c\":{\"e\":[]}}\n\n{\"d\":4}", {{"{\"c\":{\"e\":[]}}", 2}, {"{\"d\":4}", 4}},
       {"无法解析JSON对象: {\"b\":[ (line 1, broken off)"}},
      {"cut after a comma, the last line", "{\"b\":[1,\n{\"c\":3}\n", {{"{\"c\":3}", 2}},
       {"无法解析JSON对象: {\"b\":[1, (line 1, broken off)"}},
      {"a broken object over lines", "{\"b\":\n[1,\n2\n{\"c\":3}", {{"{\"c\":3}", 4}},
       {"无法解析JSON对象: {\"b\":\n[1,\n2 (lines 1-3, broken off)"}},
      {"nothing", "", {}, {}},
  };
  for (const SplitCase& c : cases) {
    // The log is emptied for each row because the warnings are compared as a complete list.
    // Without this, a warning from an earlier row would fail the later ones.
    clearLog();
    EXPECT_EQ(split(c.text), c.objects) << c.name;
    EXPECT_EQ(loggedTexts(engine::LogType::Warning), c.warnings) << c.name;
  }
}

TEST_F(TrackingReplayTest, ObjectsThatDoNotReadAreLoggedAndSkipped) {
  const std::string text = "{\"Input\":2}\n{\"Input\":}\n{\"Head\":5}\n{\"Input\":3}\n";
  std::vector<std::pair<std::int32_t, std::size_t>> read;
  // Split returns how many records reached the callback, not how many objects were cut: four
  // objects here, two records.
  EXPECT_EQ(TrackingJsonSplitter::Split(text, [&](TrackingMainData&& r, std::size_t line) { read.emplace_back(r.Input, line); }),
            2u);
  EXPECT_EQ(read, (std::vector<std::pair<std::int32_t, std::size_t>>{{2, 1}, {3, 4}}));
  const auto warnings = loggedTexts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The
  // reader's own error text stands between the prefix and the quoted JSON and is left unchecked,
  // so its wording may change.
  EXPECT_EQ(warnings[0].rfind("解析JSON时出错: ", 0), 0u);
  EXPECT_NE(warnings[0].find(". JSON内容: {\"Input\":} (line 2)"), std::string::npos);
  EXPECT_NE(warnings[1].find(". JSON内容: {\"Head\":5} (line 3)"), std::string::npos);
}

TEST_F(TrackingReplayTest, WhatIsLeftOutIsQuotedShortWithItsSize) {
  // 10u << 20 is 10485760, the size the warning must name. The braces are all openings, so the
  // depth grows with the length and no object is ever completed.
  const std::string braces(10u << 20, '{');
  const std::string bracesLeftOut = "无法解析JSON对象: " + std::string(200, '{') + "... (10485760 bytes) (line 1, broken off)";
  for (const auto& [text, lines] : std::vector<std::pair<std::string, std::vector<std::size_t>>>{
           {braces, {}}, {braces + "\n{\"Input\":4}\n", {2}}}) {
    clearLog();
    std::vector<std::size_t> read;
    TrackingJsonSplitter::Split(text, [&](TrackingMainData&&, std::size_t line) { read.push_back(line); });
    EXPECT_EQ(read, lines);
    EXPECT_EQ(loggedTexts(engine::LogType::Warning), std::vector<std::string>{bracesLeftOut});
  }

  clearLog();
  const std::string big(1u << 20, 'x');
  // Two different ways of being left out. The first line is stray text outside an object, so its
  // warning has no "broken off". The second is a complete object whose Input is a string, so it is
  // cut whole and refused by the record reader.
  TrackingJsonSplitter::Split(big + "\n{\"Input\":\"" + big + "\"}", [](TrackingMainData&&, std::size_t) {});
  const auto warnings = loggedTexts(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "无法解析JSON对象: " + std::string(200, 'x') + "... (1048576 bytes) (line 1)");
  // The limit covers the whole message, including the error text that comes with the quoted JSON.
  // A reader that put the offending megabyte value into its error would fail here.
  EXPECT_LT(warnings[1].size(), 1000u);
  EXPECT_NE(warnings[1].find("JSON内容: {\"Input\":\"xxx"), std::string::npos);
  // The size is that of the whole object: 10 bytes of {"Input":" before the value, 1048576 of
  // value and 2 for the closing quote and brace, together 1048588.
  EXPECT_NE(warnings[1].find("... (1048588 bytes) (line 2)"), std::string::npos) << warnings[1];
}

TEST_F(TrackingReplayTest, ARecordTakesTheFramesFieldsAndKeepsTheRestAsMade) {
  TrackingMainData r;
  ASSERT_TRUE(TrackingMainData::FromJson(
      R"J({"frameSeq":7,"predictTime":8123456789.0,"TrackerState":"accurate","RGBcamera_Extrinsics":"(0.03)",)J"
      R"J("appState":{"focus":true,"TrackingType":"Body","RobotType":"Adam_U"},"Head":{"pos":"1,2,3","rot":"0,0,0,1"},)J"
      R"J("Controller":{"left":{"axisX":0.5,"axisY":-1,"axisClick":true,"grip":0.25,"trigger":1,"primaryButton":true,)J"
      R"J("secondaryButton":false,"menuButton":true,"pos":"4,5,6","rot":"0,1,0,0"}},)J"
      R"J("Hand":{"leftHand":null,"rightHand":{"isActive":1,"count":26,"scale":1.75,"HandJointLocations":[{"pos":"1,1,1","rot":"0,0,0,1"}]}},)J"
      R"J("Body":{"joints":[{"bone":"pelvis","pos":"0,0.95,0","rot":"0,0,0,1","t":3,"va":"1,2,3,4,5,6","wva":"6,5,4,3,2,1"}]},)J"
      R"J("Motion":{"joints":[{"bone":"LeftFoot","sn":"T0001","pos":"0,0,1","rot":"0,0,0,1","isTracked":true}]},)J"
      R"J("timeStampNs":1717400000123456768,"Input":1})J",
      r));
  // The two time fields are kept as the characters of the file, not as numbers. The trailing ".0"
  // shows it, as a number turned back into text need not keep it.
  EXPECT_EQ(r.predictTime, "8123456789.0");
  EXPECT_EQ(r.timeStampNs, "1717400000123456768");
  EXPECT_EQ(r.TrackerState, "accurate");
  EXPECT_EQ(r.RGBcamera_Extrinsics, "(0.03)");
  EXPECT_TRUE(r.appState.focus);
  EXPECT_EQ(r.Head.pos, "1,2,3");
  EXPECT_EQ(r.Controller.left.axisY, -1.0f);
  EXPECT_TRUE(r.Controller.left.axisClick && r.Controller.left.menuButton && !r.Controller.left.secondaryButton);
  EXPECT_EQ(r.Controller.right.pos, "") << "a side the frame does not carry stays empty";
  // A null hand is accepted and leaves the hand as it was made, with no joints.
  EXPECT_EQ(r.Hand.leftHand.HandJointLocations.size(), 0u);
  EXPECT_EQ(r.Hand.rightHand.scale, 1) << "a decimal scale is cut towards zero";
  EXPECT_EQ(r.Hand.rightHand.count, 26);
  ASSERT_EQ(r.Body.joints.size(), 1u);
  EXPECT_EQ(r.Body.joints[0].t, 3);
  EXPECT_EQ(r.Motion.joints[0].sn, "T0001");
  EXPECT_TRUE(r.Motion.joints[0].isTracked);
  EXPECT_EQ(r.Input, 1);
  // Nothing is converted until asked.
  EXPECT_EQ(r.Head.position, engine::Vector3::zero());
  // ParseRawData turns the stored texts into vectors and quaternions in place. Reading a record
  // does not call it, so code that uses position or rotation must call it first. The call on Body
  // goes on to its joints.
  r.Head.ParseRawData();
  r.Body.ParseRawData();
  EXPECT_EQ(r.Head.position, (engine::Vector3{1, 2, 3}));
  // The six numbers of va are linear velocity, then linear acceleration. In the same way wva ends
  // in the angular acceleration, so "6,5,4,3,2,1" gives 3, 2, 1 below.
  EXPECT_EQ(r.Body.joints[0].velocity, (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(r.Body.joints[0].angularAcceleration, (engine::Vector3{3, 2, 1}));
}

// The four texts of a joint and what they must become. Angular values are not part of the table,
// so wva matters here through its effect on velocity and acceleration.
struct PoseCase {
  const char* name;
  std::string pos, rot, va, wva;
  engine::Vector3 position;
  engine::Quaternion rotation;
  engine::Vector3 velocity, acceleration;
};

TEST_F(TrackingReplayTest, PoseTextsConvertAsTheirPiecesSay) {
  const engine::Vector3 z3{0, 0, 0};
  // A rotation without text stays at four zeros, which is not the identity rotation (0,0,0,1).
  // Code that uses such a rotation has to expect that.
  const engine::Quaternion z4{0, 0, 0, 0};
  // A text with too few numbers is dropped whole instead of filling what it can: "1,2" leaves the
  // position at zero, not at (1,2,0). Numbers beyond those needed are ignored. Velocity and
  // acceleration need both texts: a full va with an empty wva changes nothing, and neither does a
  // va of five numbers.
  const std::vector<PoseCase> cases = {
      {"full", "0.1,-2.5,1E-05", "0,0.7071068,0,0.7071068", "", "", {0.1f, -2.5f, 1e-5f}, {0, 0.7071068f, 0, 0.7071068f}, z3, z3},
      {"two position numbers", "1,2", "0,0,0,1", "", "", z3, {0, 0, 0, 1}, z3, z3},
      {"extra pieces are ignored", "1,2,3,4", "0,0,0,1,9", "", "", {1, 2, 3}, {0, 0, 0, 1}, z3, z3},
      {"no rotation text", "1,2,3", "", "", "", z3, z4, z3, z3},
      {"va without wva", "1,2,3", "0,0,0,1", "1,2,3,4,5,6", "", {1, 2, 3}, {0, 0, 0, 1}, z3, z3},
      {"va and wva", "1,2,3", "0,0,0,1", "1,2,3,4,5,6", "0,0,0,0,0,0", {1, 2, 3}, {0, 0, 0, 1}, {1, 2, 3}, {4, 5, 6}},
      {"short va", "1,2,3", "0,0,0,1", "1,2,3,4,5", "1,1,1,1,1,1", {1, 2, 3}, {0, 0, 0, 1}, z3, z3},
  };
  for (const PoseCase& c : cases) {
    // A fresh joint for each row, because a text that is too short leaves the old value standing
    // and a reused joint would carry over the row before.
    Joint j;
    j.pos = c.pos;
    j.rot = c.rot;
    j.va = c.va;
    j.wva = c.wva;
    j.ParseRawData();
    EXPECT_EQ(j.position, c.position) << c.name;
    EXPECT_EQ(j.rotation, c.rotation) << c.name;
    EXPECT_EQ(j.velocity, c.velocity) << c.name;
    EXPECT_EQ(j.acceleration, c.acceleration) << c.name;
  }
  // A piece must be a plain decimal number from end to end. strtof would take several of these,
  // reading 16 from "0x10", 2.5 from "2.5.1" and 3 from "3f". Unlike a missing number, a malformed
  // one throws.
  for (const char* bad : {"1,x,3", "1,,3", "1,2.5.1,3", "0x10,1,1", "1,2,3f"}) {
    HeadData h;
    h.pos = bad;
    h.rot = "0,0,0,1";
    EXPECT_THROW(h.ParseRawData(), std::invalid_argument) << bad;
  }
  // Spaces around a number are accepted, though other trailing characters are refused above.
  EXPECT_EQ(PoseText::ReadFloat(" 2.5 "), 2.5f);
  EXPECT_EQ(PoseText::ReadFloat("-0"), -0.0f);
}

// ---- the debugging component

class TrackingDataManagerTest : public EngineFixture {
 protected:
  // Puts the file where the component looks for it, replacing an earlier one. Binary mode keeps
  // the line ends as given. The stream is a temporary that closes at the end of the statement, so
  // the file is complete before a test adds the component.
  void writeAsset(const std::string& text) {
    std::filesystem::create_directories(engine::Paths::assetsFolder());
    std::ofstream(engine::Paths::assetsFolder() / TrackingDataManager::kFileName, std::ios::binary) << text;
  }
  // Builds one recorded frame as a line without its line end. Joint i stands at x + i, so frame(2)
  // has joints at 0.5 and 1.5 and a log line can be traced to its joint. The z of -0.0626 has four
  // decimals, so the rounding to three shows in the log.
  static std::string frame(int joints, float x = 0.5f) {
    std::string body;
    for (int i = 0; i < joints; ++i)
      body += fmt::format("{}{{\"bone\":\"b{}\",\"pos\":\"{},1.25,-0.0626\",\"rot\":\"0,0,0,1\"}}", i ? "," : "", i, x + i);
    return "{\"Head\":{\"pos\":\"0,1.6,0\",\"rot\":\"0,0,0,1\"},\"Body\":{\"joints\":[" + body + "]}}";
  }
  std::vector<std::string> infos() { return loggedTexts(engine::LogType::Info); }
};

TEST_F(TrackingDataManagerTest, AHeaderAndThreeFramesAreLoadedConvertedAndLoggedOnePerFrame) {
  writeAsset("{\"timeStampNs\":1,\"SN\":\"X\"}\n" + frame(2) + "\n" + frame(24) + "\n" + frame(1) + "\n");
  auto& manager = scene().create("TrackingDataManager").addComponent<TrackingDataManager>();
  // The first frame loads and splits the file. The records are converted later, and the frames
  // after that log one record each.
  frames(1);
  EXPECT_EQ(infos(), (std::vector<std::string>{"JSON数据已加载，开始解析...", "成功加载 4 个JSON对象"}));
  frames(1);
  EXPECT_TRUE(manager.isProcessing);
  frames(6);
  const std::vector<std::string> log = infos();
  // Eight lines after eight frames: two from loading, one from converting, four for the records
  // and one for the end.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[2], "成功解析 4 帧数据");
  // The number in the message is the engine's frame count, not the index of the record. The first
  // record is the header, which has no Body and so shows zero joints, on engine frame 3.
  EXPECT_EQ(log[3], "帧 3 - 处理 0 个关节:\n");
  EXPECT_EQ(log[4], "帧 4 - 处理 2 个关节:\n关节0: Pos=(0.500,1.250,-0.063) Rot=(0.000,0.000,0.000,1.000)\n"
                    "关节1: Pos=(1.500,1.250,-0.063) Rot=(0.000,0.000,0.000,1.000)\n");
  EXPECT_EQ(log[5].rfind("帧 5 - 处理 24 个关节:\n", 0), 0u);
  // Joint 9 is the tenth, at 0.5 + 9 = 9.5.
  EXPECT_NE(log[5].find("关节9: Pos=(9.500,"), std::string::npos);
  EXPECT_EQ(log[5].find("关节10:"), std::string::npos) << "only the first ten joints";
  EXPECT_EQ(log[7], "所有跟踪数据已处理完毕");
  EXPECT_FALSE(manager.isProcessing);

  clearLog();
  // The reset starts again at the first record without loading or converting anew: the next frame,
  // the ninth, logs the header record and no loading lines.
  manager.ResetProcessing();
  frames(1);
  EXPECT_EQ(infos(), (std::vector<std::string>{"帧 9 - 处理 0 个关节:\n"}));
}

TEST_F(TrackingDataManagerTest, AMissingFileGivesOneErrorAndARecordThatDoesNotConvertNamesItsLine) {
  // No asset has been written at this point. Three frames pass so that an error repeated on each
  // frame would show.
  scene().create("TrackingDataManager").addComponent<TrackingDataManager>();
  frames(3);
  EXPECT_EQ(loggedTexts(engine::LogType::Error),
            (std::vector<std::string>{"No Find File: " + (engine::Paths::assetsFolder() / TrackingDataManager::kFileName).string()}));
  EXPECT_TRUE(infos().empty());

  restart();
  clearLog();
  writeAsset("{\"SN\":\"X\"}\n" + frame(1) + "\n\n{\"Head\":{\"pos\":\"0,one,0\",\"rot\":\"0,0,0,1\"}}\n");
  auto& manager = scene().create("TrackingDataManager").addComponent<TrackingDataManager>();
  frames(5);
  EXPECT_FALSE(manager.isProcessing);
  const auto errors = loggedTexts(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("line 4"), std::string::npos) << errors[0];
  // One record that does not convert stops the whole playback: the two good records before it are
  // not logged either.
  EXPECT_EQ(countLogged("帧 ", engine::LogType::Info), 0);
}

// ---- the round trip through a real recording

// Every field of a record, numbers by their bits.
std::string dump(const TrackingMainData& r) {
  std::string out;
  // The bit pattern is written rather than the value, so 0 and -0 differ in the dump, although
  // they compare equal as floats.
  const auto f = [&](float v) { out += fmt::format("{:08x},", std::bit_cast<std::uint32_t>(v)); };
  // The debug format adds quotes and escapes, so a comma or quote inside a text cannot be mistaken
  // for the end of a field.
  const auto t = [&](const std::string& v) { out += fmt::format("{:?},", v); };
  const auto i = [&](std::int64_t v) { out += fmt::format("{},", v); };
  const auto v3 = [&](const engine::Vector3& v) { f(v.x), f(v.y), f(v.z); };
  const auto q4 = [&](const engine::Quaternion& q) { f(q.x), f(q.y), f(q.z), f(q.w); };
  t(r.predictTime), t(r.TrackerState), t(r.RGBcamera_Extrinsics), i(r.appState.focus);
  t(r.Head.pos), t(r.Head.rot), i(r.Head.status), v3(r.Head.position), q4(r.Head.rotation);
  for (const LorR_Controller* c : {&r.Controller.left, &r.Controller.right}) {
    f(c->axisX), f(c->axisY), i(c->axisClick), f(c->grip), f(c->trigger), i(c->primaryButton);
    i(c->secondaryButton), i(c->menuButton), t(c->pos), t(c->rot), v3(c->position), q4(c->rotation);
  }
  for (const HandData_LR* h : {&r.Hand.leftHand, &r.Hand.rightHand}) {
    // The brackets mark where each joint list begins and ends. Without them, a joint that moved
    // from one hand to the other could leave the dump hard to tell apart.
    i(h->isActive), i(h->count), i(h->scale), out += "[";
    for (const HandJoint& j : h->HandJointLocations) t(j.pos), t(j.rot), i(j.s), i(j.r), v3(j.position), q4(j.rotation);
    out += "]";
  }
  out += "[";
  for (const Joint& j : r.Body.joints) {
    t(j.bone), t(j.pos), t(j.rot), i(j.t), t(j.va), t(j.wva), v3(j.position), q4(j.rotation);
    v3(j.velocity), v3(j.acceleration), v3(j.angularVelocity), v3(j.angularAcceleration);
  }
  out += "][";
  for (const MotionJoint& j : r.Motion.joints) {
    t(j.bone), t(j.sn), t(j.pos), t(j.rot), i(j.isTracked), t(j.va), t(j.wva), v3(j.position), q4(j.rotation);
    v3(j.velocity), v3(j.acceleration), v3(j.angularVelocity), v3(j.angularAcceleration);
  }
  out += "]";
  t(r.timeStampNs), i(r.Input);
  return out;
}

class TrackingReplayRoundTrip : public SessionFixture {
 protected:
  // The tracking file of a recording of `ticks` ticks in body tracking with both hands, the clock
  // going on by a tick and `extra` seconds each.
  std::string recordBodyAndHands(int ticks, double extra = 0) {
    // The order counts: the session is built first, and tracking type, hand tracking and input
    // device are set before the recording starts, so the first frame already carries body and
    // hands. The file is read after the recording has been stopped.
    build();
    Robot::TrackingData::SetTrackingType(Robot::TrackingData::TrackingType::Body);
    Robot::TrackingData::SetHandTrackingOn(true);
    sim.activeInput = hxr::ActiveInputDevice::HandTrackingActive;
    session->StartRecord();
    for (int i = 0; i < ticks; ++i) {
      clockSeconds += 1.0 / 60.0 + extra;
      frames(1);
    }
    recorder->StopRecord();
    return readFile(trackingFile());
  }

  // What one way of reading made of a text. Records are held as dumps, so the defaulted comparison
  // covers the fields, the line numbers and the warnings together.
  struct Reading {
    std::vector<std::pair<std::size_t, std::string>> records;  // line, every field
    std::vector<std::string> warnings;
    bool operator==(const Reading&) const = default;
  };

  // Split, which reads the objects it can the quick way, against the cutter and the thorough
  // reader alone: the same records on the same lines and the same warnings.
  void expectSameReading(const std::string& text, const std::string& label) {
    Reading quick;
    // The log is emptied before each of the two passes, so each warning list belongs to one way of
    // reading.
    clearLog();
    const std::size_t count = TrackingJsonSplitter::Split(
        text, [&](TrackingMainData&& r, std::size_t line) { quick.records.emplace_back(line, dump(r)); });
    quick.warnings = loggedTexts(engine::LogType::Warning);
    Reading thorough;
    clearLog();
    TrackingJsonSplitter::ForEachObject(text, [&](std::string_view object, std::size_t line) {
      TrackingMainData r;
      // An object that ReadRecord refuses adds no record. Its warning still lands in the log and
      // is compared below. A new record per object keeps fields of the last one from leaking in.
      if (TrackingJsonSplitter::ReadRecord(object, line, r)) thorough.records.emplace_back(line, dump(r));
    });
    thorough.warnings = loggedTexts(engine::LogType::Warning);
    EXPECT_EQ(count, quick.records.size()) << label;
    EXPECT_TRUE(quick == thorough) << label << "\n" << text.substr(0, 2000);
  }
};

std::string poseText(std::initializer_list<float> values) {
  std::string out;
  char buf[64];
  for (const float v : values) {
    if (!out.empty()) out += ',';
    // writeRoundTrip returns the number of characters written, and append takes that many from the
    // buffer, so no terminating zero is needed. The arguments are evaluated before append reads
    // the buffer.
    out.append(buf, Robot::NumberText::writeRoundTrip(buf, sizeof buf, v));
  }
  return out;
}

// Every piece of a pose text is the float that its text denotes, read once and rounded once.
void expectExact(const std::string& text, std::initializer_list<float> values) {
  std::size_t start = 0;
  for (const float v : values) {
    // For the last piece find gives npos, and min turns that into the end of the text. For "1,2,3"
    // the ends are 1, 3 and 5. The text needs at least as many pieces as there are values: one too
    // few puts start past the end, and substr throws.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string piece = text.substr(start, comma - start);
    EXPECT_EQ(v, std::strtof(piece.c_str(), nullptr)) << piece;
    start = comma + 1;
  }
}

TEST_F(TrackingReplayRoundTrip, AFileWrittenByTheRecordingReadsBackToTheSamePoses) {
  const std::string text = recordBodyAndHands(30, 0.000137);

  std::vector<TrackingMainData> records;
  TrackingJsonSplitter::Split(text, [&](TrackingMainData&& r, std::size_t) { records.push_back(std::move(r)); });
  // The header line counts as a record too, so this asks for at least 28 frames.
  ASSERT_GE(records.size(), 29u);
  EXPECT_EQ(records[0].Body.joints.size(), 0u) << "the header line is a record with no joints";
  int poses = 0;
  // Starts at 1 to step over the header record, which has no joints and would fail the counts
  // below.
  for (std::size_t k = 1; k < records.size(); ++k) {
    TrackingMainData& r = records[k];
    r.Head.ParseRawData();
    r.Controller.ParseRawData();
    r.Hand.ParseRawData();
    r.Body.ParseRawData();
    ASSERT_EQ(r.Body.joints.size(), 24u);
    ASSERT_EQ(r.Hand.leftHand.HandJointLocations.size(), 26u);
    // Checks both directions: the text must give these floats, and writing the floats again must
    // give the same text, character for character.
    auto check = [&](const std::string& pos, const std::string& rot, const engine::Vector3& p, const engine::Quaternion& q) {
      expectExact(pos, {p.x, p.y, p.z});
      expectExact(rot, {q.x, q.y, q.z, q.w});
      EXPECT_EQ(poseText({p.x, p.y, p.z}), pos);
      EXPECT_EQ(poseText({q.x, q.y, q.z, q.w}), rot);
      ++poses;
    };
    check(r.Head.pos, r.Head.rot, r.Head.position, r.Head.rotation);
    check(r.Controller.left.pos, r.Controller.left.rot, r.Controller.left.position, r.Controller.left.rotation);
    for (const Joint& j : r.Body.joints) check(j.pos, j.rot, j.position, j.rotation);
    for (const HandJoint& j : r.Hand.rightHand.HandJointLocations) check(j.pos, j.rot, j.position, j.rotation);
  }
  // Head, left controller and 24 body joints make 26 poses a frame, or 780 in 30 frames. Passing
  // 1000 therefore needs the right hand's joints as well, whose number is not asserted above.
  EXPECT_GT(poses, 1000);
}

// A recording with one of its frames cut short, at places of every kind: that frame alone is left
// out, with a warning naming its line, and every other frame still reads.
TEST_F(TrackingReplayRoundTrip, AFrameCutShortIsLeftOutAloneAndNamed) {
  const std::string recording = recordBodyAndHands(20);
  std::vector<std::string> lines;
  {
    std::istringstream in(recording);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Twelve lines guarantee that a whole line follows the torn one, so the splitter has to find its
  // way back.
  ASSERT_GE(lines.size(), 12u);
  const std::string& torn = lines[10];  // line 11
  std::vector<std::size_t> cuts;
  // Each cut falls just behind the given piece: after a colon, after a bracket, at the start of a
  // list element, inside a text, inside the word true and after nested objects have closed.
  for (const std::string_view after : {"\"Head\":", "\"joints\":[", "},{", "\"pos\":\"", "\"focus\":tr", "}}"}) {
    ASSERT_NE(torn.find(after), std::string::npos) << after;
    cuts.push_back(torn.find(after) + after.size());
  }
  // Beginning at 1 keeps at least the opening brace, since an empty line would give no warning.
  // The step of 97 spreads further cuts over the line, and the last cut takes off nothing but the
  // closing brace.
  for (std::size_t cut = 1; cut < torn.size(); cut += 97) cuts.push_back(cut);
  cuts.push_back(torn.size() - 1);

  for (const std::size_t cut : cuts) {
    // Makes sure that something is really missing. A piece found at the very end of the line would
    // leave the frame whole, and no warning would come.
    ASSERT_LT(cut, torn.size());
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) text += (k == 10 ? torn.substr(0, cut) : lines[k]) + "\n";
    clearLog();
    std::vector<std::size_t> read;
    TrackingJsonSplitter::Split(text, [&](TrackingMainData&&, std::size_t line) { read.push_back(line); });
    std::vector<std::size_t> expected;
    for (std::size_t k = 1; k <= lines.size(); ++k)
      if (k != 11) expected.push_back(k);
    EXPECT_EQ(read, expected) << "cut after " << torn.substr(0, cut).substr(cut > 20 ? cut - 20 : 0);
    const auto warnings = loggedTexts(engine::LogType::Warning);
    // One warning for each cut: the torn frame must be reported once and not in several fragments.
    ASSERT_EQ(warnings.size(), 1u) << cut;
    EXPECT_NE(warnings[0].find("(line 11, broken off)"), std::string::npos) << warnings[0];
  }
}

// Texts of every kind the records may meet, read by Split as by the thorough reader alone.
TEST_F(TrackingReplayRoundTrip, TheQuickReadingGivesWhatTheThoroughReadingGives) {
  const std::vector<std::string> texts = {
      R"({"frameSeq":1,"predictTime":8135377666.66667,"Motion":{"joints":[{"bone":"LeftFoot","sn":"T0001","pos":"0,0,1",)"
      R"("rot":"0,0,0,1","isTracked":true,"va":"1,2,3,4,5,6","wva":"6,5,4,3,2,1"},null,{"isTracked":false}]},"Input":3})",
      R"({"Head":{"pos":"1,2,3","rot":"0,0,0,1","status":7},"Hand":{"leftHand":{"isActive":1,"count":26,"scale":1.75,)"
      R"("HandJointLocations":[{"pos":"1,1,1","rot":"0,0,0,1","s":2,"r":-3}]},"rightHand":null}})",
      // Numbers: signs of zero, exponents, the edges of the ranges, whole numbers beyond 64 bits.
      R"({"predictTime":-0,"timeStampNs":-0.0,"Input":-0,"Controller":{"left":{"axisX":-0,"axisY":-0.0,"grip":1E-05}}})",
      R"({"Controller":{"left":{"trigger":3.4e39}}})", R"({"Controller":{"left":{"trigger":1e400}}})",
      R"({"predictTime":99999999999999999999,"timeStampNs":18446744073709551615,"Input":2147483647})",
      R"({"Input":-2147483648})", R"({"Input":2147483648})", R"({"Input":2147483647.9})", R"({"Input":-2147483648.5})",
      R"({"Input":1e2,"Head":{"status":-7.9}})", R"({"x":1e400})", R"({"x":1e-400,"Input":4})", R"({"x":2.5e-310})",
      R"({"Input":01})", R"({"Input":1.})", R"({"Input":.5})", R"({"Input":+1})", R"({"Input":-})", R"({"Input":1e})",
      // Strings: escapes, characters beyond ASCII, control characters, DEL.
      R"({"TrackerState":"a\"b","Head":{"pos":"\u0031,2,3","rot":"0,0,0,1"}})", R"({"TrackerState":"\u00e9t\u00e9"})",
      "{\"TrackerState\":\"été\"}", "{\"TrackerState\":\"\xff\"}", "{\"TrackerState\":\"a\x01\"}", "{\"TrackerState\":\"a\x7f\"}",
      R"({"TrackerState":"\ud800"})", R"({"b\u006fdy":1,"Body":{"joints":[{"bone":"a\/b"}]}})",
      // Members of the wrong kind, null, twice, unknown with anything inside.
      R"({"Head":null,"Body":{"joints":null},"Motion":{"joints":[null]},"appState":{"focus":null}})",
      R"({"Head":5})", R"({"Head":[1]})", R"({"Body":{"joints":{}}})", R"({"Body":{"joints":[1]}})", R"({"Body":{"joints":[[]]}})",
      R"({"Input":"7"})", R"({"TrackerState":true})", R"({"TrackerState":{}})", R"({"appState":{"focus":1}})",
      R"({"Controller":{"left":{"grip":"x"}}})", R"({"Controller":{"left":{"axisClick":"true"}}})",
      R"({"Motion":{"joints":[{"sn":"T1"}]},"Motion":{"joints":[{"sn":"T2"},{"sn":"T3"}]},"Head":{"pos":"1"},"Head":{"rot":"2"}})",
      R"({"extra":{"Head":{"pos":"9,9,9"},"list":[1,{"a":[2,true,false,null,"x",-1.5e3]}],"e":{},"f":[]}})",
      R"({"extra":[1,,2]})", R"({"extra":[1,2,]})", R"({"extra":{"a":1,}})", R"({"a":1,})", R"({,})", R"({"a" 1})",
      R"({"extra":tru})", R"({"extra":nul})", R"({"extra":nullx})", R"({"Head":nul})", R"({"a":"b"   ,  "c" : 1 })",
      "{\"a\":\f1}", "{\"a\":\v1}", "{\"a\"\t:\r\n1}",
      // Nesting deeper than the quick reader goes, and layouts over lines.
      std::string("{\"x\":") + std::string(70, '[') + std::string(70, ']') + "}", std::string(70, '{') + std::string(70, '}'),
      "{\"Head\":\n  {\"pos\": \"1,2,3\",\n   \"rot\": \"0,0,0,1\"}\n}\n{\"Input\":2}{\"Input\":3}\n\n x {\"Input\":4}",
  };
  // This asks that both ways agree, not that a text is accepted: for a malformed one, agreement
  // means no record and the same warning.
  for (const std::string& text : texts) expectSameReading(text, text.substr(0, 200));
}

// A real recording, whole, with bytes changed, dropped or doubled at random places, and cut short.
TEST_F(TrackingReplayRoundTrip, TheQuickReadingGivesWhatTheThoroughReadingGivesForARecordingAndItsMutants) {
  const std::string recording = recordBodyAndHands(3);
  ASSERT_GT(recording.size(), 10000u);
  expectSameReading(recording, "the recording");
  // The quick way takes every line the recording wrote, whole.
  TrackingRecordReader reader;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    TrackingMainData r;
    const auto extent = reader.Read(line, r);
    ASSERT_TRUE(extent.has_value()) << line.substr(0, 200);
    // The extent must reach the end of the line, so the record was taken whole and not just a
    // first part of it.
    EXPECT_EQ(extent->length, line.size());
  }

  // The fixed seed gives the same mutants on each run with the same standard library. The engine's
  // numbers are set by the standard, but how the distribution maps them is not.
  std::mt19937 random(20270101);
  // Replacement bytes that matter to a JSON reader: structure, quotes, escapes, line ends, parts
  // of numbers and words, two control characters and a lone lead byte of a two-byte UTF-8
  // character.
  const std::string bytes = "{}[]\":,\\\n -+.0159eEntf\x01\x7f\xc3";
  for (int k = 0; k < 400; ++k) {
    // Each mutant starts from the untouched recording, so it differs in one place and a failure
    // can be traced to it.
    std::string text = recording;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
    // The four kinds take turns, a hundred mutants each: replace one byte, drop 1 to 7 bytes,
    // double 1 to 11 bytes, or cut the text short. For k = 5 six bytes go. Near the end erase and
    // substr take what is left, and a cut at 0 gives an empty text.
    switch (k % 4) {
      case 0: text[at] = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)]; break;
      case 1: text.erase(at, 1 + k % 7); break;
      case 2: text.insert(at, text.substr(at, 1 + k % 11)); break;
      default: text.resize(at); break;
    }
    expectSameReading(text, fmt::format("mutant {} at {}", k, at));
  }
}

}  // namespace

namespace {

// Reading goes member by member; what the frame does not carry (or carries as null) stays as made,
// unknown members are skipped whatever they hold, and a member of the wrong kind refuses the text.
TEST(TrackingMainDataReading, MembersOfEveryKindAndTheOnesThatRefuseTheText) {
  TrackingMainData r;
  ASSERT_TRUE(TrackingMainData::FromJson(
      R"J({"extra":{"Head":{"pos":"9,9,9"},"list":[1,{"a":[2]}]},"Head":null,"Input":-7,"timeStampNs":12,)J"
      R"J("Body":{"joints":[null,{"bone":"pelvis","unknown":[1,2]}]},"Hand":{"rightHand":{"scale":-2.9,"count":4294967295.0e-10}},)J"
      R"J("Motion":{"joints":[{"sn":"T1"}]},"Motion":{"joints":[{"sn":"T2"},{"sn":"T3"}]}})J",
      r));
  // Two rules at once: null leaves Head as made, and the Head inside the unknown member "extra" is
  // not mistaken for the real one, which would give "9,9,9".
  EXPECT_EQ(r.Head.pos, "");
  EXPECT_EQ(r.Input, -7);
  EXPECT_EQ(r.timeStampNs, "12");
  ASSERT_EQ(r.Body.joints.size(), 2u);
  EXPECT_EQ(r.Body.joints[0].bone, "") << "a null entry is an entry made as new";
  EXPECT_EQ(r.Body.joints[1].bone, "pelvis");
  // Cut towards zero, so -2.9 becomes -2, where rounding down would give -3.
  EXPECT_EQ(r.Hand.rightHand.scale, -2);
  // The second list replaces the first instead of being added to it, which would give three
  // joints.
  ASSERT_EQ(r.Motion.joints.size(), 2u) << "a member given twice: the last one holds";
  EXPECT_EQ(r.Motion.joints[1].sn, "T3");

  // Well-formed JSON of the wrong kind, a number outside the 32-bit range, text after the object
  // and an object cut short all end in an exception.
  for (const char* refused : {R"({"Head":5})", R"({"Head":[1]})", R"({"Body":{"joints":{}}})", R"({"Body":{"joints":[1]}})",
                              R"({"Input":"7"})", R"({"Input":3000000000})", R"({"TrackerState":true})",
                              R"({"appState":{"focus":1}})", R"({"Controller":{"left":{"grip":"x"}}})", R"({"a":1}x)",
                              R"({"a":)"}) {
    TrackingMainData bad;
    EXPECT_THROW(TrackingMainData::FromJson(refused, bad), std::exception) << refused;
  }
  // Valid JSON that is not an object is reported by a false result and not by an exception, so a
  // caller has to deal with both outcomes.
  for (const char* notObject : {"5", "null", "[1]", "\"text\""}) {
    TrackingMainData none;
    EXPECT_FALSE(TrackingMainData::FromJson(notObject, none)) << notObject;
  }
}

}  // namespace
