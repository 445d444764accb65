#pragma once
// One request-and-reply exchange over a fresh IPv4 UDP socket bound to an ephemeral port: send a
// datagram, then wait for the reply with a receive time-out. Only a datagram from the address and
// port that was asked counts as the reply; anything else is ignored while the time-out runs, so a
// stray or forged sender cannot set the headset's idea of the time. A quit can cut the wait short
// through the exchange's `Cancel`, which any thread may call.
#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "timesync/DateTicks.h"

struct UdpPeer {
  sockaddr_in address{};
  std::string text() const;
  static std::optional<UdpPeer> fromLiteral(const std::string& ip, int port);
  // An IP literal as it stands, else the first IPv4 address DNS gives; `error` says why not.
  static std::optional<UdpPeer> resolve(const std::string& host, int port, std::string& error);
};

class UdpCanceller {
 public:
  UdpCanceller();
  ~UdpCanceller();
  UdpCanceller(const UdpCanceller&) = delete;
  UdpCanceller& operator=(const UdpCanceller&) = delete;
  void cancel();
  void reset();
  bool cancelled() const { return cancelled_.load(); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

class UdpExchange {
 public:
  enum class Outcome { Reply, TimedOut, Cancelled, Failed };

  // Opens the socket; `error()` tells why when it could not be opened.
  explicit UdpExchange(bool broadcast = false);
  ~UdpExchange();
  UdpExchange(const UdpExchange&) = delete;
  UdpExchange& operator=(const UdpExchange&) = delete;

  bool open() const { return fd_ >= 0; }
  bool send(const UdpPeer& to, std::span<const std::uint8_t> bytes);
  // Waits up to `timeoutMs` for a datagram from `from` (any address when `anyAddress`, but still
  // only from its port). The reply's bytes and its sender are kept.
  Outcome receive(const UdpPeer& from, int timeoutMs, const UdpCanceller* canceller = nullptr, bool anyAddress = false);

  // Takes one waiting datagram from `from`'s port (and address, unless `anyAddress`) without
  // waiting; false when none is there. Datagrams of other senders are read and dropped.
  bool tryReceive(const UdpPeer& from, bool anyAddress = false);
  void setBufferSizes(int bytes);

  const std::vector<std::uint8_t>& reply() const { return reply_; }
  const UdpPeer& sender() const { return sender_; }
  // When the reply arrived, on the UTC clock (the kernel's stamp where it gives one).
  DateTicks::Ticks receivedAt() const { return receivedAt_; }
  const std::string& error() const { return error_; }

 private:
  ssize_t readDatagram(std::uint8_t* buffer, std::size_t size, int flags, sockaddr_in& sender);

  int fd_ = -1;
  DateTicks::Ticks receivedAt_ = 0;
  std::vector<std::uint8_t> reply_;
  UdpPeer sender_;
  std::string error_;
};
