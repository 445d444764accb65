#pragma once
// Runs the built application as a child process (end-to-end tests).
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempDir;

std::filesystem::path appBinary();

// The flags of a start on the test folder's own "data" and "sdcard" folders, without standard
// input.
std::vector<std::string> appFolders(const TempDir& dir);
// The same with a script of `commands`, written into the test folder as `name`.
std::vector<std::string> scriptedStart(const TempDir& dir, const std::string& commands,
                                       const std::string& name = "script.txt");

struct AppResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the app with `args` and waits (at most `timeoutSeconds`, then it is killed and the exit code
// is -1).
AppResult runApp(const std::vector<std::string>& args, double timeoutSeconds = 60);

// A running app; stop() sends SIGTERM and waits.
class AppProcess {
 public:
  explicit AppProcess(const std::vector<std::string>& args);
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;
  AppResult stop(double timeoutSeconds = 30);
  // Waits until the app has written `text` to its standard output; false after the time-out.
  bool waitForOutput(const std::string& text, double timeoutSeconds = 30);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::filesystem::path outFile_, errFile_;
};

}  // namespace testing_support
