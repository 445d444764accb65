#include "storage/UpLoadFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "engine/Log.h"
#include "storage/FtpUrl.h"

namespace fs = std::filesystem;

namespace UpLoad {
namespace {

// A listing is read into memory; a server that keeps sending must not exhaust it.
constexpr std::size_t kMaxListingBytes = 16 * 1024 * 1024;

// "the local file could not be <what>: <the system's reason>".
std::runtime_error LocalFileError(const char* what, int error) {
  std::string text = std::string("the local file could not be ") + what;
  if (error != 0) text += std::string(": ") + std::strerror(error);
  return std::runtime_error(text);
}

std::mutex limitsMutex;
FtpRequest::Limits currentLimits;

// The settings as one operation sees them from its start to its end.
struct Snapshot {
  std::string root;
  FtpRequest::Login login;
  FtpRequest::Limits limits;
  const std::atomic<bool>* stop;
};

Snapshot takeSnapshot(const std::atomic<bool>* stop, const std::optional<std::string>& root = std::nullopt) {
  return {root ? *root : UpLoadFiles::FTPCONSTR.get(),
          {UpLoadFiles::FTPUSERNAME.get(), UpLoadFiles::FTPPASSWORD.get()}, UpLoadFiles::Limits(), stop};
}

struct Listing {
  bool ok = false;
  bool loginRefused = false;
  std::vector<std::string> lines;  // without line ends
  std::string error;
};

// Lines end at "\r\n", "\n" or "\r"; a last line without an end counts too.
std::vector<std::string> splitLines(const std::string& body) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      line += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(std::move(line));
  return lines;
}

Listing listFolder(const Snapshot& session, const std::string& url) {
  Listing listing;
  try {
    const FtpUrl folder = FtpUrl::Parse(url);
    FtpRequest request(session.login, session.limits, session.stop);
    // Always as a folder: libcurl then changes into it first, and the CWD fails for a missing one.
    request.SetUrl(folder.FolderUrl());
    std::string body;
    request.SetDownload([&body](const char* data, std::size_t size) {
      if (body.size() + size > kMaxListingBytes) throw std::runtime_error("the listing is larger than 16 MiB");
      body.append(data, size);
      return true;
    });
    if (!request.Perform()) {
      listing.error = request.ErrorText();
      listing.loginRefused = request.LoginRefused();
      return listing;
    }
    listing.ok = true;
    listing.lines = splitLines(body);
  } catch (const std::exception& e) {
    listing.error = e.what();
  }
  return listing;
}

struct CommandResult {
  bool ok = false;
  bool refused = false;  // the server answered the command itself with an error
  long code = 0;
  std::string error;
};

// Sends "VERB path" in the login folder. Throws FtpUrlError for a path that names no folder or file.
CommandResult runCommand(const Snapshot& session, const FtpUrl& url, std::string_view verb) {
  const std::string path = url.RelativePath();
  FtpRequest request(session.login, session.limits, session.stop);
  request.SetUrl(url.Origin() + "/");
  request.SetCommands({std::string(verb) + " " + path});
  CommandResult result;
  result.ok = request.Perform();
  result.refused = request.CommandRefused();
  result.code = request.ResponseCode();
  result.error = request.ErrorText();
  return result;
}

bool makeDir(const Snapshot& session, const std::string& dirName, std::string* why = nullptr) {
  const Listing listing = listFolder(session, session.root + dirName + "/");
  if (listing.ok) {
    engine::Log::info("已存在");
    return true;
  }
  try {
    // The folder request would be refused the same way.
    if (listing.loginRefused) throw std::runtime_error(listing.error);
    const FtpUrl folder = FtpUrl::Parse(session.root + dirName);
    const CommandResult made = runCommand(session, folder, "MKD");
    if (!made.ok) throw std::runtime_error(made.error);
    return true;
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    engine::Log::error(std::string("Cannot upload due to: ") + e.what());
    return false;
  }
}

// The size the server reports for the file at `url`, or none (with the reason in `why`).
// `unsupported` tells a server that answered without a size (one that does not know SIZE) from a
// missing file or a failed request.
std::optional<std::int64_t> sizeOf(const Snapshot& session, const std::string& url, std::string& why,
                                   bool* unsupported = nullptr) {
  if (unsupported) *unsupported = false;
  try {
    FtpRequest request(session.login, session.limits, session.stop);
    request.SetUrl(FtpUrl::Parse(url).FileUrl());
    request.SetNoBody();
    if (!request.Perform()) throw std::runtime_error(request.ErrorText());
    const std::int64_t size = request.ReportedSize();
    if (size < 0) {
      if (unsupported) *unsupported = true;
      throw std::runtime_error("the server reported no size for the file");
    }
    return size;
  } catch (const std::exception& e) {
    why = e.what();
    return std::nullopt;
  }
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void UpLoadFiles::SetLimits(const FtpRequest::Limits& value) {
  std::lock_guard lock(limitsMutex);
  currentLimits = value;
}

FtpRequest::Limits UpLoadFiles::Limits() {
  std::lock_guard lock(limitsMutex);
  return currentLimits;
}

float UpLoadFiles::Percentage(std::int64_t sent, std::int64_t total) {
  if (total <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(sent) / static_cast<double>(total) * 100.0);
}

bool UpLoadFiles::UploadFiles(const std::string& ftpPath, const std::string& localPath, const std::string& fileName,
                              std::atomic<float>& progress, std::atomic<bool>& isUploading,
                              const std::atomic<bool>* stop, const std::optional<std::string>& root) {
  progress = 0.0f;
  isUploading = false;
  const Snapshot session = takeSnapshot(stop, root);
  const auto failed = [&fileName](const std::string& why) {
    engine::Log::error("Upload " + fileName + " failed: " + why);
    return false;
  };
  std::string why;
  if (!makeDir(session, ftpPath, &why)) return failed("the folder " + ftpPath + " could not be made: " + why);

  // Preparing: failures here reach the caller, before anything is sent.
  const std::string target = FtpUrl::Parse(session.root + ftpPath + fileName).FileUrl();
  std::error_code error;
  if (!fs::is_regular_file(localPath, error)) throw std::runtime_error("the local file is missing: " + localPath);

  try {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(localPath.c_str(), "rb"), &std::fclose);
    if (!file) return failed(LocalFileError("opened", errno).what());
    const auto length = fs::file_size(localPath, error);
    if (error) return failed("the local file's length could not be read: " + error.message());
    // The percentage counts what the server is believed to hold, and reaches 100 only with the
    // server's confirmation of the whole file: bytes still on their way would be lost with a server
    // that fails now. A file still growing is sent up to the end found while reading.
    const auto total = static_cast<std::int64_t>(length);
    const auto show = [&](std::int64_t held) {
      if (total <= 0) return;
      const float p = std::min(Percentage(held, total), kBeforeConfirmation);
      uploadProgress = p;
      progress = p;
    };
    std::optional<std::string> transferError;
    bool worthAsking = false;
    {
      FtpRequest request(session.login, session.limits, session.stop);
      request.SetUrl(target);
      request.SetUpload(
          [&](char* buffer, std::size_t capacity, std::size_t& filled) {
            errno = 0;
            filled = std::fread(buffer, 1, capacity, file.get());
            if (filled == 0 && std::ferror(file.get())) throw LocalFileError("read", errno);
            return true;
          },
          show);
      // The transfer counts as done only once the server has confirmed it (226), which libcurl checks.
      if (!request.Perform()) {
        transferError = request.ErrorText();
        // A server that is gone answers at once that it is; only a hung one would hold the question.
        worthAsking = !request.Stalled() && !request.LoginRefused();
      }
    }
    if (transferError) {
      // A server that still answers tells what it kept (a full disk keeps the part before).
      std::string ignored;
      if (worthAsking && !(stop && stop->load()))
        if (const auto kept = sizeOf(session, target, ignored)) show(*kept);
      return failed(*transferError);
    }
    file.reset();
    if (total > 0) {
      uploadProgress = 100.0f;
      progress = 100.0f;
    }
    isUploading = true;
    engine::Log::error("Upload " + fileName + " Finish");
    return true;
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

bool UpLoadFiles::MakeDir(const std::string& dirName, const std::atomic<bool>* stop,
                          const std::optional<std::string>& root) {
  return makeDir(takeSnapshot(stop, root), dirName);
}

bool UpLoadFiles::CreateFolderOnFTP(const std::string& ftpServerUrl, const std::string& folderName,
                                    const std::atomic<bool>* stop, const std::optional<std::string>& root) {
  const Snapshot session = takeSnapshot(stop, root);
  CommandResult made;
  try {
    made = runCommand(session, FtpUrl::Parse(session.root + ftpServerUrl + folderName), "MKD");
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Error occurred while creating folder: ") + e.what());
    return false;
  }
  if (made.ok) return true;
  if (made.refused && made.code == 550) return false;  // already there, or its parent is missing
  engine::Log::error("FTP error: " + made.error);
  return false;
}

bool UpLoadFiles::DirectoryIsExist(const std::string& uri, const std::atomic<bool>* stop) {
  return GetFileList(uri, stop).has_value();
}

std::optional<std::vector<std::string>> UpLoadFiles::GetFileList(const std::string& uri,
                                                                 const std::atomic<bool>* stop) {
  Listing listing = listFolder(takeSnapshot(stop), uri);
  if (!listing.ok) return std::nullopt;
  listing.lines.emplace_back();
  return std::move(listing.lines);
}

std::int64_t UpLoadFiles::GetFileSize(const std::string& url, const std::atomic<bool>* stop) {
  std::string why;
  const auto size = sizeOf(takeSnapshot(stop), url, why);
  if (size) return *size;
  engine::Log::error(why);
  return 0;
}

std::optional<std::int64_t> UpLoadFiles::FindFileSize(const std::string& url, const std::atomic<bool>* stop,
                                                      bool* sizeUnknown) {
  std::string why;
  return sizeOf(takeSnapshot(stop), url, why, sizeUnknown);
}

bool UpLoadFiles::Download(const std::string& ftpfilepath, const std::string& filePath, const std::string& fileName) {
  const Snapshot session = takeSnapshot(nullptr);
  std::string folder = filePath;
  replaceAll(folder, "我的电脑\\", "");
  const auto slash = fileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const fs::path local = fs::path(folder) / name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  bool created = false;
  try {
    if (name.empty() || name == "." || name == ".." || FtpUrl::HasLineBreakOrNul(name))
      throw std::runtime_error("no usable local file name");
    std::error_code ignored;
    fs::remove(local, ignored);

    std::string remote = ftpfilepath;
    replaceAll(remote, "\\", "/");
    FtpRequest request(session.login, session.limits, session.stop);
    request.SetUrl(FtpUrl::Parse(session.root + remote).FileUrl());
    // The local file is made with the first bytes, so a request that fails at once leaves none.
    const auto openLocal = [&]() -> bool {
      if (file) return true;
      file.reset(std::fopen(local.c_str(), "wb"));
      created = static_cast<bool>(file);
      return created;
    };
    request.SetDownload(
        [&](const char* data, std::size_t size) {
          errno = 0;
          if (!openLocal()) throw LocalFileError("made", errno);
          if (std::fwrite(data, 1, size, file.get()) != size) throw LocalFileError("written", errno);
          return true;
        },
        [](std::int64_t now, std::int64_t total) {
          // The size comes from the server's SIZE reply; without it there is no percentage.
          if (total <= 0) return;
          const float p = Percentage(now, total);
          if (p <= 100.0f) downloadProgress = p;
        });
    if (!request.Perform()) throw std::runtime_error(request.ErrorText());
    errno = 0;
    if (!openLocal()) throw LocalFileError("made", errno);
    // Buffered bytes meet a full disk only here.
    if (std::fclose(file.release()) != 0) throw LocalFileError("written", errno);
    return true;
  } catch (const std::exception& e) {
    engine::Log::error(std::string("Cannot download due to: {0}") + e.what());
    file.reset();
    // A partial copy would pass for the file.
    std::error_code ignored;
    if (created) fs::remove(local, ignored);
    return false;
  }
}

bool UpLoadFiles::DeleteFtpFile(const std::string& fileName) {
  const Snapshot session = takeSnapshot(nullptr);
  try {
    return runCommand(session, FtpUrl::Parse(session.root + fileName), "DELE").ok;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> UpLoadFiles::GetFtpDirctory(const std::string& RequedstPath) {
  const Snapshot session = takeSnapshot(nullptr);
  std::vector<std::string> names;
  const Listing listing = listFolder(session, session.root + RequedstPath);
  if (!listing.ok) {
    std::cout << "获取目录出错：" << listing.error << std::endl;
    return names;
  }
  static constexpr std::string_view kDir = "<DIR>";
  for (const auto& line : listing.lines) {
    const auto at = line.rfind(kDir);
    if (at != std::string::npos) names.push_back(trimmed(std::string_view(line).substr(at + kDir.size())));
  }
  return names;
}

std::vector<std::string> UpLoadFiles::GetFtpFiles(const std::string& RequedstPath) {
  const Snapshot session = takeSnapshot(nullptr);
  std::vector<std::string> names;
  const Listing listing = listFolder(session, session.root + RequedstPath);
  if (!listing.ok) {
    std::cout << "获取文件出错：" << listing.error << std::endl;
    return names;
  }
  // The name column of a DOS-style listing starts at character 39.
  static constexpr std::size_t kNameColumn = 39;
  for (const auto& line : listing.lines) {
    if (line.find("<DIR>") != std::string::npos) continue;
    if (line.size() < kNameColumn) {
      std::cout << "获取文件出错：" << "a listing line is shorter than its name column" << std::endl;
      return names;
    }
    names.push_back(trimmed(std::string_view(line).substr(kNameColumn)));
  }
  return names;
}

}  // namespace UpLoad
