#pragma once
// One FTP control connection, logged in once and shared by a run of requests on one thread (the
// folder requests, listings, transfers and size checks of one recording's upload), instead of a
// connection and a login per request. The requests and their order stay the same; on a connection
// that is reused the client first changes back to the login folder, so every path keeps meaning
// the same folder. A connection the server closed, or one a failed request left unusable, is
// opened again (and logged in again) by the next request.
//
// A Scope makes the connection the one that every FtpRequest made on its thread uses while the
// scope lives. Without a scope each request has a connection of its own, closed at its end.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace UpLoad {

class FtpConnection {
 public:
  // What the socket callbacks of the connection's requests keep: the socket opened last, which
  // during a transfer is its data connection. Lives as long as the connection, since the library
  // keeps the callbacks of the request that opened it for as long as the connection lives.
  struct Sockets {
    int latest = -1;
    // The first socket of the connection: its control connection.
    int control = -1;
    std::vector<int> open;
    // While set, called with any other socket (a data connection) just before the library closes it.
    std::function<void(int)> beforeClosing;
    // A refusal (a reply of 400 or above) the server had sent when the library closed the control
    // connection unread, after a failure of its own (the server reset the data connection first).
    std::string unreadRefusal;
  };

  // `stop`, when given and raised by the end, closes the connection without a word to the server:
  // a quit must not wait for a server that has stopped answering.
  explicit FtpConnection(const std::atomic<bool>* stop = nullptr);
  // Closes the connection (QUIT, as each request on a connection of its own does).
  ~FtpConnection();
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;

  class Scope {
   public:
    explicit Scope(FtpConnection& connection);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    FtpConnection* previous_;
  };

  // The connection of the innermost scope on this thread, or none.
  static FtpConnection* Current();

  // The library's handle (null when it could not be made), and the driver whose connection cache
  // holds the open connection between requests.
  void* handle() const { return easy_; }
  void* multi() const { return multi_; }
  Sockets& sockets() { return sockets_; }

  // The folder the login landed in, as the server named it, once known; and whether the last
  // request left the connection elsewhere.
  std::string entryPath;
  bool awayFromEntry = false;
  // The error of a login the server refused (530), once it did: every later request on the
  // connection fails at once with it instead of logging in again.
  std::string loginRefusal;

 private:
  void* easy_ = nullptr;
  void* multi_ = nullptr;
  const std::atomic<bool>* stop_;
  Sockets sockets_;
};

}  // namespace UpLoad
