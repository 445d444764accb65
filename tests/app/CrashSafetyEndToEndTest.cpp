// kill -9 during a recording: the application runs as a child process on the test's folders,
// records with its camera video and microphone audio, and is killed with SIGKILL a chosen time
// after the video file and the audio side file appeared. Its MP4 then plays up to at most the last
// 2 s before the kill (read back with OpenCV and with ffprobe), and the next start of the
// application rebuilds the WAV, which holds the audio up to at most the last 2 s.
//
// The times the test takes are upper bounds of the real starts (it sees a file only after it was
// made), so the lengths it asks for never exceed what the goal promises.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/videoio.hpp>

#include "platform/CameraTestPattern.h"
#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/OpenCVRecorderReadBack.h"

using namespace testing_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kVideoFps = 30.0;
constexpr double kGoalSeconds = 2.0;

// The first file under Download/ whose name starts with `prefix` and ends with `suffix`.
std::optional<fs::path> findRecordingFile(const fs::path& download, const std::string& prefix, const std::string& suffix) {
  std::error_code ec;
  if (!fs::is_directory(download, ec)) return std::nullopt;
  for (const auto& entry : fs::recursive_directory_iterator(download, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return entry.path();
  }
  return std::nullopt;
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

struct VideoFrames {
  bool opened = false;  // by OpenCV
  double width = 0;     // as OpenCV reads it
  int frames = 0;
  std::optional<std::uint32_t> first, last;  // the camera's frame numbers
};

// OpenCV opens the file and reads its size; the frames are decoded on this thread alone (OpenCV's
// decoder runs threads of its own that the thread sanitizer cannot follow into FFmpeg).
VideoFrames readVideo(const fs::path& file) {
  VideoFrames v;
  {
    cv::VideoCapture capture(file.string(), cv::CAP_FFMPEG);
    v.opened = capture.isOpened();
    v.width = capture.get(cv::CAP_PROP_FRAME_WIDTH);
  }
  const ReadBackVideo decoded = readBackVideo(file.string());
  for (const cv::Mat& frame : decoded.frames) {
    ++v.frames;
    const auto number = CameraTestPattern::read(frame.data, frame.cols, frame.rows, 3, frame.step);
    if (!v.first) v.first = number;
    if (number) v.last = number;
  }
  return v;
}

// 16-bit mono 44100 Hz samples in a 44-byte-header WAV; -1 when it is no such file.
long wavSamples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> header(44);
  if (!in.read(reinterpret_cast<char*>(header.data()), 44)) return -1;
  if (std::string(header.begin(), header.begin() + 4) != "RIFF" || std::string(header.begin() + 36, header.begin() + 40) != "data")
    return -1;
  const unsigned long dataBytes = header[40] | (header[41] << 8) | (header[42] << 16) | (static_cast<unsigned long>(header[43]) << 24);
  std::error_code ec;
  if (fs::file_size(file, ec) != 44 + dataBytes) return -1;
  return static_cast<long>(dataBytes / 2);
}

// The child's own threads (camera, writer) and the child itself.
class CrashSafetyEndToEndThreaded : public ::testing::TestWithParam<double> {
 protected:
  std::vector<std::string> appArgs(const fs::path& script) const {
    return {"--no-stdin", "--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(),
            "--log-level", "none", "--script", script.string()};
  }

  TempDir dir;
};

TEST_P(CrashSafetyEndToEndThreaded, AfterAKillTheVideoAndTheAudioReachToTwoSecondsBeforeIt) {
  const double killAfter = GetParam();
  const fs::path script = dir / "record.script";
  {
    std::ofstream out(script);
    out << "wait 1\n"
           "press Canvas/Collect/StartCollect\n"
           "press Canvas/Collect/StartVideo\n"
           "press Canvas/Audio/Start\n"
           "wait 600\n";
  }
  const fs::path download = dir / "sdcard" / "Download";
  std::optional<fs::path> video, side;
  std::optional<Clock::time_point> videoSeen, audioSeen;
  Clock::time_point killedAt;
  {
    AppProcess app(appArgs(script));
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while ((!videoSeen || !audioSeen) && Clock::now() < deadline) {
      if (!videoSeen && (video = findRecordingFile(download, "CameraRecord_", ".mp4"))) videoSeen = Clock::now();
      if (!audioSeen && (side = findRecordingFile(download, "AudioRecord_", ".pcm"))) audioSeen = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(videoSeen && audioSeen) << "the recording's video and audio never started";
    const Clock::time_point since = std::max(*videoSeen, *audioSeen);
    std::this_thread::sleep_until(since + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter)));
    ASSERT_EQ(kill(app.pid(), SIGKILL), 0);
    killedAt = Clock::now();
    const AppResult result = app.stop();
    EXPECT_EQ(result.exitCode, 128 + SIGKILL);
  }
  const double videoSpan = std::chrono::duration<double>(killedAt - *videoSeen).count();
  const double audioSpan = std::chrono::duration<double>(killedAt - *audioSeen).count();

  // The video: readable by both readers, H.264, its camera frames reaching to 2 s before the kill.
  const VideoFrames v = readVideo(*video);
  ASSERT_TRUE(v.opened) << "OpenCV cannot open the video of a killed recording";
  EXPECT_EQ(v.width, 2048.0);
  const std::string probed = commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                           "stream=codec_name,nb_read_frames -of default=noprint_wrappers=1 '" +
                                           video->string() + "' 2>&1");
  EXPECT_NE(probed.find("codec_name=h264"), std::string::npos) << probed;
  const double wantFrames = (videoSpan - kGoalSeconds) * kVideoFps;
  if (wantFrames > 0) {
    ASSERT_TRUE(v.first && v.last) << "no frame of the killed recording can be read: " << probed;
    EXPECT_GE(static_cast<double>(*v.last - *v.first + 1), wantFrames)
        << "the video stops more than 2 s before the kill (" << videoSpan << " s recorded)";
    EXPECT_NE(probed.find("nb_read_frames=" + std::to_string(v.frames) + "\n"), std::string::npos)
        << "ffprobe reads another number of frames than FFmpeg's decoder here (" << v.frames << "): " << probed;
  }

  // The audio: the next start rebuilds the WAV from the side file.
  const fs::path quit = dir / "quit.script";
  {
    std::ofstream out(quit);
    out << "frames 5\nquit\n";
  }
  const AppResult again = runApp(appArgs(quit));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  const fs::path wav = fs::path(*side).replace_extension(".wav");
  EXPECT_FALSE(fs::exists(*side));
  const long samples = wavSamples(wav);
  ASSERT_GE(samples, 0) << "no whole WAV at " << wav;
  EXPECT_GE(static_cast<double>(samples) / 44100.0, audioSpan - kGoalSeconds)
      << "the audio stops more than 2 s before the kill (" << audioSpan << " s recorded)";
  // The video is left as it was: still the same playable file.
  EXPECT_EQ(readVideo(*video).frames, v.frames);
}

// Right after the start, within the first fragments, and well into the recording.
INSTANTIATE_TEST_SUITE_P(KillMoments, CrashSafetyEndToEndThreaded, ::testing::Values(0.3, 2.7, 5.5),
                         [](const ::testing::TestParamInfo<double>& moment) {
                           return "After" + std::to_string(static_cast<int>(moment.param * 10)) + "Tenths";
                         });

}  // namespace
