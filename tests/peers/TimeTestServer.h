#pragma once
// A time server for the tests, on 127.0.0.1 (or an address of the test's choice) at an ephemeral
// port, answering the binary protocol (full sync, quick adjust, discovery), the text commands
// "TIME_SYNC_REQUEST", "TIME_SYNC" and "TIME_SERVER_DISCOVER", and 48-byte NTP requests. Its clock
// is the machine's UTC clock plus a settable offset. Knobs change what it answers: a delay, replies
// cut to a length, invalid tick counts, requests dropped, replies sent from another port, raw
// replies of the test's own; every request is kept for the test to read.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class TimeTestServer {
 public:
  struct Request {
    std::vector<std::uint8_t> bytes;
    std::int64_t receivedAtTicks = 0;  // the server's clock (offset included) on arrival
    std::uint16_t fromPort = 0;
  };

  explicit TimeTestServer(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  ~TimeTestServer();
  TimeTestServer(const TimeTestServer&) = delete;
  TimeTestServer& operator=(const TimeTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }

  // The server's clock: the machine's UTC clock plus this many ticks.
  void setOffsetTicks(std::int64_t ticks) { offsetTicks_ = ticks; }
  std::int64_t nowTicks() const;
  void setDelayMs(int ms) { delayMs_ = ms; }
  // Replies are cut to this many bytes (-1: whole).
  void setReplyLength(int bytes) { replyLength_ = bytes; }
  // Every tick count in a reply is all ones (not a valid time).
  void setInvalidTicks(bool on) { invalidTicks_ = on; }
  // The next `count` requests get no answer.
  void dropNext(int count) { dropNext_ = count; }
  // Answers every request from a second socket (another port) instead.
  void setReplyFromForeignPort(bool on) { foreignPort_ = on; }
  // Replaces the answer to every request (empty: the protocol's own answer).
  void setRawReply(std::vector<std::uint8_t> bytes);
  // Answers NTP requests with this text instead of the 48-byte form.
  void setNtpTextReply(std::string text);

  std::vector<Request> requests() const;
  std::size_t requestCount() const;
  // Waits (real time, up to `timeoutMs`) until at least `count` requests have arrived.
  bool waitForRequests(std::size_t count, int timeoutMs = 10000) const;

 private:
  void serve();
  std::optional<std::vector<std::uint8_t>> answer(const std::vector<std::uint8_t>& request);

  std::string address_;
  std::uint16_t port_ = 0;
  int fd_ = -1;
  int foreignFd_ = -1;
  int stopFd_ = -1;
  std::thread thread_;

  std::atomic<std::int64_t> offsetTicks_{0};
  std::atomic<int> delayMs_{0};
  std::atomic<int> replyLength_{-1};
  std::atomic<bool> invalidTicks_{false};
  std::atomic<int> dropNext_{0};
  std::atomic<bool> foreignPort_{false};

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> rawReply_;
  std::string ntpText_;
  std::vector<Request> requests_;
};

}  // namespace testing_support
