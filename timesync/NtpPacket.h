#pragma once
// The 48-byte NTP client request (leap 0, version 3, mode 3) and the reply's transmit timestamp,
// with the three ways the NTP clients turn it into a time value.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "timesync/DateTicks.h"
#include "timesync/UdpExchange.h"

namespace NtpPacket {

inline constexpr std::size_t kSize = 48;

std::array<std::uint8_t, kSize> request();

struct Transmit {
  std::uint32_t seconds = 0;   // since 1900-01-01 00:00:00 UTC
  std::uint32_t fraction = 0;  // units of 2^-32 s
};
Transmit transmitOf(std::span<const std::uint8_t, kSize> reply);

// Why a reply is no server's time, as RFC 5905 clients judge one: a mode other than server (4) or
// broadcast (5), a kiss-of-death (stratum 0), a server that is not synchronised (stratum above 15)
// or no transmit time. Empty when the reply can be taken. The request sends no transmit time of
// its own, so there is no origin time to compare.
std::string rejectionOf(std::span<const std::uint8_t, kSize> reply);

// Seconds plus fraction × 1000 / 4294967295 ms, the milliseconds rounded as every addition is.
DateTicks::Ticks toTicksRounded(Transmit t);
// Seconds × 1000 + ((fraction × 1000) >> 32) whole milliseconds, in unsigned 64-bit arithmetic.
DateTicks::Ticks toTicksWholeMilliseconds(Transmit t);
// The whole seconds only.
DateTicks::Ticks toTicksWholeSeconds(Transmit t);

// One query over a connected IPv4 socket: resolve `host` (first address), connect, send the
// request, receive into the 48-byte request buffer (a shorter reply leaves the rest as sent, a
// longer one is cut), with send and receive time-outs of `timeoutMs`. The connected socket only
// takes datagrams from that address and port. A reply that `rejectionOf` refuses is a failure with
// that reason.
struct Exchange {
  std::array<std::uint8_t, kSize> buffer{};
  DateTicks::Ticks sentAt = 0;      // UTC before the send
  DateTicks::Ticks receivedAt = 0;  // UTC after the receive
  std::string error;                // empty on success
};
Exchange query(const std::string& host, int port, int timeoutMs, const UdpCanceller* canceller = nullptr);

}  // namespace NtpPacket
