// The connection settings through the built application's console: the FTP login, the FTP port,
// the task list's port and the REST base address are stored, come back after a restart and are
// used; the password never appears in what a run prints, in the panel or in the preferences.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/PyFtpServer.h"
#include "tests/support/TempDir.h"

using namespace testing_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Starts the application twice on one data folder: the first run types and stores the connection
// settings, the second shows them again and uploads a recording with them to a local FTP server.
// The first run has ended before its files are examined and the second begins, so what the second
// shows can only come from the stored settings. The second run stays alive while the test watches
// the server's folder, and is stopped from outside. Both results are kept to the end, where they
// are searched for the password.
class UploadSettingsEndToEndTest : public ::testing::Test {
 protected:
  // Each run gets a script file of its own name, but the data and storage folders are the same for
  // every call within a test; that sharing is what makes a second run a restart.
  std::vector<std::string> appArgs(const std::string& name, const std::string& script) {
    writeFile(dir / name, script);
    return {"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin",
            "--log-level", "info", "--script", (dir / name).string()};
  }
  TempDir dir;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(UploadSettingsEndToEndTest, TheLoginAndPortsSurviveARestartAndThePasswordIsNeverShown) {
  PyFtpServer ftp;
  ftp.start();
  const std::string password = ftp.password();
  const std::string port = std::to_string(ftp.port());

  // The script shows the settings panel three times: untouched, after a refused attempt and after
  // the stored one. The refused attempt has a valid login beside two wrong fields, to show that
  // one wrong field keeps the others from being stored too. All fields are then typed again. Task
  // list port 28888 and REST port 5999 differ from the defaults 18888 and 5000, so a default
  // cannot pass for a stored value.
  const AppResult first = runApp(appArgs("first.txt",
                                         "show Canvas/Settings\n"
                                         "type Canvas/Settings/ServerAddress " + ftp.address() + "\n"
                                         "press Canvas/Settings/SetServerAddress\n"
                                         // Refused whole: a port out of range, a base address with a path.
                                         "type Canvas/Settings/FtpUser " + ftp.user() + "\n"
                                         "type Canvas/Settings/FtpPassword " + password + "\n"
                                         "type Canvas/Settings/FtpPort 0\n"
                                         "type Canvas/Settings/ApiBaseUrl http://127.0.0.1:5999/x\n"
                                         "press Canvas/Settings/SetConnection\n"
                                         "show Canvas/Settings\n"
                                         "type Canvas/Settings/FtpUser " + ftp.user() + "\n"
                                         "type Canvas/Settings/FtpPassword " + password + "\n"
                                         "show Canvas/Settings/FtpPassword\n"
                                         "show Canvas/Settings/FtpPasswordState\n"
                                         "type Canvas/Settings/FtpPort " + port + "\n"
                                         "type Canvas/Settings/TaskListPort 28888\n"
                                         "type Canvas/Settings/ApiBaseUrl http://127.0.0.1:5999\n"
                                         "press Canvas/Settings/SetConnection\n"
                                         "show Canvas/Settings\n"
                                         "quit\n"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The defaults first, as they were built in before.
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpUser input: user\n")) << first.out;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpPort input: 21\n")) << first.out;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/TaskListPort input: 18888\n")) << first.out;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/ApiBaseUrl input: http://127.0.0.1:5000\n")) << first.out;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpPasswordState text: empty\n")) << first.out;
  // One message names both wrong fields, so the check does not end at the first one it finds.
  EXPECT_TRUE(has(first.err, "[ConnectionSettings] Not stored: FTP port \"0\"; REST base address")) << first.err;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpPasswordState text: typed, not stored yet\n")) << first.out;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpPassword input: \n")) << first.out;
  // The log line gives the new values in full, except for the password, of which it says only that
  // it is set.
  EXPECT_TRUE(has(first.err, "[ConnectionSettings] Stored: FTP user \"" + ftp.user() + "\", password set, FTP port " +
                                 port + ", task list port 28888, REST base http://127.0.0.1:5999"))
      << first.err;
  EXPECT_TRUE(has(first.out, "Canvas/Settings/FtpPasswordState text: set\n")) << first.out;

  // The password in a file only its owner reads, and nowhere else in the data folder.
  const fs::path secret = dir / "data" / "ftp-password";
  ASSERT_TRUE(fs::exists(secret));
  // An exact comparison: the file holds the bare password, with no line break after it.
  EXPECT_EQ(readFile(secret), password);
  struct stat info {};
  ASSERT_EQ(stat(secret.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves read and write to the owner and
  // nothing to group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  for (const auto& entry : fs::recursive_directory_iterator(dir / "data")) {
    if (!entry.is_regular_file() || entry.path() == secret) continue;
    EXPECT_FALSE(has(readFile(entry.path()), password)) << entry.path();
  }

  // After a restart: the settings as stored, and an upload that logs in with them on that port.
  AppProcess second(appArgs("second.txt",
                            "show Canvas/Settings\n"
                            "press Canvas/Collect/StartCollect\n"
                            "wait 1\n"
                            "press Canvas/Collect/StopRecord\n"
                            "frames 2\n"
                            "press Canvas/Upload/UpLoad\n"
                            "wait 300\n"));
  // This script chooses no task, so the recording is looked for under "Other".
  const fs::path other = ftp.home() / "Other";
  bool arrived = false;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!arrived && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The folder may not exist until the upload creates it. With an error code the iterator then
    // starts out at its end instead of throwing, and the loop tries again 100 ms later.
    std::error_code error;
    // A name on the server is not enough, since it may show up while the file is still being sent.
    // The upload counts as done once the local copy, looked up by the same recording folder and
    // file name, is gone as well.
    for (const auto& entry : fs::recursive_directory_iterator(other, error))
      if (entry.path().filename().string().rfind("trackingData_", 0) == 0 && !fs::exists(dir / "sdcard" / "Download" / "Other" / entry.path().parent_path().filename() / entry.path().filename()))
        arrived = true;
  }
  // The script ends in a long wait, so the run has to be stopped here; its output and errors are
  // examined from this result.
  const AppResult result = second.stop();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(arrived) << result.err;
  EXPECT_TRUE(has(result.out, "Canvas/Settings/FtpUser input: " + ftp.user() + "\n")) << result.out;
  EXPECT_TRUE(has(result.out, "Canvas/Settings/FtpPort input: " + port + "\n")) << result.out;
  EXPECT_TRUE(has(result.out, "Canvas/Settings/TaskListPort input: 28888\n")) << result.out;
  EXPECT_TRUE(has(result.out, "Canvas/Settings/ApiBaseUrl input: http://127.0.0.1:5999\n")) << result.out;
  EXPECT_TRUE(has(result.out, "Canvas/Settings/FtpPasswordState text: set\n")) << result.out;
  // Ties the upload to the stored login: the server itself saw this user name arrive.
  EXPECT_TRUE(has(ftp.protocolLog(), "FTP command: \"USER " + ftp.user() + "\""));

  // Covers both output streams of both runs, the refused attempt included. The messages leave out
  // the searched text, unlike the checks above, so that a failure does not print the password
  // again.
  for (const AppResult* run : {&first, &result}) {
    EXPECT_FALSE(has(run->out, password)) << "the password was printed";
    EXPECT_FALSE(has(run->err, password)) << "the password was logged";
  }
}

}  // namespace
