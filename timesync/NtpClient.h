#pragma once
// A disposable NTP client for the test panel: one blocking query per call on the caller's thread,
// over a socket kept for the object's life; failures are thrown.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "timesync/DateTicks.h"

class NtpClient {
 public:
  static constexpr int kReceiveTimeoutMs = 3000;

  class Failure : public std::runtime_error {
   public:
    Failure(const std::string& cause) : std::runtime_error("Failed to get network time."), cause_(cause) {}
    const std::string& cause() const { return cause_; }

   private:
    std::string cause_;
  };

  NtpClient() : NtpClient("127.0.0.1", 6666) {}
  NtpClient(std::string server, std::int32_t port);
  ~NtpClient();
  NtpClient(const NtpClient&) = delete;
  NtpClient& operator=(const NtpClient&) = delete;

  // The server's transmit time as UTC; throws Failure (logged first) on any failure.
  DateTicks::Ticks GetNetworkTime();
  void Dispose();

 protected:
  void Dispose(bool disposing);

 private:
  std::string _server;
  int _socket = -1;
  bool disposedValue = false;
  std::int32_t port;
};
