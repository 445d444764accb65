// The files the application reads at start, each replaced by a FIFO nobody writes to: none may
// hold the start. Each is refused by name, the application runs its script and quits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

void makeFifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

TEST(StartFilesEndToEndTest, FilesReadAtStartThatAreFifosAreRefusedByNameAndTheStartGoesOn) {
  TempDir dir;
  const fs::path data = dir / "data";
  const fs::path sdcard = dir / "sdcard";
  const std::vector<fs::path> fifos = {data / "preferences.json", data / "DataBase.db", data / "ftp-password",
                                       sdcard / "Documents" / "TaskConfig.txt",
                                       sdcard / "Documents" / "camera_params.json"};
  for (const fs::path& fifo : fifos) makeFifo(fifo);
  auto args = scriptedStart(dir, "wait 0.3\nquit\n");
  args.insert(args.end(), {"--log-level", "info"});
  const AppResult r = runApp(args, 60);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const fs::path& fifo : {data / "preferences.json", data / "DataBase.db", data / "ftp-password",
                               sdcard / "Documents" / "TaskConfig.txt"}) {
    EXPECT_NE(r.err.find(fifo.filename().string() + " is not a regular file but a FIFO"), std::string::npos)
        << fifo << "\n" << r.err;
  }
  // The camera service puts its parameter file in the FIFO's place.
  EXPECT_TRUE(fs::is_regular_file(sdcard / "Documents" / "camera_params.json"));
}

TEST(StartFilesEndToEndTest, AScriptOrSettingsFileThatIsAFifoIsRefusedAtOnce) {
  TempDir dir;
  makeFifo(dir / "pipe");
  for (const char* option : {"--script", "--sim-file"}) {
    SCOPED_TRACE(option);
    auto args = appFolders(dir);
    args.insert(args.end(), {option, (dir / "pipe").string()});
    const AppResult r = runApp(args, 60);
    EXPECT_GT(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(std::string(option) + ": " + (dir / "pipe").string() + " is not a regular file but a FIFO"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
