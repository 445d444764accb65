// The 60 Hz tick: how frame deltas become ticks, the sequence number, the order of send and file
// line, and the errors a tick survives.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/tracking/RecordRGBMP4TestAccess.h"
#include "tests/tracking/TrackingSceneFixture.h"
#include "tests/tracking/UdpTestReceiver.h"
#include "engine/Time.h"
#include "tracking/RecordRGBMP4.h"
#include "tracking/ScenesManager.h"
#include "tracking/UDPJsonSender.h"

using namespace testing_support;
using Robot::TrackingData;

namespace {

// Drives the tick component through simulated frames and checks what comes out of it: the sequence
// number, the datagrams at a local receiver, the lines of an open tracking file and the error log.
// Real frame time gathers in an accumulator and is paid out in ticks of SEND_INTERVAL, at most 12
// for one frame. A number is spent once its record is encoded, so a failed sample leaves it to the
// next tick, while a missing sender uses it up. Tests that count datagrams call connect() first,
// because the stream starts out stopped.
class TickPumpTest : public TrackingSceneFixture {
 protected:
  void SetUp() override {
    TrackingSceneFixture::SetUp();
    sender = &scene().create("UDPJsonSender").addComponent<UDPJsonSender>();
    tick = &scene().create("RecordRGBMP4").addComponent<RecordRGBMP4>();
  }

  // Address and port go in before StartSend, so the stream has its target when it starts. A failed
  // ASSERT leaves only this helper; the calling test carries on.
  void connect() {
    sender->OnIPInputEndEdit("127.0.0.1");
    sender->OnPortInputEndEdit(std::to_string(receiver.port()));
    sender->StartSend();
    ASSERT_TRUE(sender->isSend());
  }

  // Counts over the whole log kept so far, so a test that wants the figure for one step has to
  // clear the log before it.
  int errorsContaining(const std::string& part) {
    int n = 0;
    for (const auto& m : logged())
      if (m.type == engine::LogType::Error && m.text.find(part) != std::string::npos) ++n;
    return n;
  }

  // The record must open with the frameSeq key, since that many characters are skipped unchecked.
  // stoi then stops at the first non-digit: {"frameSeq":31,... gives 31.
  static std::int32_t seqOf(const std::string& record) {
    return std::stoi(record.substr(std::string("{\"frameSeq\":").size()));
  }

  UdpTestReceiver receiver;
  UDPJsonSender* sender = nullptr;
  RecordRGBMP4* tick = nullptr;
};

TEST_F(TickPumpTest, FrameDeltasBecomeWholeTicksWithinTheCap) {
  struct Case {
    const char* name;
    double delta;
    int frames;
    int ticks;
    // Game time's settings: the tick reads real time, so neither may change the count.
    double timeScale = 1.0;
    double largestDelta = 1.0 / 3.0;
  };
  // With game time capped at 1/30 s, a frame of 0.1 s would yield 2 ticks. The table expects 6,
  // which only the uncapped real delta gives.
  constexpr double appLargestDelta = ScenesManager::kLargestDelta;
  // The counts follow from min(delta, 0.2 s) * 60 per frame: a stall of 5 s gives 12 ticks, and
  // two of 0.25 s give 12 each, not 15. Sixteen frames of 1 ms stay below the 16.7 ms of a tick;
  // the seventeenth crosses it.
  const Case cases[] = {
      {"frames of 1/60 s", 1.0 / 60.0, 10, 10},
      {"frames of 1/120 s", 1.0 / 120.0, 10, 5},
      {"frames of 1/30 s", 1.0 / 30.0, 3, 6},
      {"a stall of 5 s", 5.0, 1, 12},
      {"stalls of 0.25 s", 0.25, 2, 24},
      {"frames of 1 ms, not yet a tick", 0.001, 16, 0},
      {"frames of 1 ms, a tick", 0.001, 17, 1},
      {"no time at all", 0.0, 5, 0},
      {"frames of 0.1 s beyond the application's largest delta of 1/30 s", 0.1, 2, 12, 1.0, appLargestDelta},
      {"a stall of 5 s beyond the application's largest delta", 5.0, 1, 12, 1.0, appLargestDelta},
      {"frames of 1/60 s at time scale 0.5", 1.0 / 60.0, 10, 10, 0.5},
      {"frames of 1/60 s at time scale 2", 1.0 / 60.0, 10, 10, 2.0},
      {"frames of 1/60 s with game time paused", 1.0 / 60.0, 10, 10, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Time::setTimeScale(c.timeScale);
    engine::Time::setLargestDelta(c.largestDelta);
    // All cases share one component, so time left over from the case before could add a tick to
    // this one. The sequence is compared as a difference for the same reason.
    RecordRGBMP4TestAccess::emptyAccumulator(*tick);
    const std::int32_t seq = tick->frameSeq();
    frames(c.frames, c.delta);
    EXPECT_EQ(tick->frameSeq() - seq, c.ticks);
    // Whatever is left over is less than one tick.
    EXPECT_LT(tick->sendAccum(), RecordRGBMP4::SEND_INTERVAL);
  }
}

// Of the 5 s, 0.2 s becomes 12 ticks and the rest is dropped; carried over, it would keep later
// frames bursting. The bound allows for rounding, as repeated subtraction need not end on exactly
// zero.
TEST_F(TickPumpTest, AStallLeavesAlmostNothingInTheAccumulator) {
  frames(1, 5.0);
  EXPECT_EQ(tick->frameSeq(), 12);
  EXPECT_LT(tick->sendAccum(), 1e-6f);
}

// The 30 ticks before connect() send nothing but use up 0 to 29, so the first datagram carries 30
// and the last of the 36 carries 65.
TEST_F(TickPumpTest, TheSequenceCountsWhileTheStreamIsStoppedAndEveryTickSendsOneRecordWhenStarted) {
  frames(30);
  EXPECT_EQ(tick->frameSeq(), 30);
  EXPECT_FALSE(receiver.receive(50).has_value());
  connect();
  frames(3, 5.0);  // three stalls: 36 ticks back to back
  const auto datagrams = receiver.drain();
  ASSERT_EQ(datagrams.size(), 36u);
  for (std::size_t i = 0; i < datagrams.size(); ++i) EXPECT_EQ(seqOf(datagrams[i]), 30 + static_cast<int>(i));
  EXPECT_EQ(datagrams.back(), tick->lastRecord());
}

TEST_F(TickPumpTest, AFailedSampleIsLoggedAndItsNumberGoesToTheNextRecord) {
  connect();
  frames(2);
  // The simulated failure hits one call only: of the three ticks that follow, the first logs an
  // error and the other two send 2 and 3. Five ticks thus make four datagrams without a gap in the
  // numbers.
  sim.failCall("GetPredictedMainSensorStateNew");
  TrackingData::SetTrackingType(TrackingData::TrackingType::Motion);
  frames(3);
  const auto datagrams = receiver.drain();
  ASSERT_EQ(datagrams.size(), 4u);
  EXPECT_EQ(seqOf(datagrams[0]), 0);
  EXPECT_EQ(seqOf(datagrams[1]), 1);
  EXPECT_EQ(seqOf(datagrams[2]), 2);  // the tick after the failed one
  EXPECT_EQ(seqOf(datagrams[3]), 3);
  EXPECT_EQ(errorsContaining("[RecordRGBMP4] Update 发送异常: simulated failure of GetPredictedMainSensorStateNew\n"), 1);
}

TEST_F(TickPumpTest, WithARecordingOpenEachTickSendsThenWritesTheSameTextAsOneLine) {
  connect();
  const auto file = temp_ / "trackingData_test.txt";
  RecordRGBMP4TestAccess::openTrackingFile(*tick, file);
  frames(1, 0.1);  // six ticks in one frame
  // Closing the file before two more frames separates the outputs: the stream goes on to eight
  // datagrams while the file stays at six lines.
  RecordRGBMP4TestAccess::closeTrackingFile(*tick);
  frames(2);
  const auto datagrams = receiver.drain();
  ASSERT_EQ(datagrams.size(), 8u);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], datagrams[i]);
  // getline drops the line ends and accepts a last line without one, so the final newline needs
  // its own check.
  EXPECT_EQ(readFile(file).back(), '\n');
}

TEST_F(TickPumpTest, TheSequenceWrapsFromTheLargestToTheSmallest32BitNumber) {
  connect();
  RecordRGBMP4TestAccess::setFrameSeq(*tick, std::numeric_limits<std::int32_t>::max());
  frames(2);
  const auto datagrams = receiver.drain();
  ASSERT_EQ(datagrams.size(), 2u);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The comma
  // in the prefix rules out a longer number.
  EXPECT_EQ(datagrams[0].rfind("{\"frameSeq\":2147483647,", 0), 0u);
  EXPECT_EQ(datagrams[1].rfind("{\"frameSeq\":-2147483648,", 0), 0u);
  EXPECT_EQ(tick->frameSeq(), std::numeric_limits<std::int32_t>::min() + 1);
}

TEST_F(TickPumpTest, MissingComponentsFailEveryTickWithALoggedErrorAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> remove;
    std::function<void()> restore;
    const char* error;
    // True means the sequence advances although nothing is sent; false means the failed ticks
    // leave it where it was.
    bool numberUsed;  // the failure comes after the record was encoded
  };
  UDPJsonSender* const senderSaved = UDPJsonSender::Ins;
  TrackerSetting* const settingSaved = TrackerSetting::Ins;
  Robot_Console* const consoleSaved = Robot_Console::Ins;
  // The camera adapter is read only until the first tick has taken the extrinsics, so it comes first.
  const Case cases[] = {
      {"no camera adapter before the first tick", [] { EnterpriseAPI_RGB::Ins = nullptr; },
       [&] { EnterpriseAPI_RGB::Ins = &camera; }, "EnterpriseAPI_RGB is missing", false},
      {"no sender", [] { UDPJsonSender::Ins = nullptr; }, [&] { UDPJsonSender::Ins = senderSaved; },
       "UDPJsonSender is missing", true},
      {"no tracker settings", [] { TrackerSetting::Ins = nullptr; }, [&] { TrackerSetting::Ins = settingSaved; },
       "TrackerSetting is missing", false},
      {"no console", [] { Robot_Console::Ins = nullptr; }, [&] { Robot_Console::Ins = consoleSaved; },
       "Robot_Console is missing", false},
  };
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error count below covers the whole log, so errors of the previous case must go first.
    clearLog();
    // Only EXPECTs stand between remove and restore, so a failed check cannot leave the pointer
    // null for the cases after it.
    c.remove();
    const std::int32_t seq = tick->frameSeq();
    frames(3);
    EXPECT_EQ(errorsContaining(std::string("[RecordRGBMP4] Update 发送异常: ") + c.error), 3);
    EXPECT_EQ(tick->frameSeq() - seq, c.numberUsed ? 3 : 0);
    EXPECT_TRUE(receiver.drain(30).empty());
    c.restore();
    // One frame after the pointer is back, one datagram arrives: the failed ticks left nothing
    // that has to be restarted.
    frames(1);
    EXPECT_EQ(receiver.drain().size(), 1u);
  }
}

TEST_F(TickPumpTest, OperationsReachTheSamplersSwitches) {
  // Operations are called by name with their arguments as text, so this covers the conversion to
  // the enum and to bool as well as the call.
  std::vector<std::string> args{"Motion"};
  engine::Operations::instance().call(*tick, "SetTrackingType", args);
  EXPECT_EQ(TrackingData::TrackingTypeValue, TrackingData::TrackingType::Motion);
  args = {"True"};
  engine::Operations::instance().call(*tick, "SetHandTrackingOn", args);
  EXPECT_TRUE(TrackingData::HandTrackingOn);
}

}  // namespace
