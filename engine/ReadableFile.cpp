/*
 * Opens a path, checks its kind on the descriptor, then reads to the end; contents() does all of
 * it through a temporary object that closes the descriptor, also when a read throws. A failed
 * system call becomes a std::system_error carrying errno, which isMissing() examines, while a
 * wrong kind is a plain std::runtime_error and so never counts as missing.
 */
#include "engine/ReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace engine {
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no plain file";
}

[[noreturn]] void failWithErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

ReadableFile::ReadableFile(const std::filesystem::path& path) : path_(path) {
  // Not waiting: opening a FIFO for reading otherwise blocks until a writer comes.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) failWithErrno(errno, "cannot open " + path.string());
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    // Saved first, since close() may overwrite errno. The descriptor is closed by hand here and
    // below because the destructor does not run when a constructor throws.
    const int error = errno;
    ::close(fd_);
    failWithErrno(error, "cannot read the kind of " + path.string());
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd_);
    throw std::runtime_error(path.string() + " is not a regular file but " + kindOf(status.st_mode));
  }
  // A regular file never blocks; the flag is cleared all the same so that reads behave as usual.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadableFile::read(char* buffer, std::size_t size) {
  // A read interrupted by a signal before any byte came is tried again; a count below size is
  // returned as it is, so callers loop until 0.
  while (true) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) failWithErrno(errno, "cannot read " + path_.string());
  }
}

std::string ReadableFile::readRest() {
  std::string bytes;
  char buffer[16384];
  while (const std::size_t got = read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

std::string ReadableFile::contents(const std::filesystem::path& path) { return ReadableFile(path).readRest(); }

bool ReadableFile::isMissing(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  // A missing parent folder gives the same code and counts as missing too; a refused permission
  // does not.
  return system && system->code() == std::errc::no_such_file_or_directory;
}

}  // namespace engine
