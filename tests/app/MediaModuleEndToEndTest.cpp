// The media libraries come with the media module, which the program loads at its first recording:
// a session that only streams runs without them (they were most of the program's start).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/UdpTestReceiver.h"

using namespace testing_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The shared objects mapped into the process.
std::string mappedFiles(int pid) {
  // If the process has already ended, nothing can be read here and the result is empty text, which
  // contains no library name at all.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

// Matched as substrings of the maps text, so a version suffix after the name does not matter.
const std::vector<std::string> kMediaLibraries = {"libheadset_media.so", "libavcodec", "libavformat",
                                                   "libopencv_videoio", "libopencv_imgcodecs"};

// The recording creates the folder at some point while the test polls, so a missing folder counts
// as no video yet.
bool anyVideoUnder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.path().extension() == ".mp4") return true;
  return false;
}

class MediaModuleEndToEndTest : public ::testing::Test {
 protected:
  std::vector<std::string> appArgs(const std::string& script) {
    const fs::path file = dir / "script.txt";
    // The unnamed stream is closed at the end of this statement, so the script is completely on
    // disk before its path goes to the child process.
    std::ofstream(file) << script;
    return {"--no-stdin", "--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(),
            "--log-level", "none", "--headset", "sim", "--script", file.string()};
  }

  TempDir dir;
};

TEST_F(MediaModuleEndToEndTest, AStreamingSessionRunsWithoutTheMediaLibraries) {
  UdpTestReceiver receiver;
  // The closing wait keeps the process alive after the stream has started, so its maps can be read
  // while it runs.
  AppProcess app(appArgs("call UDPJsonSender.OnIPInputEndEdit 127.0.0.1\n"
                         "call UDPJsonSender.OnPortInputEndEdit " + std::to_string(receiver.port()) + "\n"
                         "call UDPJsonSender.StartSend\n"
                         "wait 600\n"));
  // Half a second of records: the stream is on and every per-frame part has run many times.
  int records = 0;
  while (records < 30 && receiver.receive(30000)) ++records;
  ASSERT_EQ(records, 30) << "the stream did not start";
  const std::string maps = mappedFiles(app.pid());
  // Without this check an empty or unreadable maps text would pass every absence check below.
  // libopencv_core is expected even in a session that only streams.
  ASSERT_NE(maps.find("libopencv_core"), std::string::npos) << "the process's maps were not read";
  for (const std::string& library : kMediaLibraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
  app.stop();
}

TEST_F(MediaModuleEndToEndTest, TheFirstRecordingLoadsThemAndItsVideoIsWritten) {
  AppProcess app(appArgs("press Canvas/Collect/StartCollect\n"
                         "press Canvas/Collect/StartVideo\n"
                         "wait 600\n"));
  const fs::path download = dir / "sdcard" / "Download";
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!anyVideoUnder(download) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(anyVideoUnder(download)) << "no video was started";
  // Read only after an .mp4 file exists: before the first recording the libraries would rightly be
  // absent, and the check below would fail by timing alone.
  const std::string maps = mappedFiles(app.pid());
  for (const std::string& library : kMediaLibraries) EXPECT_NE(maps.find(library), std::string::npos) << library;
  app.stop();
}

}  // namespace
