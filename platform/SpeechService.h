#pragma once
// The vendor platform's speech service: one recognition engine, started and stopped by the app,
// whose partial and final results and errors reach the app's callbacks through the service's
// message pump, on the main thread, at the platform-events step of a frame.
//
// On this machine nobody speaks: what the engine hears is scripted (hear, raiseError), and results
// are only produced while recognition runs, as a microphone would only be listened to then.
// Every call the app makes is noted for tests ("InitAsrEngine", "StartAsr false false 0", ...).
// Main thread only, like the real service.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AsrTypes.h"

namespace engine {
class Engine;
}

class SpeechService {
 public:
  using AsrResultCallback = std::function<void(const AsrResult&)>;
  using SpeechErrorCallback = std::function<void(const SpeechError&)>;

  // An empty callback unregisters the one set before.
  static void SetOnAsrResultCallback(AsrResultCallback callback);
  static void SetOnSpeechErrorCallback(SpeechErrorCallback callback);
  // The first call after start-up succeeds; later ones answer AlreadyInitialized, as the engine
  // is still loaded. A scripted answer (setNextInitResult) replaces the next one.
  static AsrEngineInitResult InitAsrEngine();
  // Status 0 when recognition starts; -1 when the engine was never initialised.
  static std::int32_t StartAsr(bool autoStop, bool showPunctual, std::int32_t maxDurationSeconds);
  static void StopAsr();

  // The message pump: delivers what was heard or failed since the last frame.
  static void PumpMessages();
  // Adds the pump to the engine's platform events.
  static void attachToFrameLoop(engine::Engine& engine);

  // --- the stand-in's script ---
  // The engine hears `text`: a partial or a final result at the next pump. False (and nothing
  // queued) while recognition is not running. With auto-stop a final result ends recognition.
  static bool hear(const std::string& text, bool isFinal);
  // An error at the next pump; a fresh session id is made up when `sessionId` is empty.
  static void raiseError(std::int32_t code, const std::string& message, const std::string& sessionId = "");
  static void setNextInitResult(AsrEngineInitResult result);
  static bool isInitialized();
  static bool isRecognising();
  static bool hasResultCallback();
  static bool hasErrorCallback();
  // Every call the app made, in order.
  static std::vector<std::string> calls();
  // Not initialised, not recognising, no callbacks, nothing queued, no calls noted.
  static void reset();
};
