// Voice control of a recording and the file logger, on the application's own scene through the
// operator console: recognition starts by itself 2 s after start-up, "say" is what the speech
// service hears. The camera service and the video writer work on threads of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "interface/DebugHelperManager.h"
#include "platform/EnterpriseDevice.h"
#include "platform/SpeechService.h"
#include "storage/FTPManager.h"
#include "tests/app/AppSceneFixture.h"
#include "tests/support/AppProcess.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TempDir.h"
#include "tracking/CollectSetting.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class VoiceEndToEndThreaded : public AppSceneFixture {
 protected:
  void SetUp() override {
    frameDelta = 1.0 / 64;
    AppSceneFixture::SetUp();
    start();
  }

  // What the command printed, its errors included; the command fails when `succeeds` is false.
  std::string console(const std::string& line, bool succeeds = true) {
    std::ostringstream out, err;
    EXPECT_EQ(console_->execute(line, out, err), succeeds) << line << ": " << err.str();
    return out.str() + err.str();
  }

  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::size_t lineCount(const fs::path& file) {
    const std::string text = read(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  std::vector<fs::path> recordings() const {
    std::vector<fs::path> found;
    const fs::path other = dir / "sdcard" / "Download" / "Other";
    if (fs::exists(other))
      for (const auto& entry : fs::directory_iterator(other)) found.push_back(entry.path());
    return found;
  }
  fs::path trackingFile() const {
    const std::string time = FTPManager::ins->TimeFolder;
    return dir / "sdcard" / "Download" / "Other" / (time + "-" + EnterpriseDevice::kDefaultSerial) /
           ("trackingData_" + time + ".txt");
  }
};

TEST_F(VoiceEndToEndThreaded, SpokenPhrasesStartAndStopARecording) {
  // Nothing is heard before recognition starts, 2 s after start-up.
  EXPECT_NE(console("say 开始录制", false).find("not running"), std::string::npos);
  frames(130);
  ASSERT_TRUE(SpeechService::isRecognising());

  console("say --partial 请开始录制");
  frames(3);
  EXPECT_TRUE(recordings().empty()) << "a partial result starts nothing";
  EXPECT_EQ(console("show Canvas/Voice/AsrResult"), "Canvas/Voice/AsrResult text: 实时字幕：请开始录制\n");

  console("say 请开始录制");
  frames(3);
  ASSERT_EQ(recordings().size(), 1u);
  EXPECT_EQ(console("show Canvas/Voice/AsrResult"), "Canvas/Voice/AsrResult text: 程序开始录制！\n");
  ASSERT_TRUE(CollectSetting::Ins->isCollecting);
  const fs::path file = trackingFile();
  const std::string text = read(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("{\"timeStampNs\":", 0), 0u) << "the header line comes first";

  console("say --partial 停止录制");
  frames(3);
  EXPECT_TRUE(CollectSetting::Ins->isCollecting);

  console("say 好了停止录制");
  frames(3);
  EXPECT_FALSE(CollectSetting::Ins->isCollecting) << "the panel is idle again";
  EXPECT_EQ(console("show Canvas/Voice/AsrResult"), "Canvas/Voice/AsrResult text: 程序停止录制！\n");
  // As with the collect button, the file stays open until the recorder's own stop closes it.
  const std::size_t linesAtStop = lineCount(file);
  frames(5);
  EXPECT_GT(lineCount(file), linesAtStop);
  console("press Canvas/Collect/StopRecord");
  frames(2);
  const std::size_t closedAt = lineCount(file);
  frames(10);
  EXPECT_EQ(lineCount(file), closedAt) << "no line after the recorder's stop";

  // A result holding both phrases starts the next recording: in the next second of the clock when
  // the one before started in this one, so that its names are its own.
  console("say 停止录制然后开始录制");
  EXPECT_TRUE(stepUntil([this] { frames(1); }, [] { return CollectSetting::Ins->isCollecting; }, 10));
  EXPECT_EQ(recordings().size(), 2u);
}

TEST_F(VoiceEndToEndThreaded, ErrorsFromAnyThreadReachTheLogFileInTheDataFolder) {
  const auto* logger = engine_->scene().findComponent<DebugHelperManager>(true);
  ASSERT_NE(logger, nullptr);
  ASSERT_TRUE(logger->running());
  EXPECT_EQ(fs::path(logger->path).parent_path().lexically_normal(), (dir / "data" / "").lexically_normal().parent_path());
  EXPECT_EQ(console("show logfile"), logger->path + "\n");

  std::thread worker([] {
    engine::Log::error("[Worker] an error from a worker");
    engine::Log::warning("[Worker] a warning from a worker");
  });
  worker.join();
  frames(3);
  const std::string text = read(logger->path);
  EXPECT_NE(text.find("-[E][VoiceEndToEndThreadedTest.cpp:"), std::string::npos);
  EXPECT_NE(text.find("] [Worker] an error from a worker\n"), std::string::npos);
  EXPECT_EQ(text.find("a warning from a worker"), std::string::npos);
}

TEST_F(VoiceEndToEndThreaded, TheCommandRecogniserHearsAScriptedAnswer) {
  console("recognizer hear 开始吧 0.8 停止吧 0.9");
  console("press Canvas/VoiceCommand/Listen");
  // The recogniser answers on a thread of its own.
  std::string status;
  const auto statusHolds = [&](const char* part) {
    status = console("show Canvas/VoiceCommand/Status");
    return status.find(part) != std::string::npos;
  };
  EXPECT_TRUE(stepUntil([this] { engine_->step(0.0); }, [&] { return statusHolds("识别成功"); }, 20));
  EXPECT_EQ(status, "Canvas/VoiceCommand/Status text: 识别成功: 停止 (0.90)\n");
  EXPECT_EQ(console("show Canvas/VoiceCommand/Recognized"), "Canvas/VoiceCommand/Recognized text: 停止\n");

  console("recognizer error 9");
  console("press Canvas/VoiceCommand/Listen");
  EXPECT_TRUE(stepUntil([this] { engine_->step(0.0); }, [&] { return statusHolds("错误"); }, 20));
  EXPECT_EQ(status, "Canvas/VoiceCommand/Status text: 语音识别错误: 权限被拒绝\n");
  console("recognizer hear 开始 0.5 停止", true);
  console("recognizer hear 开始 停止 0.5", false);
  console("recognizer hear --no-scores 开始");
}

// The edge cases that only a start can reach: the start-up initialisation and the command panel's
// availability check run before the console's first command, so the app is started with the
// speech stand-ins' settings, as an operator would (every frame counts 1/60 s).
AppResult runVoiceApp(const std::string& script, const std::vector<std::string>& settings) {
  TempDir dir;
  auto args = scriptedStart(dir, script + "quit\n");
  args.insert(args.end(), {"--sim", "clock=frames"});
  for (const std::string& setting : settings) args.insert(args.end(), {"--sim", setting});
  return runApp(args);
}

bool holds(const AppResult& r, const std::string& text) {
  return r.out.find(text) != std::string::npos || r.err.find(text) != std::string::npos;
}

TEST(VoiceStartSettingsEndToEndThreaded, AnAvailabilityCheckThatFailsAtStartLeavesTheCommandPanelUnavailable) {
  struct Case {
    const char* setting;
    const char* logged;  // an error line, or empty
  };
  const Case cases[] = {
      {"recognizer.available=off", ""},
      {"recognizer.fail-check=no speech service", "Speech recognition availability check failed: no speech service"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The button still works: a listening that is answered (within 2 s; its time-out is 3 s).
    const AppResult r = runVoiceApp(
        "show Canvas/VoiceCommand/Status\n"
        "recognizer available on\n"
        "recognizer hear 开始吧 0.8\n"
        "press Canvas/VoiceCommand/Listen\n"
        "frames 120\n"
        "show Canvas/VoiceCommand/Status\n",
        {c.setting});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Canvas/VoiceCommand/Status text: 语音识别不可用，请检查麦克风权限\n"), std::string::npos) << r.out;
    if (*c.logged) {
      EXPECT_TRUE(holds(r, c.logged)) << r.err;
    }
    // Once the check has run, the console says that setting it now reaches no check.
    EXPECT_TRUE(holds(r, "checked availability at start and does not check again (to start with it: --sim "
                         "recognizer.available=on)"))
        << r.out;
    EXPECT_NE(r.out.find("Canvas/VoiceCommand/Status text: 识别成功: 开始 (0.80)\n"), std::string::npos) << r.out;
  }
  const AppResult plain = runVoiceApp("show Canvas/VoiceCommand/Status\n", {});
  EXPECT_NE(plain.out.find("Canvas/VoiceCommand/Status text: 点击按钮开始语音识别\n"), std::string::npos) << plain.out;
}

TEST(VoiceStartSettingsEndToEndThreaded, StartBeforeInitialiseWhenTheStartUpInitialisationFailed) {
  const AppResult r = runVoiceApp(
      "press Canvas/Voice/Start\n"
      "show Canvas/Voice/AsrResult\n"
      "frames 150\n"  // 2.5 s: the automatic start has been made, and refused
      "show speech\n"
      "press Canvas/Voice/Init\n"
      "show Canvas/Voice/AsrResult\n"
      "press Canvas/Voice/Start\n"
      "show speech\n"
      "say --next-init Unknown\n",
      {"say.next-init=InvalidConfig"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::size_t first = r.out.find("Canvas/Voice/AsrResult text: Please init engine first\n");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_TRUE(holds(r, "Please init before start ASR"));
  const std::size_t refused = r.out.find("initialised: False\nrecognising: False\n", first);
  ASSERT_NE(refused, std::string::npos) << r.out;
  const std::size_t inited = r.out.find("Canvas/Voice/AsrResult text: Init successfully\n", refused);
  ASSERT_NE(inited, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("initialised: True\nrecognising: True\n", inited), std::string::npos) << r.out;
  EXPECT_TRUE(holds(r, "the start-up initialisation has run: this is the next press of an Init button's")) << r.out;
}

TEST(VoiceStartSettingsEndToEndThreaded, AWrongSpeechSettingStopsTheStart) {
  for (const char* setting : {"say.next-init=Maybe", "recognizer.available=maybe", "say.hello=1"}) {
    SCOPED_TRACE(setting);
    const AppResult r = runVoiceApp("", {setting});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(std::string("sim: ") + setting + ": "), std::string::npos) << r.err;
  }
}

}  // namespace
