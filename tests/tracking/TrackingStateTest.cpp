// The state every record carries: the robot choice and tracker map, the body bone names, the
// tracker settings; and the small helpers of Utils.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>

#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "tests/support/EngineFixture.h"
#include "tracking/PreviewTracker.h"
#include "tracking/Robot_Console.h"
#include "tracking/TrackerSetting.h"
#include "tracking/Utils.h"

using namespace testing_support;

namespace {

// Checks the scene components that hold tracking state, and the Utils helpers, each on its own.
// The component tests build just the object they need, and its Ins pointer is set as soon as the
// component is added. Work that a component does on a frame, and the effect of destroying one, is
// checked after frames(1). Most Utils tests run without the engine; the log test uses this fixture
// because it reads the captured log.
class TrackingStateTest : public EngineFixture {};

TEST_F(TrackingStateTest, TheBodyBoneTableCoversTheTwentyFourJoints) {
  PreviewTracker& rig = scene().create("PreviewTracker").addComponent<PreviewTracker>();
  EXPECT_EQ(PreviewTracker::Ins, &rig);
  const char* names[] = {"pelvis",   "l-hip",    "r-hip",      "spine-01",   "l-knee",  "r-knee",
                         "spine-02", "l-ankle",  "r-ankle",    "spine-03",   "l-foot",  "r-foot",
                         "neck",     "l-collar", "r-collar",   "head",       "l-shoulder", "r-shoulder",
                         "l-elbow",  "r-elbow",  "l-wrist",    "r-wrist",    "l-hand",  "r-hand"};
  // The position in the array is the body joint index, so the order matters as much as the names.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(rig.GetBone(i), names[i]) << i;
  EXPECT_EQ(rig.GetBone(15), "head");
  // An index just past either end gives an empty name instead of failing.
  EXPECT_EQ(rig.GetBone(24), "");
  EXPECT_EQ(rig.GetBone(-1), "");
}

TEST_F(TrackingStateTest, TheTrackerMapDistinguishesNoEntryFromNull) {
  Robot_Console& console = scene().create("Robot_Console").addComponent<Robot_Console>();
  EXPECT_EQ(Robot_Console::Ins, &console);
  EXPECT_EQ(console.RobotType, "");
  EXPECT_EQ(console.Bonelist, (std::vector<std::string>{"Null", "LeftElbow", "RightElbow", "Pelvis", "LeftHand",
                                                         "RightHand", "LeftFoot", "RightFoot"}));
  // A null pointer means that nothing was ever chosen for this serial number. The text "Null"
  // further down is a real entry, so callers have to test the pointer before reading it.
  EXPECT_EQ(console.GetMappingBone("T0001"), nullptr);
  console.SelectMappingValue("T0001", "LeftHand");
  EXPECT_TRUE(loggedContains("Selected SN: T0001, Bone: LeftHand", engine::LogType::Error));
  ASSERT_NE(console.GetMappingBone("T0001"), nullptr);
  EXPECT_EQ(*console.GetMappingBone("T0001"), "LeftHand");
  // Choosing again for the same serial number overwrites its entry; it does not remove it.
  console.SelectMappingValue("T0001", "Null");
  ASSERT_NE(console.GetMappingBone("T0001"), nullptr);
  EXPECT_EQ(*console.GetMappingBone("T0001"), "Null");
  EXPECT_EQ(console.GetMappingBone("T0002"), nullptr);

  // Filling the list again replaces it rather than growing it.
  console.MappingInit();
  // Adding the component had already filled the list, so appending would give 16.
  EXPECT_EQ(console.Bonelist.size(), 8u);
}

TEST_F(TrackingStateTest, TheTrackerSettingsPanelStartsAccurateAndSwitchesItsTogglesOn) {
  engine::SceneObject& panel = scene().create("TrackerSetting");
  auto& head = scene().create("HeadTog", &panel).addComponent<engine::Toggle>();
  auto& hands = scene().create("HandTrackingTog", &panel).addComponent<engine::Toggle>();
  TrackerSetting& setting = panel.addComponent<TrackerSetting>();
  // The toggles are assigned before the first frame, which is when the component switches them on.
  setting.HeadTog = &head;
  setting.HandTrackingTog = &hands;
  int changes = 0;
  head.onValueChanged().addListener([&](bool) { ++changes; });
  EXPECT_EQ(TrackerSetting::Ins, &setting);
  EXPECT_EQ(setting.TrackerState, TrackerState::accurate);
  frames(1);
  EXPECT_TRUE(head.isOn());
  EXPECT_TRUE(hands.isOn());
  // The listener was added before the frame, so it sees the switch-on, and sees it exactly once.
  EXPECT_EQ(changes, 1);
}

TEST_F(TrackingStateTest, TheFirstTrackerCountIsKeptAndLaterOnesReplaceEachOther) {
  TrackerSetting& setting = scene().create("TrackerSetting").addComponent<TrackerSetting>();
  setting.SetTrackerNum(3);
  setting.SetTrackerNum(2);
  // The first count, 3, stays in TrackerNum, while currentNum follows the latest call: 2, then 1.
  EXPECT_EQ(setting.TrackerNum, 3);
  EXPECT_EQ(setting.currentNum, 2);
  setting.SetTrackerNum(1);
  EXPECT_EQ(setting.TrackerNum, 3);
  EXPECT_EQ(setting.currentNum, 1);
  EXPECT_TRUE(setting.isChecking);
  setting.QuitApp();
  // Quitting is just a request recorded by the engine, so the test can go on and read it.
  EXPECT_TRUE(eng().quitRequested());
}

TEST_F(TrackingStateTest, SingletonsAreClearedOnlyByTheirOwnDestruction) {
  Robot_Console& first = scene().create("A").addComponent<Robot_Console>();
  Robot_Console& second = scene().create("B").addComponent<Robot_Console>();
  // The component added last takes over the pointer.
  EXPECT_EQ(Robot_Console::Ins, &second);
  scene().destroy(first.object());
  frames(1);
  // Ins no longer pointed to the destroyed component, so it must keep the second one; clearing it
  // regardless would lose a live instance.
  EXPECT_EQ(Robot_Console::Ins, &second);
  scene().destroy(second.object());
  frames(1);
  EXPECT_EQ(Robot_Console::Ins, nullptr);
}

TEST(UtilsTest, TimestampsCarryTheRoundingOfAMillisecondDouble) {
  using Robot::Utils;
  struct Case {
    std::int64_t ticks;
    std::int64_t ns;
  };
  // Ticks are 100 ns and pass through a double in milliseconds. Near 1.7e18 ns doubles are 256
  // apart, so 17174000001234568 ticks, exactly 1717400000123456800 ns, come out 32 lower. The next
  // tick gives the same result, because the millisecond value was already rounded.
  const Case cases[] = {
      {0, 0},
      {1, 100},
      {10'000, 1'000'000},
      {17174000001234568, 1717400000123456768},
      {17174000001234569, 1717400000123456768},  // same 256 ns step
  };
  for (const Case& c : cases) EXPECT_EQ(Utils::TimestampFromTicks(c.ticks), c.ns) << c.ticks;
  // Present-day readings land on multiples of 256 ns and never go backwards.
  std::int64_t previous = 0;
  for (std::int64_t t = 17174000001234000; t < 17174000001236000; t += 7) {
    const std::int64_t ns = Utils::TimestampFromTicks(t);
    EXPECT_EQ(ns % 256, 0);
    // Equal neighbours are allowed, since rounding can map different readings to one step.
    EXPECT_GE(ns, previous);
    previous = ns;
  }
  const std::int64_t now = Utils::GetCurrentTimestamp();
  // Guards the unit: the same moment given in ticks or milliseconds would be far below this bound.
  EXPECT_GT(now, 1'700'000'000'000'000'000);
  EXPECT_LE(now, Utils::GetCurrentTimestamp());
}

TEST(UtilsTest, PortHelpersAgreeWithTheSystem) {
  using Robot::Utils;
  // A port handed out is free the moment after, unless another program on the machine (a parallel
  // test) took it in between: one of a few tries must find it free, or the two helpers disagree.
  bool freeWhenHandedOut = false;
  // Stops at the first port found free; failing takes 20 misses in a row.
  for (int attempt = 0; attempt < 20 && !freeWhenHandedOut; ++attempt) {
    const int port = Utils::GetAvailablePort();
    ASSERT_GT(port, 0);
    freeWhenHandedOut = Utils::IsPortAvailable(port);
  }
  EXPECT_TRUE(freeWhenHandedOut);

  // A port someone listens on is not available.
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  // Zeroed, so the port is 0 and the system picks a free one at bind.
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(held, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
  ASSERT_EQ(::listen(held, 1), 0);
  socklen_t length = sizeof where;
  // Reads back the port the system chose. It arrives in network byte order, hence the ntohs below.
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&where), &length), 0);
  EXPECT_FALSE(Utils::IsPortAvailable(ntohs(where.sin_port)));
  ::close(held);

  // Cut to 16 bits, 70000 would become 4464 and -1 would become 65535, both valid ports, so the
  // range has to be checked on the full number.
  EXPECT_FALSE(Utils::IsPortAvailable(70000));
  EXPECT_FALSE(Utils::IsPortAvailable(-1));
  EXPECT_FALSE(Utils::GetLocalIPv4().empty());
}

TEST(UtilsTest, CameraTextsAreScientificNumbersJoinedByCommas) {
  using Robot::Utils;
  // One digit, sixteen decimals and a signed exponent of at least three digits, as in
  // 1.2345000000000000E+003.
  const std::regex number(R"(-?[0-9]\.[0-9]{16}E[+-][0-9]{3,})");
  // Checks every part against the pattern and returns how many there were. Empty text counts as
  // one part and fails the match.
  auto numbers = [&](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
      const std::size_t comma = text.find(',', at);
      // At the last part comma is npos; substr cuts the oversized length at the end of the text,
      // so that part is kept before the loop ends.
      parts.push_back(text.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    for (const auto& p : parts) EXPECT_TRUE(std::regex_match(p, number)) << p;
    return parts.size();
  };
  EXPECT_GE(numbers(Utils::GetCameraIntrinsicsStrE(2048, 768)), 4u);
  const std::string extrinsics = Utils::GetCameraExtrinsicsStrE();
  const std::size_t bar = extrinsics.find('|');
  ASSERT_NE(bar, std::string::npos);
  // Exactly one bar is allowed, with sixteen numbers on either side of it.
  EXPECT_EQ(extrinsics.find('|', bar + 1), std::string::npos);
  EXPECT_EQ(numbers(extrinsics.substr(0, bar)), 16u);
  EXPECT_EQ(numbers(extrinsics.substr(bar + 1)), 16u);
}

TEST(UtilsTest, TheHeadsetModelComesFromTheControllerType) {
  SimulatedHeadset sim;
  // This test has no fixture, so it installs the simulator itself and remembers the backend it
  // replaces.
  HeadsetBackend* previous = HeadsetBackend::install(&sim);
  EXPECT_TRUE(Robot::Utils::IsHeadsetModelU());
  sim.deviceType = hxr::ControllerDeviceType::HEADSET_MODEL_T;
  EXPECT_FALSE(Robot::Utils::IsHeadsetModelU());
  // The simulator is local, so the backend pointer would dangle after the test. The EXPECT checks
  // above do not return on failure, so this line is still reached.
  HeadsetBackend::install(previous);
}

TEST_F(TrackingStateTest, WriteLogTagsItsLine) {
  Robot::Utils::WriteLog("Tag", "message");
  // The parts are separated by tabs, with a fixed prefix in front of the caller's tag.
  EXPECT_TRUE(loggedContains("[Velmora]\tTag\tmessage", engine::LogType::Info));
}

}  // namespace
