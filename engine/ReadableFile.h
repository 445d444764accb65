#pragma once
// A file from outside opened for reading: a setting, a script, a task file, an asset. Only a
// regular file is read. A FIFO in its place would hold the reader until someone writes to it and
// a device may never end, so either would freeze the program without a word; both are refused
// with the path and what it is. The file is opened without waiting and its kind is checked on the
// open descriptor, so nothing put in its place between a check and the opening is read either.
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

class ReadableFile {
 public:
  // Throws std::system_error naming the path and the cause when the file cannot be opened (its
  // code tells a missing file), and std::runtime_error when it is not a regular file.
  explicit ReadableFile(const std::filesystem::path& path);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // Up to `size` bytes from the current position; 0 at the end. Throws std::system_error.
  std::size_t read(char* buffer, std::size_t size);
  // The rest of the file.
  std::string readRest();

  // The whole of the file at `path`, as the constructor and readRest throw.
  static std::string contents(const std::filesystem::path& path);
  // Whether the error thrown tells that no file is there.
  static bool isMissing(const std::exception& error);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace engine
