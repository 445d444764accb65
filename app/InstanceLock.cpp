/*
 * Takes an exclusive lock on a file in the data folder without waiting and keeps the descriptor
 * open while the object lives; closing it in the destructor gives the lock up. The process id in
 * the file only feeds the message another process shows: the lock alone decides who holds the
 * folder.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Outcome InstanceLock::acquire(const std::filesystem::path& dataFolder) {
  const std::filesystem::path file = dataFolder / kFileName;
  // Not inherited by anything the program starts: a child outliving it would keep the folder.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why_ = fmt::format("{} cannot be opened: {}", file.string(), std::strerror(errno));
    return Outcome::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because the calls below may overwrite errno.
    const int error = errno;
    if (error == EWOULDBLOCK) {
      // The holder wrote its process id; reading it changes nothing.
      char text[32] = {};
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      const std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
      why_ = pid.empty() ? std::string("another process holds it") : fmt::format("process {} holds it", pid);
      ::close(fd);
      return Outcome::TakenByOther;
    }
    why_ = fmt::format("{} cannot be locked: {}", file.string(), std::strerror(error));
    ::close(fd);
    return Outcome::Unavailable;
  }
  fd_ = fd;
  why_.clear();
  const std::string pid = std::to_string(::getpid());
  // Emptied first, since a longer old id would show behind a shorter new one: 123 written over
  // 98765 would read 12365.
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
  }
  return Outcome::Held;
}
