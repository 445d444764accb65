#include "storage/TxtFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/ReadableFile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

fs::path resolve(const std::string& filePath) {
  // The system calls end a path at its first NUL: a path with one would name another file.
  if (filePath.find('\0') != std::string::npos) throw std::invalid_argument("the path holds a NUL character");
  return engine::Paths::onStorage(filePath);
}

[[noreturn]] void failWithErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string readAll(const fs::path& path) { return engine::ReadableFile::contents(path); }

// The first line only, read up to its end or to one byte past `limit`, whichever comes first: a
// large file is not read whole for one line, and a line longer than the caller can use is not
// read whole either. Each piece read is searched once, so a long line costs its length, not more.
// False when the file has no line at all.
bool readFirstLine(const fs::path& path, std::size_t limit, std::string& line) {
  engine::ReadableFile file(path);
  // One byte past `limit` tells the caller that the line goes on; the mark before it is no part of it.
  const std::size_t kept = limit == std::string::npos ? limit : limit + 1;
  const std::size_t enough =
      kept > std::string::npos - kByteOrderMark.size() ? std::string::npos : kept + kByteOrderMark.size();
  std::string bytes;
  char buffer[4096];
  // The mark holds no line break, so once one has been read the mark, if any, is whole.
  for (std::size_t searched = 0; bytes.size() < enough && bytes.find_first_of("\r\n", searched) == std::string::npos;) {
    searched = bytes.size();
    const std::size_t got = file.read(buffer, sizeof buffer);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  std::string_view text(bytes);
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.empty()) return false;
  text = text.substr(0, text.find_first_of("\r\n"));
  line = text.substr(0, kept);
  return true;
}

// Writes `bytes` as the whole file: into a temporary file beside it, flushed to disk, then renamed
// over the old one. On any failure the temporary file is removed and the old file is untouched.
void replaceFile(const fs::path& target, const std::string& bytes) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".XXXXXX";
  std::string temp = (folder / hidden).string();
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) failWithErrno("cannot create a temporary file beside " + target.string());
  bool renamed = false;
  struct Cleanup {
    const std::string& path;
    const bool& done;
    ~Cleanup() {
      if (!done) ::unlink(path.c_str());
    }
  } cleanup{temp, renamed};

  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd.get(), mode) != 0) failWithErrno("cannot set the mode of " + temp);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWithErrno("cannot write " + target.string());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) failWithErrno("cannot flush " + target.string());
  if (::close(fd.release()) != 0) failWithErrno("cannot close " + target.string());
  if (::rename(temp.c_str(), target.c_str()) != 0) failWithErrno("cannot replace " + target.string());
  renamed = true;
}

std::string withFirstLine(std::vector<std::string> lines, const std::string& first) {
  std::string text;
  if (lines.empty()) return first + "\n";
  lines.front() = first;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace

void TxtFileManager::describe(engine::OperationTable<TxtFileManager>& ops) {
  ops.add("ReadFirstLine", static_cast<std::string (TxtFileManager::*)(const std::string&)>(&TxtFileManager::ReadFirstLine));
  ops.add("CreateTxtFile", &TxtFileManager::CreateTxtFile);
  ops.add("WriteFirstLine", &TxtFileManager::WriteFirstLine);
  ops.add("ModifyFirstLine", &TxtFileManager::ModifyFirstLine);
  ops.add("DeleteFile", &TxtFileManager::DeleteFile);
  ops.add("FileExists", &TxtFileManager::FileExists);
  ops.add("GetAllFileContent", &TxtFileManager::GetAllFileContent);
  ops.add("UpdateDisplay", &TxtFileManager::UpdateDisplay);
}

std::vector<std::string> TxtFileManager::SplitLines(const std::string& bytes) {
  std::string_view text(bytes);
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

void TxtFileManager::UpdateDisplay(const std::string& message) { engine::Log::info(message); }

std::string TxtFileManager::ReadFirstLine(const std::string& filePath) { return ReadFirstLine(filePath, std::string::npos); }

std::string TxtFileManager::ReadFirstLine(const std::string& filePath, std::size_t maxBytes) {
  try {
    const fs::path path = resolve(filePath);
    std::error_code ec;
    // Whatever is there is read, so that a FIFO or a folder in the file's place is named as such.
    if (fs::exists(path, ec)) {
      std::string line;
      if (readFirstLine(path, maxBytes, line)) return line;
      UpdateDisplay("文件为空");
      return "";
    }
    UpdateDisplay("文件不存在，请先创建文件");
    CreateTxtFile(filePath);
    return "";
  } catch (const std::exception& e) {
    UpdateDisplay(std::string("读取数据失败: ") + e.what());
    return "";
  }
}

void TxtFileManager::CreateTxtFile(const std::string& filePath) {
  try {
    const fs::path path = resolve(filePath);
    if (isFile(path)) {
      UpdateDisplay("文件已存在: " + filePath);
      return;
    }
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) failWithErrno("cannot create " + path.string());
    if (::close(fd.release()) != 0) failWithErrno("cannot close " + path.string());
    UpdateDisplay("文件创建成功: " + filePath);
  } catch (const std::exception& e) {
    UpdateDisplay(std::string("创建文件失败: ") + e.what());
  }
}

void TxtFileManager::WriteFirstLine(const std::string& filePath, const std::string& initialData) {
  try {
    const fs::path path = resolve(filePath);
    const std::vector<std::string> lines = isFile(path) ? SplitLines(readAll(path)) : std::vector<std::string>{};
    replaceFile(path, withFirstLine(lines, initialData));
    UpdateDisplay("写入第一行数据成功: " + initialData);
  } catch (const std::exception& e) {
    UpdateDisplay(std::string("写入数据失败: ") + e.what());
  }
}

void TxtFileManager::ModifyFirstLine(const std::string& filePath, const std::string& modifiedData) {
  try {
    const fs::path path = resolve(filePath);
    if (isFile(path)) {
      const std::vector<std::string> lines = SplitLines(readAll(path));
      if (!lines.empty()) {
        replaceFile(path, withFirstLine(lines, modifiedData));
        UpdateDisplay("修改第一行数据成功: " + modifiedData);
        return;
      }
      UpdateDisplay("第一行为空，直接写入第一行");
    } else {
      UpdateDisplay("文件不存在，请先创建文件");
      CreateTxtFile(filePath);
    }
    replaceFile(path, modifiedData + "\n");
  } catch (const std::exception& e) {
    UpdateDisplay(std::string("修改数据失败: ") + e.what());
  }
}

void TxtFileManager::DeleteFile(const std::string& filePath) {
  try {
    const fs::path path = resolve(filePath);
    if (!isFile(path)) {
      UpdateDisplay("文件不存在");
      return;
    }
    fs::remove(path);
    UpdateDisplay("文件已删除");
  } catch (const std::exception& e) {
    UpdateDisplay(std::string("删除文件失败: ") + e.what());
  }
}

bool TxtFileManager::FileExists(const std::string& filePath) {
  try {
    return isFile(resolve(filePath));
  } catch (const std::exception&) {
    return false;
  }
}

std::string TxtFileManager::GetAllFileContent(const std::string& filePath) {
  try {
    const fs::path path = resolve(filePath);
    if (!isFile(path)) return "文件不存在";
    std::string bytes = readAll(path);
    if (std::string_view(bytes).starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
    return bytes;
  } catch (const std::exception& e) {
    return std::string("读取失败: ") + e.what();
  }
}

std::vector<FolderInfo> TxtFileManager::GetSubfolderInfo(const std::string& directoryPath) {
  std::vector<FolderInfo> folders;
  try {
    const fs::path path = resolve(directoryPath);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return folders;
    const std::string prefix = directoryPath.empty() || directoryPath.back() == '/' ? directoryPath : directoryPath + "/";
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      std::error_code typeError;
      if (!entry.is_directory(typeError)) continue;
      const std::string name = entry.path().filename().string();
      folders.push_back({name, prefix + name});
    }
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Error getting folder info: ") + e.what());
  }
  return folders;
}
