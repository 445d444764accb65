/*
 * Starts the built application with its output sent to two temporary files, waits for it by
 * polling, and hands back the exit code with the text of both files. runApp() does this in one
 * call, while AppProcess keeps the child running between its constructor and stop(), so a test can
 * watch the output meanwhile. Both rest on spawn() and waitFor(), and the files are removed once
 * they have been read.
 */
#include "tests/support/AppProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/TempDir.h"

extern char** environ;

namespace testing_support {
namespace {

int spawn(const std::vector<std::string>& args, const std::filesystem::path& out, const std::filesystem::path& err) {
  const std::string binary = appBinary().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  // The array only borrows the strings of `args` and `binary`, which outlive the posix_spawn call;
  // the null entry after them ends the list.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  return pid;
}

int waitFor(int pid, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A normal exit gives its own code. Death by a signal gives 128 plus the signal number, as in
    // a shell: SIGTERM (15) becomes 143.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::filesystem::path tempOutput(const char* kind) {
  // The process id keeps test processes apart and the counter keeps calls apart: the first run in
  // process 812 writes hc-app-812-1.out and hc-app-812-2.err.
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         ("hc-app-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "." + kind);
}

}  // namespace

std::filesystem::path appBinary() {
  const char* dir = std::getenv("HC_BINARY_DIR");
  if (!dir) throw std::runtime_error("HC_BINARY_DIR is not set (run the tests through ctest)");
  return std::filesystem::path(dir) / "app" / "headset-client";
}

std::vector<std::string> appFolders(const TempDir& dir) {
  return {"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin"};
}

std::vector<std::string> scriptedStart(const TempDir& dir, const std::string& commands, const std::string& name) {
  writeFile(dir / name, commands);
  auto args = appFolders(dir);
  args.insert(args.end(), {"--script", (dir / name).string()});
  return args;
}

AppResult runApp(const std::vector<std::string>& args, double timeoutSeconds) {
  const auto out = tempOutput("out");
  const auto err = tempOutput("err");
  AppResult result;
  result.exitCode = waitFor(spawn(args, out, err), timeoutSeconds);
  result.out = readFile(out);
  result.err = readFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

AppProcess::AppProcess(const std::vector<std::string>& args)
    : outFile_(tempOutput("out")), errFile_(tempOutput("err")) {
  pid_ = spawn(args, outFile_, errFile_);
}

AppProcess::~AppProcess() {
  if (pid_ > 0) stop();
}

bool AppProcess::waitForOutput(const std::string& text, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Reads the whole file again on each poll, so text written before this call is found too, and
    // text that arrives in two writes matches once it is complete.
    if (readFile(outFile_).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

AppResult AppProcess::stop(double timeoutSeconds) {
  AppResult result;
  // A second call finds pid_ at -1 and returns the default result: exit code -1 and empty texts.
  if (pid_ <= 0) return result;
  kill(pid_, SIGTERM);
  result.exitCode = waitFor(pid_, timeoutSeconds);
  pid_ = -1;
  result.out = readFile(outFile_);
  result.err = readFile(errFile_);
  std::filesystem::remove(outFile_);
  std::filesystem::remove(errFile_);
  return result;
}

}  // namespace testing_support
