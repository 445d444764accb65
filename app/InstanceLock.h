#pragma once
// One running application per data folder. Two on the same folder would each take the other's
// open recording for one a crash left behind: rows added twice, the audio's side file rebuilt and
// deleted under the recorder still writing it. The lock is an advisory lock on a file in the data
// folder, which the system lets go when the process ends, however it ends: a crash or a kill
// leaves nothing that would keep the next start out.
#include <filesystem>
#include <string>

class InstanceLock {
 public:
  static constexpr const char* kFileName = "instance.lock";

  enum class Outcome {
    Held,          // this process holds the folder now
    TakenByOther,  // another running process holds it
    Unavailable,   // the lock file cannot be made or locked here (see why())
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Tries once, without waiting. Only Held takes the lock; nothing else in the folder is changed.
  Outcome acquire(const std::filesystem::path& dataFolder);
  // Why the last acquire did not hold: the process that holds the folder, or the system's reason.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  std::string why_;
};
