#pragma once
// One blocking FTP exchange over libcurl's easy interface: over the FtpConnection of the thread's
// current scope when there is one (logged in once for all its requests), otherwise on a
// connection of its own that is closed at the end. Every exchange logs in through libcurl's user and password options,
// never through the URL, transfers in binary with passive data connections, and carries a connect
// time-out, a time-out for each server reply and a low-speed limit, so that a server that stops
// answering or stops taking data ends the exchange instead of holding the calling thread. A stop
// flag, when given, ends the exchange within about a second of being raised.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/FtpConnection.h"
#include "storage/FtpUploadProgress.h"

namespace UpLoad {

class FtpRequest {
 public:
  struct Login {
    std::string user;
    std::string password;
  };
  struct Limits {
    long connectTimeoutMs = 10000;
    // libcurl counts these two in whole seconds.
    long responseTimeoutSeconds = 30;
    // Downloads and listings fail below this rate for lowSpeedSeconds. An upload fails only when
    // nothing at all moves for lowSpeedSeconds plus the time a server reading at this rate needs for
    // its buffer, and its server's reply is awaited that much longer (see FtpUploadProgress).
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 30;
  };
  // Returns the bytes put into `buffer` (0 at the end), or false to fail the upload. A Reader or
  // Writer may instead throw: the exception's text becomes the request's error.
  using Reader = std::function<bool(char* buffer, std::size_t capacity, std::size_t& filled)>;
  // Takes a piece of the body; false fails the download.
  using Writer = std::function<bool(const char* data, std::size_t size)>;
  // Bytes of the body received so far and the announced total (0 when unknown).
  using DownloadProgress = std::function<void(std::int64_t now, std::int64_t total)>;
  // Bytes of an upload that the server is believed to hold so far (see FtpUploadProgress); the
  // server's final reply is a separate matter.
  using UploadProgress = std::function<void(std::int64_t held)>;

  FtpRequest(const Login& login, const Limits& limits, const std::atomic<bool>* stop);
  ~FtpRequest();
  FtpRequest(const FtpRequest&) = delete;
  FtpRequest& operator=(const FtpRequest&) = delete;

  void SetUrl(const std::string& url);
  // Commands sent right after the login, in the login folder; no transfer follows.
  void SetCommands(const std::vector<std::string>& commands);
  // Asks for the file's facts only (its size), no transfer.
  void SetNoBody();
  void SetUpload(Reader reader, UploadProgress progress = {});
  void SetDownload(Writer writer, DownloadProgress progress = {});

  // Runs the exchange; false on any failure, described by ErrorText().
  bool Perform();

  // The code of the server's last reply (0 when none came).
  long ResponseCode() const;
  // True when the failure was a reply to one of SetCommands' commands.
  bool CommandRefused() const { return commandRefused_; }
  // True when the server refused the login (530), on this request or earlier on its connection.
  bool LoginRefused() const { return loginRefused_; }
  // True when an upload failed because nothing moved any more (the server may be hung).
  bool Stalled() const { return stalled_; }
  // The size the server reported (SetNoBody), or -1.
  std::int64_t ReportedSize() const;
  std::string ErrorText() const { return error_; }

  // For the library's trace callback: a command line sent or a reply line received.
  void NoteExchange(bool sent, std::string_view line);

 private:
  static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self);
  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onReply(char* data, std::size_t size, std::size_t count, void* self);
  static int onProgress(void* self, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal,
                        std::int64_t ulNow);
  static int onOpenSocket(void* sockets, int purpose, void* address);
  static int onCloseSocket(void* sockets, int socket);
  bool stopRequested() const { return stop_ && stop_->load(); }
  bool UrlNamesAFolder() const;
  void PrepareCommands();
  void NoteWhereTheConnectionIs();
  void ReportUpload(std::int64_t held);

  void* easy_ = nullptr;
  // The shared connection whose handle the request uses, or none when it has a handle of its own.
  FtpConnection* shared_ = nullptr;
  void* commands_ = nullptr;
  std::vector<std::string> commandTexts_;
  std::string url_;
  // On a shared connection a refused command must not end it (the library closes a connection
  // after any failed request): the command is sent as one allowed to fail, and its reply is picked
  // out of the exchange.
  bool commandsMayFail_ = false;
  std::string awaitedCommand_;
  bool awaitingReply_ = false;
  std::string commandReply_;
  const std::atomic<bool>* stop_;
  bool credentialsRefused_ = false;
  Reader reader_;
  Writer writer_;
  Limits limits_;
  std::unique_ptr<FtpUploadProgress> upload_;
  bool readerFinished_ = false;
  bool stalled_ = false;
  DownloadProgress downloadProgress_;
  UploadProgress uploadProgress_;
  FtpConnection::Sockets ownSockets_;
  FtpConnection::Sockets* sockets_ = &ownSockets_;
  bool localFailure_ = false;
  std::string localError_;
  bool commandRefused_ = false;
  bool loginRefused_ = false;
  // The server's last reply of code 400 or above, its own words of why a request failed.
  std::string refusalReply_;
  std::string error_;
  char errorBuffer_[256] = {};
};

}  // namespace UpLoad
