#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

TEST(AppRunTest, HelpListsTheFlags) {
  const AppResult r = runApp({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--data-dir", "--storage-root", "--assets", "--headset", "--script"})
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

TEST(AppRunTest, AScriptRunsToItsQuitAndTheAppExitsCleanly) {
  TempDir dir;
  const auto args = scriptedStart(dir,
                                  "# a comment line\n"
                                  "frames 2\n"
                                  "wait 0.1\n"
                                  "bogus command\n"
                                  "show Canvas\n"
                                  "quit\n");
  const auto start = std::chrono::steady_clock::now();
  const AppResult r = runApp(args);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("unknown command 'bogus'"), std::string::npos) << r.err;
  EXPECT_GE(took, 0.1);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
}

TEST(AppRunTest, TerminationSignalRunsTheQuitHooksAndExitsZero) {
  TempDir dir;
  AppProcess app(scriptedStart(dir, "help\n"));
  ASSERT_TRUE(app.waitForOutput("commands:"));  // running its frames
  const AppResult r = app.stop();
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The README's own demo ends this way: the session panel's stop, then the recorder's, then quit,
// all in one frame. Neither log file has a next step to write that frame's lines in.
TEST(AppRunTest, TheLastFramesLinesReachBothLogFilesAtQuit) {
  TempDir dir;
  const AppResult r = runApp(scriptedStart(dir,
                                      "press Canvas/Collect/StartCollect\n"
                                      "frames 3\n"
                                      // What the collect button's second press calls (its guard
                                      // would hold a press for 2 s).
                                      "call CollectSetting.StopRecord\n"
                                      "press Canvas/Collect/StopRecord\n"
                                      "quit\n"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string debugHelper;
  for (const auto& entry : fs::directory_iterator(dir / "data"))
    if (entry.path().filename().string().rfind("DebugHelper_", 0) == 0) debugHelper += readFile(entry.path());
  EXPECT_NE(debugHelper.find("] Stop Record Data\n"), std::string::npos) << debugHelper;
  const std::string outLog = readFile(dir / "data" / "outLog.txt");
  EXPECT_NE(outLog.find("\nStop Record Data\n"), std::string::npos) << outLog;
  EXPECT_NE(outLog.find("StopRecord\n"), std::string::npos) << outLog;
}

// The names of everything under `roots`.
std::set<std::string> namesUnder(const std::vector<fs::path>& roots) {
  std::set<std::string> names;
  for (const fs::path& root : roots)
    for (const auto& entry : fs::recursive_directory_iterator(root)) names.insert(entry.path().string());
  return names;
}

// The second start would take the first one's open recording for a crashed one: a row for it, its
// WAV rebuilt from the live side file and that file deleted.
TEST(AppRunTest, ASecondStartOnTheSameDataFolderEndsAtOnceAndTouchesNothing) {
  TempDir dir;
  const auto recording =
      scriptedStart(dir, "press Canvas/Collect/StartCollect\npress Canvas/Audio/Start\nframes 10\nhelp\n", "record.script");
  const auto quitting = scriptedStart(dir, "frames 5\nquit\n", "quit.script");
  // What a start reads and writes (the camera service of the first may still write its parameters
  // into Documents/).
  const std::vector<fs::path> roots = {dir / "data", dir / "sdcard" / "Download"};
  const auto sideFile = [&] {
    for (const std::string& name : namesUnder({dir / "sdcard"}))
      if (fs::path(name).extension() == ".pcm") return true;
    return false;
  };

  AppProcess first(recording);
  ASSERT_TRUE(first.waitForOutput("commands:"));
  for (int i = 0; i < 3000 && !sideFile(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(sideFile()) << "the first start's recording has no audio side file";
  const auto before = namesUnder(roots);

  const AppResult second = runApp(quitting);
  EXPECT_EQ(second.exitCode, 3) << second.err;
  EXPECT_NE(second.err.find("already running on the data folder " + (dir / "data").string() + " (process " +
                            std::to_string(first.pid()) + " holds it)"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(namesUnder(roots), before) << "the second start changed the folders";

  // The system lets the lock go with the process, however it ends.
  ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
  first.stop();
  const AppResult third = runApp(quitting);
  EXPECT_EQ(third.exitCode, 0) << third.err;
}

TEST(AppRunTest, AMissingScriptIsRefusedAtStart) {
  TempDir dir;
  auto args = appFolders(dir);
  args.insert(args.end(), {"--script", (dir / "none.txt").string()});
  const AppResult r = runApp(args);
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace
