#pragma once
// Sends every tracking record as one UDP datagram to the PC that receives the stream. Sending never
// blocks or stops the tick: the socket is non-blocking and a datagram that cannot go is dropped.
#include <sys/socket.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Scene.h"

class UDPJsonSender : public engine::Component {
  ENGINE_COMPONENT(UDPJsonSender)
 public:
  static constexpr std::size_t kSendBufferSize = 65536;

  static UDPJsonSender* Ins;

  // Target address as typed (numeric IPv4 or IPv6 text; host names are not resolved) and port.
  std::string pcIP = "127.0.0.1";
  std::int32_t port = 8888;

  UDPJsonSender() = default;
  UDPJsonSender(const UDPJsonSender&) = delete;
  UDPJsonSender& operator=(const UDPJsonSender&) = delete;
  ~UDPJsonSender() override;

  static void describe(engine::OperationTable<UDPJsonSender>& ops);

  void StartSend();
  void StopSend();
  // Takes a new address and stops the stream.
  void OnIPInputEndEdit(const std::string& text);
  // Takes a new port when the text is a whole number, and then stops the stream.
  void OnPortInputEndEdit(const std::string& text);
  // One datagram with the builder's text; nothing while the stream is stopped. Throws when the text
  // exceeds the send buffer.
  void SendDataFromStringBuilder(const std::string& builder);
  void SendDataToServer(const std::string& text);
  void SendDataFromBuffer(std::span<const std::uint8_t> bytes, int length);

  bool isSend() const { return isSend_; }
  std::int32_t sendCount() const { return _sendCount; }
  std::int64_t totalSent() const { return _totalSent; }

 protected:
  void onCreated() override;
  void onFrame() override;
  void onQuit() override;
  void onDestroyed() override;

 private:
  void CloseClient();
  // Copies `size` bytes into the send buffer; throws when they do not fit.
  void Encode(const char* data, std::size_t size);
  // Sends the first `size` bytes of the send buffer; the socket's errno, or 0.
  int SendEncoded(std::size_t size);

  int udpClient = -1;
  sockaddr_storage endPoint{};
  socklen_t endPointLength = 0;
  std::vector<char> _sendBuffer;
  bool isSend_ = false;
  std::int32_t _sendCount = 0;
  std::int64_t _totalSent = 0;
  bool _firstSendLogged = false;
  float _statsTimer = 0.0f;
};
