#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;

namespace {

std::vector<std::string> folders(const TempDir& dir) {
  return {"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin"};
}

TEST(AppRunTest, HelpListsTheFlags) {
  const AppResult r = runApp({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--data-dir", "--storage-root", "--assets", "--headset", "--script"})
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

TEST(AppRunTest, AScriptRunsToItsQuitAndTheAppExitsCleanly) {
  TempDir dir;
  writeFile(dir / "script.txt",
            "# a comment line\n"
            "frames 2\n"
            "wait 0.1\n"
            "bogus command\n"
            "show Canvas\n"
            "quit\n");
  auto args = folders(dir);
  args.insert(args.end(), {"--script", (dir / "script.txt").string()});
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
  writeFile(dir / "script.txt", "help\n");
  auto args = folders(dir);
  args.insert(args.end(), {"--script", (dir / "script.txt").string()});
  AppProcess app(args);
  ASSERT_TRUE(app.waitForOutput("commands:"));  // running its frames
  const AppResult r = app.stop();
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(AppRunTest, AMissingScriptIsRefusedAtStart) {
  TempDir dir;
  auto args = folders(dir);
  args.insert(args.end(), {"--script", (dir / "none.txt").string()});
  const AppResult r = runApp(args);
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace
