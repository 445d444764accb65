#include "storage/FtpRequest.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "storage/FtpUrl.h"

namespace UpLoad {
namespace {

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "progress callback types");

CURL* easyOf(void* handle) { return static_cast<CURL*>(handle); }

void initialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t discard(char* /*data*/, std::size_t size, std::size_t count, void* /*self*/) { return size * count; }

int onTrace(CURL* /*easy*/, curl_infotype type, char* data, std::size_t size, void* self) {
  if (type == CURLINFO_HEADER_OUT || type == CURLINFO_HEADER_IN)
    static_cast<FtpRequest*>(self)->NoteExchange(type == CURLINFO_HEADER_OUT, std::string_view(data, size));
  return 0;
}

bool IsReply(std::string_view line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

// A reply of 400 or above: the server's own words of why a request failed.
bool IsRefusal(std::string_view line) { return IsReply(line) && line[0] >= '4'; }

CURLcode RunTransfer(CURL* easy, FtpConnection* shared) {
  // The library's own blocking loop may sleep up to a second at a step that waits on no socket
  // (the data connection of a request on a reused connection, seen here as 1 s stalls in one
  // transfer of five); this loop never waits longer than kLongestWaitMs between steps.
  constexpr int kLongestWaitMs = 10;
  CURLM* own = nullptr;
  CURLM* multi = shared ? static_cast<CURLM*>(shared->multi()) : (own = curl_multi_init());
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    if (own) curl_multi_cleanup(own);
    return CURLE_FAILED_INIT;
  }
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        done = true;
      }
    if (done || running == 0) break;
    long wait = -1;
    curl_multi_timeout(multi, &wait);
    const int waitMs = wait < 0 || wait > kLongestWaitMs ? kLongestWaitMs : static_cast<int>(wait);
    if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(multi, easy);
  if (own) curl_multi_cleanup(own);
  return result;
}

}  // namespace

FtpRequest::FtpRequest(const Login& login, const Limits& limits, const std::atomic<bool>* stop)
    : stop_(stop), limits_(limits) {
  initialiseLibrary();
  FtpConnection* shared = FtpConnection::Current();
  CURL* easy = nullptr;
  if (shared && shared->handle()) {
    // The options of the request before are dropped; its connection stays open for this one.
    easy = static_cast<CURL*>(shared->handle());
    curl_easy_reset(easy);
    shared_ = shared;
    sockets_ = &shared->sockets();
  } else {
    easy = curl_easy_init();
  }
  easy_ = easy;
  if (!easy) return;
  // A line break in a user name or password would end the USER or PASS command and start another.
  credentialsRefused_ = FtpUrl::HasLineBreakOrNul(login.user) || FtpUrl::HasLineBreakOrNul(login.password);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(easy, CURLOPT_USERNAME, login.user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, login.password.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.responseTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  // One CWD per folder, so that a listing or a transfer in a missing folder fails at the CWD
  // instead of being answered by the server's listing of nothing.
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
  // The data connection goes to the control connection's host, whatever address PASV names.
  curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
  if (!shared_) {
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &FtpRequest::onReply);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpRequest::onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &FtpRequest::onOpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, sockets_);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &FtpRequest::onCloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, sockets_);
}

FtpRequest::~FtpRequest() {
  if (easy_ && !shared_) curl_easy_cleanup(easyOf(easy_));
  // The shared handle must point at nothing of this request (its buffers, callbacks and lists).
  if (easy_ && shared_) curl_easy_reset(easyOf(easy_));
  if (commands_) curl_slist_free_all(static_cast<curl_slist*>(commands_));
}

void FtpRequest::SetUrl(const std::string& url) {
  url_ = url;
  if (easy_) curl_easy_setopt(easyOf(easy_), CURLOPT_URL, url.c_str());
}

bool FtpRequest::UrlNamesAFolder() const {
  const auto scheme = url_.find("://");
  const auto pathStart = url_.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return pathStart != std::string::npos && url_.find('/', pathStart + 1) != std::string::npos;
}

void FtpRequest::PrepareCommands() {
  if (commandTexts_.empty()) return;
  std::vector<std::string> commands;
  // The library sends the commands before its own folder changes, and on a reused connection
  // those begin with going back to the login folder: a connection that the request before left in
  // another folder is taken back there first, so that the commands' paths mean the same folder as
  // on a fresh connection.
  if (shared_ && shared_->awayFromEntry && !shared_->entryPath.empty() &&
      !FtpUrl::HasLineBreakOrNul(shared_->entryPath))
    commands.push_back("CWD " + shared_->entryPath);
  commandsMayFail_ = shared_ != nullptr;
  for (const auto& command : commandTexts_) commands.push_back(commandsMayFail_ ? "*" + command : command);
  if (commandsMayFail_) {
    // The last command's reply decides; the trace shows which reply answers it.
    awaitedCommand_ = commandTexts_.back();
    awaitingReply_ = false;
    commandReply_.clear();
    curl_easy_setopt(easyOf(easy_), CURLOPT_DEBUGFUNCTION, &onTrace);
    curl_easy_setopt(easyOf(easy_), CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easyOf(easy_), CURLOPT_VERBOSE, 1L);
  }
  curl_slist* list = nullptr;
  for (const auto& command : commands) list = curl_slist_append(list, command.c_str());
  if (commands_) curl_slist_free_all(static_cast<curl_slist*>(commands_));
  commands_ = list;
  curl_easy_setopt(easyOf(easy_), CURLOPT_QUOTE, list);
}

void FtpRequest::NoteWhereTheConnectionIs() {
  if (!shared_) return;
  char* entry = nullptr;
  if (curl_easy_getinfo(easyOf(easy_), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
    shared_->entryPath = entry;
  // A request into a folder leaves the connection there (or, after a failure, anywhere on the way).
  shared_->awayFromEntry = UrlNamesAFolder();
}

void FtpRequest::SetCommands(const std::vector<std::string>& commands) {
  commandTexts_ = commands;
  if (easy_) curl_easy_setopt(easyOf(easy_), CURLOPT_NOBODY, 1L);
}

void FtpRequest::SetNoBody() {
  if (easy_) curl_easy_setopt(easyOf(easy_), CURLOPT_NOBODY, 1L);
}

void FtpRequest::SetUpload(Reader reader, UploadProgress progress) {
  reader_ = std::move(reader);
  uploadProgress_ = std::move(progress);
  upload_ = std::make_unique<FtpUploadProgress>(std::chrono::seconds(limits_.lowSpeedSeconds),
                                                std::chrono::seconds(limits_.responseTimeoutSeconds),
                                                limits_.lowSpeedBytesPerSecond);
  if (!easy_) return;
  // The library's rate limit would end a slow link that still moves; onProgress watches instead.
  curl_easy_setopt(easyOf(easy_), CURLOPT_LOW_SPEED_LIMIT, 0L);
  curl_easy_setopt(easyOf(easy_), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easyOf(easy_), CURLOPT_READFUNCTION, &FtpRequest::onRead);
  curl_easy_setopt(easyOf(easy_), CURLOPT_READDATA, this);
}

void FtpRequest::SetDownload(Writer writer, DownloadProgress progress) {
  writer_ = std::move(writer);
  downloadProgress_ = std::move(progress);
  if (!easy_) return;
  curl_easy_setopt(easyOf(easy_), CURLOPT_WRITEFUNCTION, &FtpRequest::onWrite);
  curl_easy_setopt(easyOf(easy_), CURLOPT_WRITEDATA, this);
}

bool FtpRequest::Perform() {
  if (!easy_) {
    error_ = "the FTP library could not make a request";
    return false;
  }
  if (credentialsRefused_) {
    error_ = "the FTP user name or password holds a CR, LF or NUL character";
    return false;
  }
  if (stopRequested()) {
    error_ = "stopped";
    return false;
  }
  if (shared_ && !shared_->loginRefusal.empty()) {
    loginRefused_ = true;
    error_ = shared_->loginRefusal;
    return false;
  }
  errorBuffer_[0] = '\0';
  PrepareCommands();
  if (upload_)
    sockets_->beforeClosing = [this](int data) {
      // The library closes the data connection once the file is sent and then gives the server's
      // reply a fixed time; the server may still be reading, so the reply is awaited here first.
      if (readerFinished_ && !stalled_ && !stopRequested() &&
          !upload_->FinishSending(data, sockets_->control, stop_, [this](std::int64_t held) { ReportUpload(held); }))
        stalled_ = true;
    };
  sockets_->unreadRefusal.clear();
  const CURLcode code = RunTransfer(easyOf(easy_), shared_);
  sockets_->beforeClosing = nullptr;
  if (refusalReply_.empty()) refusalReply_ = std::move(sockets_->unreadRefusal);
  sockets_->unreadRefusal.clear();
  NoteWhereTheConnectionIs();
  if (code == CURLE_OK && commandsMayFail_ && (commandReply_.empty() || IsRefusal(commandReply_))) {
    commandRefused_ = true;
    error_ = "the server refused \"" + awaitedCommand_ + "\"";
    if (!commandReply_.empty()) error_ += " (" + commandReply_ + ")";
    return false;
  }
  if (code == CURLE_OK) return true;
  commandRefused_ = code == CURLE_QUOTE_ERROR;
  loginRefused_ = code == CURLE_LOGIN_DENIED;
  if (loginRefused_) {
    error_ = "login refused";
  } else if (code == CURLE_ABORTED_BY_CALLBACK && stopRequested()) {
    error_ = "stopped";
  } else if (code == CURLE_ABORTED_BY_CALLBACK && stalled_) {
    error_ = "the server took nothing for longer than " + std::to_string(limits_.lowSpeedSeconds) +
             " s and the time to read its buffer at " + std::to_string(limits_.lowSpeedBytesPerSecond) + " bytes/s";
  } else if ((code == CURLE_READ_ERROR || code == CURLE_WRITE_ERROR) && localFailure_) {
    error_ = !localError_.empty()          ? localError_
             : code == CURLE_READ_ERROR ? "the local file could not be read"
                                        : "the local file could not be written";
  } else {
    error_ = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
    // The library says this when the reply's read found the connection's end, and adds an error
    // number left over from an earlier call (EINPROGRESS from the connect): no cause at all.
    if (error_.rfind("response reading failed", 0) == 0) error_ = "the server closed the connection before its reply";
    // "Couldn't connect to server" alone hides why (refused, unreachable, timed out).
    long osError = 0;
    if (code == CURLE_COULDNT_CONNECT && curl_easy_getinfo(easyOf(easy_), CURLINFO_OS_ERRNO, &osError) == CURLE_OK &&
        osError != 0)
      error_ += std::string(" (") + std::strerror(static_cast<int>(osError)) + ")";
  }
  // The server's own words tell a refusal apart (a full disk, a missing folder, a bad login).
  if (!refusalReply_.empty()) error_ += " (" + refusalReply_ + ")";
  // Another login would be refused the same way (and some servers hold each refusal for seconds).
  if (loginRefused_ && shared_) shared_->loginRefusal = error_;
  return false;
}

void FtpRequest::NoteExchange(bool sent, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (sent) {
    awaitingReply_ = line == awaitedCommand_;
    return;
  }
  // The last line of a reply has a space after its code ("550 ..."); the lines before, a dash.
  if (awaitingReply_ && IsReply(line) && (line.size() == 3 || line[3] == ' ')) {
    commandReply_ = std::string(line);
    awaitingReply_ = false;
  }
}

long FtpRequest::ResponseCode() const {
  if (commandsMayFail_ && IsReply(commandReply_)) return std::stol(commandReply_.substr(0, 3));
  long code = 0;
  if (easy_) curl_easy_getinfo(easyOf(easy_), CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::int64_t FtpRequest::ReportedSize() const {
  curl_off_t size = -1;
  if (easy_) curl_easy_getinfo(easyOf(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  return size;
}

std::size_t FtpRequest::onRead(char* buffer, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<FtpRequest*>(self);
  if (request->stopRequested()) return CURL_READFUNC_ABORT;
  std::size_t filled = 0;
  bool ok = false;
  try {
    ok = request->reader_ && request->reader_(buffer, size * count, filled);
  } catch (const std::exception& e) {
    request->localError_ = e.what();
    ok = false;
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    request->localFailure_ = true;
    return CURL_READFUNC_ABORT;
  }
  if (request->upload_) request->upload_->Handed(filled);
  if (filled == 0) request->readerFinished_ = true;
  return filled;
}

std::size_t FtpRequest::onWrite(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<FtpRequest*>(self);
  const std::size_t bytes = size * count;
  bool ok = false;
  try {
    ok = request->writer_ && request->writer_(data, bytes);
  } catch (const std::exception& e) {
    request->localError_ = e.what();
    ok = false;
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    request->localFailure_ = true;
    return 0;  // anything short of `bytes` ends the transfer
  }
  return bytes;
}

std::size_t FtpRequest::onReply(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<FtpRequest*>(self);
  const std::size_t bytes = size * count;
  std::string line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // libcurl also passes made-up header lines (a size, a date) through here; replies start with a code.
  // The QUIT that follows a failure is answered too: the refusal is the reply that tells why.
  if (IsRefusal(line)) request->refusalReply_ = std::move(line);
  return bytes;
}

int FtpRequest::onProgress(void* self, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t /*ulTotal*/,
                           std::int64_t ulNow) {
  auto* request = static_cast<FtpRequest*>(self);
  if (request->stopRequested()) return 1;
  if (request->upload_ && ulNow > 0) {
    const int latest = request->sockets_->latest;
    request->ReportUpload(request->upload_->Measure(latest == request->sockets_->control ? -1 : latest));
    if (request->upload_->Stalled()) {
      request->stalled_ = true;
      return 1;
    }
  }
  if (request->downloadProgress_) {
    try {
      request->downloadProgress_(dlNow, dlTotal);
    } catch (...) {
      // Progress is only shown; a failure to show it must not end the transfer.
    }
  }
  return 0;
}

void FtpRequest::ReportUpload(std::int64_t held) {
  if (!uploadProgress_) return;
  try {
    uploadProgress_(held);
  } catch (...) {
    // Progress is only shown; a failure to show it must not end the transfer.
  }
}

int FtpRequest::onOpenSocket(void* sockets, int /*purpose*/, void* address) {
  auto* watched = static_cast<FtpConnection::Sockets*>(sockets);
  const auto* at = static_cast<const curl_sockaddr*>(address);
  const int fd = socket(at->family, at->socktype | SOCK_CLOEXEC, at->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  if (watched->open.empty()) watched->control = fd;
  watched->latest = fd;
  watched->open.push_back(fd);
  return fd;
}

int FtpRequest::onCloseSocket(void* sockets, int fd) {
  auto* watched = static_cast<FtpConnection::Sockets*>(sockets);
  if (watched->control == fd) {
    watched->control = -1;
    char waiting[512];
    const ssize_t got = recv(fd, waiting, sizeof waiting, MSG_PEEK | MSG_DONTWAIT);
    if (got >= 4) {
      std::string line(waiting, static_cast<std::size_t>(got));
      line = line.substr(0, line.find_first_of("\r\n"));
      if (IsRefusal(line)) watched->unreadRefusal = line;
    }
  } else if (watched->beforeClosing)
    watched->beforeClosing(fd);
  if (watched->latest == fd) watched->latest = -1;
  std::erase(watched->open, fd);
  return close(fd);
}

}  // namespace UpLoad
