#pragma once
// A stand-in for the PC relay's signalling service, on a real HTTP server: sessions, connections
// by id, and relaying between the sessions of one connection id. A session that joins a connection
// with another session in it is told "connect", and so is the one already there; a session that
// leaves tells the others "disconnect". Offers, answers and candidates posted by one session are
// delivered to the others on their next poll.
//
// Every request is kept in a transcript, and single answers can be scripted: a status, a body, or
// a stall that holds the reply until released.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/LoopbackHttpServer.h"

namespace testing_support {

class SignalingRelay {
 public:
  struct Exchange {
    std::string method;
    std::string target;     // path and query
    std::string sessionId;  // the Session-Id header, "" without one
    std::string contentType;
    std::string body;
    int status = 0;
  };

  SignalingRelay();
  ~SignalingRelay();
  SignalingRelay(const SignalingRelay&) = delete;
  SignalingRelay& operator=(const SignalingRelay&) = delete;

  void start(const std::string& address = "127.0.0.1", int port = 0);
  void stop();
  int port() const { return server_.port(); }

  std::vector<Exchange> transcript() const;
  void clearTranscript();
  // Blocks until `done` holds for the transcript, or `seconds` of real time passed.
  bool waitFor(const std::function<bool(const std::vector<Exchange>&)>& done, double seconds = 30) const;

  // The next request with this method and path (no query) gets `status` and `body` instead.
  void scriptNext(const std::string& method, const std::string& path, int status, std::string body = "");
  // The next request with this method and path waits until release() (or stop()).
  void stallNext(const std::string& method, const std::string& path);
  void release();

  // A message for a session's next poll, as given.
  void inject(const std::string& sessionId, nlohmann::ordered_json message);
  // Forgets a session, as an expiry would: its next poll answers 404.
  void expire(const std::string& sessionId);
  std::vector<std::string> sessions() const;

  // The relay's time in ms since 1970 ("datetime"); the system clock unless set.
  void setClock(std::function<std::int64_t()> nowMs);

 private:
  struct Script {
    std::string method, path;
    int status = 0;
    std::string body;
    bool stall = false;
  };
  void handle(const httplib::Request& request, httplib::Response& response, const std::string& method);
  void answer(const httplib::Request& request, httplib::Response& response, const std::string& method,
              const std::string& session);
  void deliverToOthers(const std::string& connectionId, const std::string& from, nlohmann::ordered_json message);
  void leave(const std::string& session);
  std::int64_t now() const;

  LoopbackHttpServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Exchange> transcript_;
  std::vector<Script> scripts_;
  bool released_ = false;
  bool stopping_ = false;
  int nextSession_ = 1;
  std::map<std::string, std::vector<nlohmann::ordered_json>> inbox_;  // by session
  std::map<std::string, std::string> connectionOf_;                  // session -> connection id
  std::function<std::int64_t()> clock_;
};

}  // namespace testing_support
