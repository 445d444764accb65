#include "storage/FtpUrl.h"

#include <algorithm>
#include <charconv>

namespace UpLoad {
namespace {

constexpr std::string_view kScheme = "ftp://";

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool startsWithScheme(std::string_view url) {
  if (url.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

void checkAuthority(std::string_view authority) {
  const auto colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) throw FtpUrlError("malformed FTP URL: no host (the FTP root is not set)");
  if (!std::all_of(host.begin(), host.end(), isHostChar))
    throw FtpUrlError("malformed FTP URL: only a host and a port may stand before the path");
  if (colon == std::string_view::npos) return;
  const std::string_view port = authority.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
    throw FtpUrlError("malformed FTP URL: bad port");
}

}  // namespace

bool FtpUrl::HasLineBreakOrNul(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

FtpUrl FtpUrl::Parse(std::string_view url) {
  if (HasLineBreakOrNul(url)) throw FtpUrlError("FTP path refused: it holds a CR, LF or NUL character");
  if (!startsWithScheme(url)) throw FtpUrlError("malformed FTP URL: it does not begin with ftp://");
  const std::string_view rest = url.substr(kScheme.size());
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  checkAuthority(authority);

  FtpUrl parsed;
  parsed.origin_ = std::string(kScheme) + std::string(authority);
  if (slash == std::string_view::npos) return parsed;
  std::string_view path = rest.substr(slash);
  while (!path.empty()) {
    const auto next = path.find('/');
    const std::string_view segment = path.substr(0, next);
    path = next == std::string_view::npos ? std::string_view() : path.substr(next + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") throw FtpUrlError("FTP path refused: \"..\" would leave the login folder");
    parsed.segments_.emplace_back(segment);
  }
  return parsed;
}

std::string FtpUrl::Encode(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(segment.size());
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string FtpUrl::FolderUrl() const {
  std::string url = origin_ + "/";
  for (const auto& segment : segments_) url += Encode(segment) + "/";
  return url;
}

std::string FtpUrl::FileUrl() const {
  if (segments_.empty()) throw FtpUrlError("malformed FTP URL: no file name");
  std::string url = origin_;
  for (const auto& segment : segments_) {
    url += '/';
    url += Encode(segment);
  }
  return url;
}

std::string FtpUrl::RelativePath() const {
  if (segments_.empty()) throw FtpUrlError("malformed FTP URL: no folder or file name");
  std::string path;
  for (const auto& segment : segments_) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  return path;
}

}  // namespace UpLoad
