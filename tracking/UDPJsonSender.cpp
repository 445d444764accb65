#include "tracking/UDPJsonSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Time.h"

UDPJsonSender* UDPJsonSender::Ins = nullptr;

namespace {

// The receivers' operators know the socket errors by these names.
std::string socketErrorName(int error) {
  switch (error) {
    case EAGAIN: return "WouldBlock";
    case ECONNREFUSED: return "ConnectionRefused";
    case EHOSTUNREACH: return "HostUnreachable";
    case ENETUNREACH: return "NetworkUnreachable";
    case ENETDOWN: return "NetworkDown";
    case EMSGSIZE: return "MessageSize";
    case EACCES: return "AccessDenied";
    case ENOBUFS: return "NoBufferSpaceAvailable";
    case EADDRNOTAVAIL: return "AddressNotAvailable";
    case EAFNOSUPPORT: return "AddressFamilyNotSupported";
    case EINVAL: return "InvalidArgument";
    case EPERM: return "AccessDenied";
    default: return fmt::format("SocketError({})", error);
  }
}

// Whole-number text as the port field accepts it: blanks around, an optional sign, decimal digits,
// within 32 bits.
bool parseInt32(const std::string& text, std::int32_t& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
  if (begin == end) return false;
  std::int64_t magnitude = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  if (!negative && magnitude > 2147483647LL) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace

UDPJsonSender::~UDPJsonSender() { CloseClient(); }

void UDPJsonSender::describe(engine::OperationTable<UDPJsonSender>& ops) {
  ops.add("StartSend", &UDPJsonSender::StartSend)
      .add("StopSend", &UDPJsonSender::StopSend)
      .add("OnIPInputEndEdit", &UDPJsonSender::OnIPInputEndEdit)
      .add("OnPortInputEndEdit", &UDPJsonSender::OnPortInputEndEdit)
      .add("SendDataToServer", &UDPJsonSender::SendDataToServer);
}

void UDPJsonSender::onCreated() {
  Ins = this;
  _sendBuffer.assign(kSendBufferSize, '\0');
}

void UDPJsonSender::CloseClient() {
  if (udpClient >= 0) {
    ::close(udpClient);
    udpClient = -1;
  }
}

void UDPJsonSender::StartSend() {
  CloseClient();
  try {
    sockaddr_storage target{};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
    const bool textual = pcIP.find('\0') == std::string::npos;
    if (textual && ::inet_pton(AF_INET, pcIP.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      length = sizeof(sockaddr_in);
    } else if (textual && ::inet_pton(AF_INET6, pcIP.c_str(), &v6->sin6_addr) == 1) {
      // The socket takes the family of the address, so an IPv6 target is reachable too.
      family = AF_INET6;
      v6->sin6_family = AF_INET6;
      length = sizeof(sockaddr_in6);
    } else {
      throw std::invalid_argument("An invalid IP address was specified.");
    }
    // Never cut a port down to 16 bits: 70000 would quietly become 4464. Port 0 takes no datagram:
    // the start would report success and every tick then fail.
    if (port <= 0 || port > 65535)
      throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'port')");
    if (family == AF_INET)
      v4->sin_port = htons(static_cast<std::uint16_t>(port));
    else
      v6->sin6_port = htons(static_cast<std::uint16_t>(port));

    udpClient = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (udpClient < 0) throw std::runtime_error(std::strerror(errno));
    endPoint = target;
    endPointLength = length;

    _firstSendLogged = false;
    isSend_ = true;
    engine::Log::info(fmt::format("[UDP] StartSend 成功 → {}:{}", pcIP, port));
  } catch (const std::exception& e) {
    engine::Log::error(fmt::format("[UDP] StartSend 失败 ({}:{}): {}", pcIP, port, e.what()));
    CloseClient();
    isSend_ = false;
  }
}

void UDPJsonSender::StopSend() {
  isSend_ = false;
  CloseClient();
}

void UDPJsonSender::OnIPInputEndEdit(const std::string& text) {
  pcIP = text;
  isSend_ = false;
  CloseClient();
}

void UDPJsonSender::OnPortInputEndEdit(const std::string& text) {
  std::int32_t value = 0;
  if (!parseInt32(text, value)) return;
  isSend_ = false;
  port = value;
  CloseClient();
}

void UDPJsonSender::Encode(const char* data, std::size_t size) {
  if (size > _sendBuffer.size())
    throw std::length_error(fmt::format("[UDP] record of {} bytes exceeds the {}-byte send buffer", size,
                                        _sendBuffer.size()));
  std::memcpy(_sendBuffer.data(), data, size);
}

int UDPJsonSender::SendEncoded(std::size_t size) {
  const ssize_t sent =
      ::sendto(udpClient, _sendBuffer.data(), size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&endPoint),
               endPointLength);
  return sent < 0 ? errno : 0;
}

void UDPJsonSender::SendDataFromStringBuilder(const std::string& builder) {
  if (!isSend_ || udpClient < 0) return;
  const std::size_t n = builder.size();
  if (n == 0) return;
  Encode(builder.data(), n);
  if (const int error = SendEncoded(n); error != 0) {
    if (!_firstSendLogged) engine::Log::error(fmt::format("[UDP] 首帧发送失败: {}", socketErrorName(error)));
    return;
  }
  ++_sendCount;
  ++_totalSent;
  if (!_firstSendLogged) {
    _firstSendLogged = true;
    engine::Log::info(fmt::format("[UDP] 首帧发送成功 ({} bytes → {}:{})", n, pcIP, port));
  }
}

void UDPJsonSender::SendDataToServer(const std::string& text) {
  if (!isSend_ || udpClient < 0) return;
  Encode(text.data(), text.size());
  SendEncoded(text.size());
}

void UDPJsonSender::SendDataFromBuffer(std::span<const std::uint8_t> bytes, int length) {
  if (!isSend_ || length <= 0 || udpClient < 0) return;
  if (static_cast<std::size_t>(length) > bytes.size())
    throw std::out_of_range(fmt::format("[UDP] length {} is beyond the {} bytes given", length, bytes.size()));
  const ssize_t sent = ::sendto(udpClient, bytes.data(), static_cast<std::size_t>(length), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&endPoint), endPointLength);
  (void)sent;
}

void UDPJsonSender::onFrame() {
  _statsTimer += static_cast<float>(engine::Time::unscaledDelta());
  if (_statsTimer >= 1.0f) {
    _sendCount = 0;
    _statsTimer = 0.0f;
  }
}

void UDPJsonSender::onQuit() { StopSend(); }

void UDPJsonSender::onDestroyed() {
  StopSend();
  if (Ins == this) Ins = nullptr;
}
