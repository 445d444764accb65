#pragma once
// The FTP client of the collection server: static settings and static, blocking operations, made
// for the upload worker thread (the main thread must not call the transfers).
//
// Remote paths are the root URL with folder and file names appended as text; they are normalised
// (see FtpUrl), so "ftp://host//Other/x/" and "ftp://host/Other/x" name the same folder, relative
// to the folder the login lands in. The root and the login are written on the main thread and read
// by the worker: each operation takes one copy of them when it starts and uses it throughout.
//
// The operations used by the upload take an optional stop flag: once it is raised, the exchange in
// progress ends within about a second and later ones do not start, so a quit never waits for a
// transfer to finish. Those that build their URL on the root also take an optional root: a copy the
// caller took once, so that a run of requests goes to one server even while the address is edited.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/FtpRequest.h"
#include "storage/LockedText.h"

namespace UpLoad {

class UpLoadFiles {
 public:
  // "ftp://" + server address + "/"; empty until the settings facade has run.
  static inline LockedText FTPCONSTR;
  // The login. Sent only through the FTP library's login options: never part of a URL, a log line
  // or a panel.
  static inline LockedText FTPUSERNAME{"user"};
  static inline LockedText FTPPASSWORD{""};
  // Percentage of the latest upload or download chunk, kept only while it is at most 100.
  static inline std::atomic<float> uploadProgress{0.0f};
  static inline std::atomic<float> downloadProgress{0.0f};

  // Time-outs and the low-speed limit of every request.
  static void SetLimits(const FtpRequest::Limits& limits);
  static FtpRequest::Limits Limits();

  // The highest percentage shown before the server has confirmed the whole file.
  static constexpr float kBeforeConfirmation = 99.0f;

  // Makes sure the folder `ftpPath` (ending in "/") exists, then sends the local file `localPath`
  // there as `fileName`. `progress` follows the percentage the server is believed to hold (see
  // FtpUploadProgress), at most kBeforeConfirmation until the server confirms the whole file, then
  // 100; after a failure, what a server that still answers says it kept; `isUploading`
  // turns true once the server has confirmed it. Returns false when the folder cannot be made or
  // the transfer fails, and logs "Upload <name> failed: <reason>". Throws when the request cannot
  // be prepared (a bad name, a missing local file): nothing has been sent then.
  static bool UploadFiles(const std::string& ftpPath, const std::string& localPath, const std::string& fileName,
                          std::atomic<float>& progress, std::atomic<bool>& isUploading,
                          const std::atomic<bool>* stop = nullptr,
                          const std::optional<std::string>& root = std::nullopt);
  // True when the folder exists (found by listing it) or was made.
  static bool MakeDir(const std::string& dirName, const std::atomic<bool>* stop = nullptr,
                      const std::optional<std::string>& root = std::nullopt);
  // MKD of root + ftpServerUrl + folderName; true when the server made it. A folder that is there
  // already (550) gives false without a log line.
  static bool CreateFolderOnFTP(const std::string& ftpServerUrl, const std::string& folderName,
                                const std::atomic<bool>* stop = nullptr,
                                const std::optional<std::string>& root = std::nullopt);
  // True when the folder `uri` (a full URL) can be listed, also when it is empty. A missing folder
  // counts as missing even on servers that answer its listing with a success code.
  static bool DirectoryIsExist(const std::string& uri, const std::atomic<bool>* stop = nullptr);
  // The listing's lines, each without its line end, and an empty text after the last one; none on
  // any failure.
  static std::optional<std::vector<std::string>> GetFileList(const std::string& uri,
                                                             const std::atomic<bool>* stop = nullptr);
  // The size the server reports for the file at the full URL `url`; 0 on failure (logged).
  static std::int64_t GetFileSize(const std::string& url, const std::atomic<bool>* stop = nullptr);
  // The same, without a log line: none when the file is missing or the server tells no size;
  // `sizeUnknown`, when given, turns true in the second case (a server that does not know SIZE).
  static std::optional<std::int64_t> FindFileSize(const std::string& url, const std::atomic<bool>* stop = nullptr,
                                                  bool* sizeUnknown = nullptr);
  // Fetches root + ftpfilepath into the folder filePath under the last component of fileName.
  static bool Download(const std::string& ftpfilepath, const std::string& filePath, const std::string& fileName);
  static bool DeleteFtpFile(const std::string& fileName);
  // Names from a DOS-style listing of root + RequedstPath, where folders carry "<DIR>".
  static std::vector<std::string> GetFtpDirctory(const std::string& RequedstPath);
  static std::vector<std::string> GetFtpFiles(const std::string& RequedstPath);

  // sent / total as a percentage, from 64-bit counts; 0 for an empty total.
  static float Percentage(std::int64_t sent, std::int64_t total);
};

}  // namespace UpLoad
