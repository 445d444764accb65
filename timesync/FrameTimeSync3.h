#pragma once
// Asks the time server with "TIME_SYNC" up to every `syncInterval` of real time and keeps the
// seconds since its last sync. It runs on the main thread but never waits there: a sync sends its
// request and the following frames look for the reply once each, until it comes or the attempt
// times out; a failed attempt is retried at once, up to `maxRetries` times.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "timesync/UdpExchange.h"

class FrameTimeSync3 : public engine::Component {
  ENGINE_COMPONENT(FrameTimeSync3)
 public:
  static constexpr double kReceiveTimeoutSeconds = 1.5;

  std::string serverIP = "127.0.0.1";
  std::int32_t serverPort = 6666;
  float syncInterval = 0.02f;
  std::int32_t maxRetries = 3;
  bool showDebugInfo = true;
  engine::Text* debugText = nullptr;
  engine::InputField* serverIPInputField = nullptr;

  FrameTimeSync3() = default;
  FrameTimeSync3(const FrameTimeSync3&) = delete;
  FrameTimeSync3& operator=(const FrameTimeSync3&) = delete;
  ~FrameTimeSync3() override;

  static FrameTimeSync3* Instance;
  static void describe(engine::OperationTable<FrameTimeSync3>& ops);

  void RequestSync();
  void SetServerIP(const std::string& ip);
  // SetServerIP with a port as well (0 keeps the current one).
  void SetServer(const std::string& ip, std::int32_t port);
  float GetServerTime() const { return serverTime; }
  bool IsTimeSynced() const { return isSynced; }

  bool syncing() const { return attempt_ != nullptr; }
  const std::string& lastErrorText() const { return lastError; }
  std::string DebugText() const;
  // "HH:mm:ss.fff" of a number of seconds, each part truncated.
  static std::string FormatSeconds(float seconds);

 protected:
  void onCreated() override;
  void onStart() override;
  void onFrame() override;
  void onDisabled() override;
  void onDestroyed() override;

 private:
  struct Attempt {
    UdpExchange socket;
    UdpPeer server;
    double startedAt = 0.0;
  };

  void StartSync();
  void StartAttempt();
  void PollAttempt();
  void AttemptFailed(const std::string& message);
  void SyncEnded();
  void Info(const std::string& text) const;

  float serverTime = 0.0f;
  bool isSynced = false;
  double lastSyncTimeForFrame = 0.0;
  std::string lastError;
  double clientTimeBase = 0.0;
  bool duplicate_ = false;

  std::unique_ptr<Attempt> attempt_;
  int retry_ = 0;  // 0: the first attempt of the sync
};
