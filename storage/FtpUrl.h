#pragma once
// An FTP URL as the client's callers build it: the root "ftp://" + host + "/" with folder and file
// names appended as plain text. Callers join pieces that begin or end with "/", so the path is
// normalised before use: empty segments (from "//") and "." go, every segment is taken relative to
// the folder the login lands in, and each one is percent-encoded for the request line.
//
// Refused, with a message that does not echo the text: another scheme, a login or anything but a
// host and a port before the path, CR, LF or NUL anywhere (they would end an FTP command early and
// start another), and ".." (it would leave the login folder).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace UpLoad {

class FtpUrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class FtpUrl {
 public:
  // Throws FtpUrlError.
  static FtpUrl Parse(std::string_view url);

  // "ftp://host" or "ftp://host:port".
  const std::string& Origin() const { return origin_; }
  // The path's names, unencoded.
  const std::vector<std::string>& Segments() const { return segments_; }

  // The path as a folder ("ftp://host/a/b/"; the login folder is "ftp://host/") and as a file
  // ("ftp://host/a/b"; throws FtpUrlError when there is no name). Segments are percent-encoded.
  std::string FolderUrl() const;
  std::string FileUrl() const;
  // The path relative to the login folder, unencoded, for a command line ("a/b"); throws
  // FtpUrlError when the path names the login folder itself.
  std::string RelativePath() const;

  // Everything but the unreserved characters becomes %XX.
  static std::string Encode(std::string_view segment);
  static bool HasLineBreakOrNul(std::string_view text);

 private:
  std::string origin_;
  std::vector<std::string> segments_;
};

}  // namespace UpLoad
