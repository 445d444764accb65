// The file logger: the location parser as a table, the entry texts, and the logger on the engine's
// fixed step with messages from several threads, a second copy, a bounded queue and a file that
// cannot be written. The clock is fixed and the time zone UTC, so the file's texts are exact.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/Log.h"
#include "interface/DebugHelperManager.h"
#include "interface/LogQueue.h"
#include "tests/support/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

TEST(DebugHelperLocation, TheFirstAtPathLineOfTheStackText) {
  struct Case {
    std::string trace;
    std::string file;
    int line;
  };
  const Case cases[] = {
      {"", "", 0},
      {"Recorder.Stop () (at app/scripts/Recorder:42)", "Recorder", 42},
      {"void f() (at ../../tracking/CollectSetting.cpp:93)", "CollectSetting.cpp", 93},
      {"a (at one/A.cs:1)\nb (at two/B.cs:2)", "A.cs", 1},
      {"a (at nothing here\nb (at two/B.cs:2)", "B.cs", 2},
      {"(at C:/work/x y/Z.cs:7)", "Z.cs", 7},
      // PATH runs as far as its line allows: the last ":LINE)" of the line ends it.
      {"(at a/A.cs:12) then (at b/B.cs:9)", "B.cs", 9},
      {"(at a/A.cs:12) then (at b.cs:9)", "A.cs:12) then (at b.cs", 9},
      {"(at A.cs:12x)", "", 0},
      {"(at A.cs:)", "", 0},
      {"(at A.cs:99999999999)", "", 0},
      {"(at :5)", "", 5},
      {"(at dir/:5)", "", 5},
      {"at A.cs:5", "", 0},
      {"no location at all", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    const auto [file, line] = DebugHelperManager::ParseLineNumber(c.trace);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(line, c.line);
  }
}

TEST(DebugHelperLocation, AHostileStackTextIsReadInOnePass) {
  // With a backtracking pattern each "(at " would rescan the rest of the line: hours for this.
  std::string trace;
  for (int i = 0; i < 200000; ++i) trace += "(at x:1";
  EXPECT_EQ(DebugHelperManager::ParseLineNumber(trace), (std::pair<std::string, int>{"", 0}));
  trace += ")";
  const auto [file, line] = DebugHelperManager::ParseLineNumber(trace);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(file.size(), trace.size() - 4 - 3);
}

TEST(DebugHelperQueue, TheEntryBeingWrittenKeepsItsPlaceWhenTheQueueOverflows) {
  LogQueue queue(3);
  auto item = [](const std::string& text) {
    LogItem i;
    i.messageString = text;
    return i;
  };
  for (const char* text : {"a", "b", "c"}) queue.push(item(text));
  LogItem taken;
  ASSERT_TRUE(queue.takeOldest(taken));
  EXPECT_EQ(taken.messageString, "a");
  EXPECT_FALSE(queue.takeOldest(taken)) << "one entry in hand at a time";
  queue.push(item("d"));  // full: "b" gives way, not "a" in hand
  EXPECT_EQ(queue.size(), 3u);
  // The write failed: "a" is back, first in line.
  queue.release(item("a"));
  std::vector<std::string> order;
  while (queue.takeOldest(taken)) {
    order.push_back(taken.messageString);
    queue.written();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(queue.takeDropped(), 1u);
  EXPECT_EQ(queue.takeDropped(), 0u);
  // The ring grows past its first slots up to its capacity.
  LogQueue big(1000);
  for (int i = 0; i < 1500; ++i) big.push(item(std::to_string(i)));
  EXPECT_EQ(big.size(), 1000u);
  ASSERT_TRUE(big.takeOldest(taken));
  EXPECT_EQ(taken.messageString, "500");
}

class DebugHelperManagerThreaded : public testing_support::EngineFixture {
 protected:
  // 2026-12-30 09:41:07.389 UTC.
  static constexpr std::int64_t kNowMs = 1798623667389;

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    DebugHelperManager::setClock([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(kNowMs)); });
    EngineFixture::SetUp();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    DebugHelperManager::setClock(nullptr);
  }

  DebugHelperManager& addLogger(bool sameFile = false, std::size_t maxQueued = DebugHelperManager::kDefaultMaxQueued) {
    SceneObject& object = scene().create("DebugHelper");
    object.setActive(false);
    auto& logger = object.addComponent<DebugHelperManager>();
    logger.IsSameFile = sameFile;
    logger.MaxQueued = maxQueued;
    object.setActive(true);
    return logger;
  }

  fs::path data() const { return temp_.path() / "data"; }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string fileText(const DebugHelperManager& logger) const { return read(logger.path); }
  static std::string header() {
    return "[headset-client] - 2026-12-30 09:41:07\n"
           "Engine Version: headset engine stand-in 1.0\n"
           "Log Format: [时间]-[类型][行号] 消息\n" +
           std::string(80, '-') + "\n";
  }
  // Enough frames for a fixed step (0.02 s) to run.
  void drain() { frames(3); }
  // The entries after the header.
  std::string entries(const DebugHelperManager& logger) const { return fileText(logger).substr(header().size()); }
};

// A component that logs an error while the program ends.
class LogsWhenQuitting : public Component {
  ENGINE_COMPONENT(LogsWhenQuitting)
 protected:
  void onQuit() override { Log::write(LogType::Error, "logged while quitting", ""); }
};

// The last frame's entries have no next fixed step: the program's end (a quit, SIGINT or SIGTERM,
// which all end the engine this way) writes them, and what other components log as they quit.
TEST_F(DebugHelperManagerThreaded, WhatWaitsWhenTheProgramEndsIsWritten) {
  DebugHelperManager& logger = addLogger();
  const std::string file = logger.path;
  scene().create("Quitting").addComponent<LogsWhenQuitting>();
  drain();
  Log::write(LogType::Error, "Stop Record Data", "");
  stop();
  EXPECT_EQ(read(file).substr(header().size()),
            "09:41:07.38-[E] Stop Record Data\n  --- StackTrace ---\n\n\n"
            "09:41:07.38-[E] logged while quitting\n  --- StackTrace ---\n\n\n");
}

TEST_F(DebugHelperManagerThreaded, TheFileIsNamedAfterTheStartAndBeginsWithTheHeader) {
  DebugHelperManager& logger = addLogger();
  ASSERT_TRUE(logger.running());
  EXPECT_EQ(logger.path, data().string() + "//DebugHelper_2026-12-30_09-41-07.txt");
  EXPECT_EQ(fileText(logger), header());
  EXPECT_TRUE(loggedContains("日志文件已创建：" + logger.path, LogType::Info));
  EXPECT_TRUE(loggedContains("日志系统已启动（带行号功能）", LogType::Info));
}

TEST_F(DebugHelperManagerThreaded, OnlyErrorLevelEntriesAreWrittenEachInItsForm) {
  DebugHelperManager& logger = addLogger();
  Log::info("an info");
  Log::warning("a warning");
  Log::write(LogType::Error, "Stop Record Data", "");
  Log::write(LogType::Assert, "an assertion", "Check () (at app/scripts/Recorder:42)");
  Log::write(LogType::Exception, "boom", "ctx\nTick () (at ../../tracking/RecordRGBMP4.cpp:300)");
  drain();
  EXPECT_EQ(entries(logger),
            "09:41:07.38-[E] Stop Record Data\n  --- StackTrace ---\n\n\n"
            "09:41:07.38-[A][Recorder:42] an assertion\n  --- StackTrace ---\nCheck () (at app/scripts/Recorder:42)\n\n"
            "09:41:07.38-[E][RecordRGBMP4.cpp:300] boom\n  --- StackTrace ---\nctx\nTick () (at "
            "../../tracking/RecordRGBMP4.cpp:300)\n\n");
}

TEST_F(DebugHelperManagerThreaded, FourThreadsLoggingTogetherLoseNothingAndKeepTheirOrder) {
  DebugHelperManager& logger = addLogger();
  constexpr int kThreads = 4;
  constexpr int kEach = 1000;
  std::vector<std::thread> threads;
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &finished] {
      for (int i = 0; i < kEach; ++i) {
        Log::error(fmt::format("thread {} error {}", t, i));
        Log::warning(fmt::format("thread {} warning {}", t, i));
      }
      ++finished;
    });
  }
  // The drain runs on the main thread while the threads log.
  while (finished.load() < kThreads) frames(1);
  for (std::thread& thread : threads) thread.join();
  while (logger.m_vLogs->size() > 0) frames(1);

  std::istringstream in(entries(logger));
  std::map<int, int> next;
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    int t = -1, i = -1;
    char rest = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "09:41:07.38-[E][DebugHelperManagerThreadedTest.cpp:%*d] thread %d error %d%c", &t, &i, &rest), 2)
        << line;
    ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
    next[t] = i + 1;
    ++count;
    std::string marker, stack, blank;
    ASSERT_TRUE(std::getline(in, marker) && std::getline(in, stack) && std::getline(in, blank));
    ASSERT_EQ(marker, "  --- StackTrace ---");
    ASSERT_NE(stack.find("(at "), std::string::npos);
    ASSERT_EQ(blank, "");
  }
  EXPECT_EQ(count, kThreads * kEach);
  EXPECT_EQ(fileText(logger).substr(0, header().size()), header());
}

TEST_F(DebugHelperManagerThreaded, ASecondLoggerRemovesItselfAndTheFirstGoesOn) {
  DebugHelperManager& first = addLogger();
  DebugHelperManager& second = addLogger();
  SceneObject& secondObject = second.object();
  EXPECT_FALSE(second.running());
  frames(1);  // the copy's object is gone at the end of the frame
  EXPECT_EQ(scene().findComponents<DebugHelperManager>(true).size(), 1u);
  (void)secondObject;
  EXPECT_TRUE(DebugHelperManager::m_isInited.load());
  Log::error("still saved", std::source_location::current());
  drain();
  EXPECT_NE(entries(first).find("still saved"), std::string::npos);
}

TEST_F(DebugHelperManagerThreaded, TheSameFileIsEmptiedAtEveryStart) {
  {
    DebugHelperManager& logger = addLogger(true);
    EXPECT_EQ(logger.path, data().string() + "//DebugHelper.txt");
    Log::error("first run");
    drain();
    EXPECT_NE(fileText(logger).find("first run"), std::string::npos);
  }
  restart();
  DebugHelperManager& logger = addLogger(true);
  EXPECT_EQ(fileText(logger), header());
}

TEST_F(DebugHelperManagerThreaded, AFileThatCannotBeWrittenIsReportedOnceAndTheEntriesWait) {
  DebugHelperManager& logger = addLogger();
  fs::remove(logger.path);
  fs::create_directory(logger.path);  // opening it for appending fails
  for (int i = 0; i < 3; ++i) Log::error(fmt::format("kept {}", i));
  frames(10);
  EXPECT_EQ(logger.m_vLogs->size(), 3u) << "nothing is taken off the queue that was not written";
  EXPECT_EQ(countLogged("写入日志失败，将重试: ", LogType::Warning), 1);

  fs::remove(logger.path);
  drain();
  const std::string text = read(logger.path);
  for (int i = 0; i < 3; ++i) EXPECT_NE(text.find(fmt::format("] kept {}\n", i)), std::string::npos) << i;
  EXPECT_EQ(logger.m_vLogs->size(), 0u);

  // A new failure is reported again.
  fs::remove(logger.path);
  fs::create_directory(logger.path);
  Log::error("again");
  frames(3);
  EXPECT_EQ(countLogged("写入日志失败，将重试: ", LogType::Warning), 2);
}

TEST_F(DebugHelperManagerThreaded, AFullQueueDropsTheOldestAndSaysHowMany) {
  DebugHelperManager& logger = addLogger(false, 5);
  for (int i = 0; i < 8; ++i) Log::write(LogType::Error, fmt::format("entry {}", i), "");
  EXPECT_EQ(logger.m_vLogs->size(), 5u);
  drain();
  std::string expected = "09:41:07.38-[W] [DebugHelperManager] 3 log entries were dropped: the queue was full\n";
  for (int i = 3; i < 8; ++i) expected += fmt::format("09:41:07.38-[E] entry {}\n  --- StackTrace ---\n\n\n", i);
  EXPECT_EQ(entries(logger), expected);
}

TEST_F(DebugHelperManagerThreaded, ALogFileThatCannotBeCreatedLeavesTheLoggerOff) {
  fs::create_directories(temp_.path());
  std::ofstream(data()) << "a file where the folder should be";
  DebugHelperManager& logger = addLogger();
  EXPECT_FALSE(logger.running());
  EXPECT_FALSE(DebugHelperManager::m_isInited.load());
  EXPECT_TRUE(loggedContains("Failed to create log file: ", LogType::Error));
  Log::error("not saved");
  frames(2);  // and no fixed step fails
  EXPECT_EQ(logger.m_vLogs, nullptr);
}

}  // namespace
