// The performance monitors on the test driver's clock, with heap figures set by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/panels/Image.h"
#include "engine/panels/Text.h"
#include "interface/FPSDisplay.h"
#include "interface/HeapGauge.h"
#include "interface/MemoryLeakMonitor.h"
#include "interface/ShowFPS.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

constexpr std::int64_t MB = 1048576;

// The fixture replaces the heap reading with the member heap: the installed source reads it at
// each call, so a test assigns a figure and then lets an interval pass for the monitor to sample
// it.
class MemoryLeakMonitorTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    HeapGauge::setHeapSource([this] { return heap; });
    HeapGauge::setCollectionSource([](int generation) { return 10 + generation; });
  }
  void TearDown() override {
    EngineFixture::TearDown();
    // The installed heap source holds a pointer to this fixture, which is destroyed after the
    // test, so the sources have to be dropped here.
    HeapGauge::reset();
  }

  // Runs one frame of zero length so that the monitor takes its starting figure, 100 MB unless the
  // test changed heap, before any interval is counted.
  MemoryLeakMonitor& addMonitor() {
    auto& monitor = scene().create("MemoryLeakMonitor").addComponent<MemoryLeakMonitor>();
    frames(1, 0.0);  // set-up, no time
    return monitor;
  }
  // One interval of 1 s in frames of a quarter second (exact in binary).
  void interval() { frames(4, 0.25); }

  std::int64_t heap = 100 * MB;
};

TEST_F(MemoryLeakMonitorTest, ARiseAboveTheThresholdInOneIntervalRaisesTheAlarm) {
  struct Case {
    std::int64_t rise;
    bool alarm;
  };
  // The rise is compared in whole megabytes and must exceed 50: 50 MB + 1048575 bytes still counts
  // as 50 and stays quiet, 51 MB raises the alarm. The cases run on one monitor and add up, so
  // their order matters.
  const Case cases[] = {{50 * MB, false}, {50 * MB + MB - 1, false}, {51 * MB, true}, {-30 * MB, false}, {0, false}};
  MemoryLeakMonitor& monitor = addMonitor();
  EXPECT_TRUE(loggedContains("[MemoryMonitor] Started monitoring. Initial memory: 100MB", LogType::Info));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rise);
    clearLog();
    heap += c.rise;
    interval();
    ASSERT_FALSE(monitor.snapshots.empty());
    // usedMemory is the change since the previous sample, not since the start, and it goes
    // negative when the heap shrinks.
    EXPECT_EQ(monitor.snapshots.back().usedMemory, c.rise);
    EXPECT_EQ(monitor.snapshots.back().totalMemory, heap);
    if (c.alarm) {
      // At the alarm the heap stands at 100 + 50 + 51 + 51 MB less one byte, so integer division
      // prints 251MB and 258047KB, not 252MB and 258048KB.
      const std::vector<std::string> expected{
          "⚠️ [MemoryMonitor] MEMORY SPIKE! Increased by 51MB in 1s",
          "   Current: " + std::to_string(heap / MB) + "MB | Peak: " + std::to_string(heap / MB) + "MB",
          "[GCStats] Total Memory: " + std::to_string(heap / 1024) + "KB",
          "[GCStats] Gen0 Collections: 10",
          "[GCStats] Gen1 Collections: 11",
          "[GCStats] Gen2 Collections: 12"};
      EXPECT_EQ(loggedTexts(LogType::Error), expected);
    } else {
      EXPECT_TRUE(logged().empty()) << "nothing logged without details";
    }
  }
  // The peak was set in the third case; the fall of 30 MB after it must not lower it.
  EXPECT_EQ(monitor.peakMemory, 252 * MB - 1);
}

TEST_F(MemoryLeakMonitorTest, DetailsLogEveryRiseAndTheHistoryIsBounded) {
  MemoryLeakMonitor& monitor = addMonitor();
  monitor.logDetails = true;
  // Five samples are taken at 102, 104, 106, 108 and 110 MB; with room for three the oldest two
  // are dropped, which leaves 106 MB in front.
  monitor.maxSnapshots = 3;
  for (int i = 1; i <= 5; ++i) {
    heap += 2 * MB;
    interval();
  }
  ASSERT_EQ(monitor.snapshots.size(), 3u);
  EXPECT_EQ(monitor.snapshots.front().totalMemory, 106 * MB);
  EXPECT_FLOAT_EQ(monitor.snapshots.back().timestamp, 5.0f);
  EXPECT_EQ(countLogged("[MemoryMonitor] Memory: ", LogType::Info), 5);
  EXPECT_TRUE(loggedContains("[MemoryMonitor] Memory: 110MB (↑2MB) | Peak: 110MB | Frame: 21", LogType::Info));
}

TEST_F(MemoryLeakMonitorTest, TheReportGivesTheFiguresAndTheTrend) {
  MemoryLeakMonitor& monitor = addMonitor();
  monitor.GenerateReport();
  EXPECT_TRUE(loggedContains("[MemoryMonitor] No snapshots recorded yet", LogType::Info));

  // 25 samples rising evenly from 100 MB to 112 MB.
  for (int i = 0; i < 25; ++i) {
    // Half a megabyte is added per sample, with i = 0 still at 100 MB, so sample 25 is at 112 MB
    // and the mean is exactly 106 MB.
    heap = 100 * MB + i * (12 * MB / 24);
    interval();
  }
  clearLog();
  monitor.GenerateReport();
  const std::vector<std::string> info{"=== 内存监控报告 ===", "监控时长: 25.0s", "样本数: 25", "当前内存: 112MB",
                                      "最小内存: 100MB",      "最大内存: 112MB", "平均内存: 106MB", "峰值内存: 112MB",
                                      "总增长: 12MB"};
  EXPECT_EQ(loggedTexts(LogType::Info), info);
  // The figure equals the 12 MB growth divided by the two whole tens in 25 samples, 6 MB or 6144
  // KB; ten steps of 512 KB would come to 5120 KB.
  EXPECT_EQ(loggedTexts(LogType::Warning), (std::vector<std::string>{"⚠️ 内存持续增长 (每 10 个样本增加 6144KB)"}));

  struct Trend {
    std::int64_t step;
    const char* line;
  };
  for (const Trend& t : {Trend{-MB, "✓ 内存递减 (每 10 个样本减少 10240KB)"}, Trend{0, "✓ 内存保持稳定"}}) {
    monitor.Reset();
    // Eleven samples are the fewest that give a trend line. They span ten steps, so a step of -1
    // MB falls by 10 MB, the 10240 KB of the expected line.
    for (int i = 0; i < 11; ++i) {
      heap += t.step;
      interval();
    }
    clearLog();
    monitor.GenerateReport();
    EXPECT_EQ(loggedTexts(LogType::Info).back(), t.line);
  }
  // Ten samples or fewer: no trend line.
  monitor.Reset();
  for (int i = 0; i < 10; ++i) interval();
  clearLog();
  monitor.GenerateReport();
  EXPECT_EQ(loggedTexts(LogType::Info).back().rfind("总增长: ", 0), 0u);
}

TEST_F(MemoryLeakMonitorTest, MemoryInfoAndAZeroIntervalRefused) {
  // The component is added by hand because checkInterval has to be wrong before the first frame,
  // in which it is checked and replaced.
  auto& monitor = scene().create("MemoryLeakMonitor").addComponent<MemoryLeakMonitor>();
  monitor.checkInterval = 0.0f;
  frames(1, 0.0);
  EXPECT_FLOAT_EQ(monitor.checkInterval, 1.0f);
  EXPECT_TRUE(loggedContains("[MemoryMonitor] checkInterval 0 is not above 0; 1 s is used", LogType::Warning));
  frames(3, 0.25);
  EXPECT_TRUE(monitor.snapshots.empty()) << "no sample before a whole second";
  heap = 300 * MB;
  frames(1, 0.25);
  EXPECT_EQ(monitor.GetMemoryInfo(), (std::vector<std::pair<std::string, std::string>>{
                                         {"Current", "300MB"}, {"Peak", "300MB"}, {"GC0", "10"}, {"GC1", "11"}, {"GC2", "12"}}));
}

class ShowFPSTest : public testing_support::EngineFixture {
 protected:
  // The label set up in a first frame of `firstFrame` seconds, which already counts.
  ShowFPS& addLabel(float updateInterval = 0.5f, float averagePeriod = 5.0f, double firstFrame = 1.0 / 64) {
    SceneObject& object = scene().create("Diagnostics");
    auto& fps = object.addComponent<ShowFPS>();
    fps.fpsText = &scene().create("FPS", &object).addComponent<Text>();
    fps.backgroundImage = &scene().create("Background", &object).addComponent<Image>();
    // Both settings must be in place before the first frame: the set-up there checks them and
    // sizes the ring as period over interval, 5 / 0.5 = 10 by default.
    fps.updateInterval = updateInterval;
    fps.averagePeriod = averagePeriod;
    frames(1, firstFrame);
    return fps;
  }
  static bool sameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};

TEST_F(ShowFPSTest, TheBandsAndTheirColours) {
  struct Case {
    float fps;
    const char* suffix;
    Color color;
  };
  const Color yellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  const Case cases[] = {{0.0f, " [Low]", {1, 0, 0, 1}},  {29.99f, " [Low]", {1, 0, 0, 1}}, {30.0f, " [Mid]", yellow},
                        {49.99f, " [Mid]", yellow},       {50.0f, " [High]", {0, 1, 0, 1}}, {144.0f, " [High]", {0, 1, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    EXPECT_STREQ(ShowFPS::BandSuffix(c.fps), c.suffix);
    EXPECT_TRUE(sameColor(ShowFPS::BandColor(c.fps), c.color));
  }
}

TEST_F(ShowFPSTest, TheRateIsUpdatedOncePerIntervalWithTheAverageOfTheRing) {
  ShowFPS& fps = addLabel();
  EXPECT_EQ(fps.fpsHistory.size(), 10u);
  EXPECT_TRUE(loggedContains("[ShowFPS] Initialized buffer size: 10", LogType::Info));
  frames(30, 1.0 / 64);  // 0.484 s: no update yet
  EXPECT_EQ(fps.fpsText->text(), "FPS: 0.0 [Low]");
  // The 32nd frame of 1/64 s completes the half second, and 32 frames in 0.5 s are 64 a second.
  frames(1, 1.0 / 64);
  EXPECT_FLOAT_EQ(fps.GetCurrentFPS(), 64.0f);
  EXPECT_EQ(fps.fpsText->text(), "FPS: 64.0 (Avg: 64.0) [High]");
  EXPECT_TRUE(sameColor(fps.fpsText->color(), {0, 1, 0, 1}));
  frames(16, 1.0 / 32);
  // The average runs over updates, not frames: (64 + 32) / 2 = 48.
  EXPECT_EQ(fps.fpsText->text(), "FPS: 32.0 (Avg: 48.0) [Mid]");
  // Twelve more updates at 16 frames a second: the ring of ten forgets the first two.
  frames(12 * 8, 1.0 / 16);
  EXPECT_EQ(fps.fpsText->text(), "FPS: 16.0 (Avg: 16.0) [Low]");
  EXPECT_TRUE(sameColor(fps.fpsText->color(), {1, 0, 0, 1}));
  fps.ResetAverage();
  EXPECT_EQ(fps.GetAverageFPS(), 0.0f);
  EXPECT_EQ(fps.fpsHistoryCount, 0);
}

TEST_F(ShowFPSTest, TheRateIsMeasuredOnRealTimeNotTheCappedGameClock) {
  // The clock is slowed before the label is made, because its first frame counts too. Eight frames
  // give 8/16 = 0.5 s of real time, enough for an update, but only 8/60 = 0.13 s of game time,
  // which would leave the label at 0.0.
  Time::setLargestDelta(1.0 / 30);
  Time::setTimeScale(0.5);
  ShowFPS& fps = addLabel(0.5f, 5.0f, 1.0 / 16);
  frames(7, 1.0 / 16);  // slow frames: the game clock sees 1/60 s each
  EXPECT_EQ(fps.fpsText->text(), "FPS: 16.0 (Avg: 16.0) [Low]");
}

TEST_F(ShowFPSTest, ZeroIntervalsAndPeriodsAreRefused) {
  ShowFPS& fps = addLabel(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(fps.updateInterval, 0.5f);
  EXPECT_FLOAT_EQ(fps.averagePeriod, 5.0f);
  EXPECT_EQ(fps.fpsHistory.size(), 10u);
  EXPECT_TRUE(loggedContains("[ShowFPS] updateInterval 0 is not above 0; 0.5 s is used", LogType::Warning));
  EXPECT_TRUE(loggedContains("[ShowFPS] averagePeriod 0 is not above 0; 5 s is used", LogType::Warning));
  frames(40, 1.0 / 64);
  EXPECT_EQ(fps.fpsText->text(), "FPS: 64.0 (Avg: 64.0) [High]");
}

TEST_F(ShowFPSTest, WithoutALabelTheComponentSwitchesOff) {
  auto& fps = scene().create("Diagnostics").addComponent<ShowFPS>();
  frames(1, 0.0);
  EXPECT_TRUE(loggedContains("ShowFPS: fpsText组件未分配！请将Text组件拖拽到fpsText字段。", LogType::Error));
  EXPECT_FALSE(fps.enabled());
  frames(40, 1.0 / 64);
  EXPECT_EQ(fps.GetCurrentFPS(), 0.0f);
}

TEST_F(ShowFPSTest, HiddenLabelAndTransparentBackground) {
  SceneObject& object = scene().create("Diagnostics");
  auto& fps = object.addComponent<ShowFPS>();
  fps.fpsText = &scene().create("FPS", &object).addComponent<Text>();
  fps.backgroundImage = &scene().create("Background", &object).addComponent<Image>();
  fps.backgroundColor = {0, 0, 0, 0};
  frames(1, 0.0);
  EXPECT_TRUE(fps.fpsText->enabled());
  EXPECT_FALSE(fps.backgroundImage->enabled());
}

TEST_F(ShowFPSTest, TheStopwatchLabelShowsNotAvailableUntilItIsFed) {
  SceneObject& object = scene().create("Diagnostics");
  auto& display = object.addComponent<FPSDisplay>();
  display.fpsText = &scene().create("StopwatchFPS", &object).addComponent<Text>();
  // Reset is called on the class, not on this display, so figures from earlier use cannot show
  // here. The ten frames that follow do not feed the stopwatch.
  FPSDisplay::Reset();
  frames(10);
  EXPECT_EQ(display.fpsText->text(), "FPS: N/A");
}

}  // namespace
