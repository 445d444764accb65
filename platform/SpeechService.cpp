/*
 * Queues scripted speech results and errors and hands them to the registered callbacks when the
 * pump runs. Initialising permits starting, starting permits hearing, and what was heard waits in
 * one queue shared with the errors, so delivery keeps the order of scripting. All of it works on a
 * single static state without a lock, which is why calls must stay on one thread.
 */
#include "platform/SpeechService.h"

#include <deque>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "engine/Engine.h"

std::string_view asrEngineInitResultName(AsrEngineInitResult result) {
  switch (result) {
    case AsrEngineInitResult::Success: return "Success";
    case AsrEngineInitResult::AlreadyInitialized: return "AlreadyInitialized";
    case AsrEngineInitResult::InvalidConfig: return "InvalidConfig";
    case AsrEngineInitResult::Arch32BitNotSupported: return "Arch32BitNotSupported";
    case AsrEngineInitResult::Unknown: return "Unknown";
  }
  // Reached by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

bool parseAsrEngineInitResult(std::string_view name, AsrEngineInitResult& result) {
  // Compares with the names given above, so both directions agree; a new enumerator must join the
  // switch and this list. The match is case-sensitive, and without one `result` stays untouched.
  for (AsrEngineInitResult r : {AsrEngineInitResult::Success, AsrEngineInitResult::AlreadyInitialized,
                                AsrEngineInitResult::InvalidConfig, AsrEngineInitResult::Arch32BitNotSupported,
                                AsrEngineInitResult::Unknown}) {
    if (asrEngineInitResultName(r) == name) {
      result = r;
      return true;
    }
  }
  return false;
}

namespace {

struct ServiceState {
  SpeechService::AsrResultCallback onResult;
  SpeechService::SpeechErrorCallback onError;
  bool initialized = false;
  bool recognising = false;
  bool autoStop = false;
  std::optional<AsrEngineInitResult> nextInit;
  std::deque<std::variant<AsrResult, SpeechError>> pending;
  std::vector<std::string> calls;
  int sessions = 0;
};

ServiceState& state() {
  static ServiceState s;
  return s;
}

}  // namespace

void SpeechService::SetOnAsrResultCallback(AsrResultCallback callback) {
  state().calls.push_back(callback ? "SetOnAsrResultCallback" : "SetOnAsrResultCallback null");
  state().onResult = std::move(callback);
}

void SpeechService::SetOnSpeechErrorCallback(SpeechErrorCallback callback) {
  state().calls.push_back(callback ? "SetOnSpeechErrorCallback" : "SetOnSpeechErrorCallback null");
  state().onError = std::move(callback);
}

AsrEngineInitResult SpeechService::InitAsrEngine() {
  ServiceState& s = state();
  s.calls.push_back("InitAsrEngine");
  AsrEngineInitResult result = s.initialized ? AsrEngineInitResult::AlreadyInitialized : AsrEngineInitResult::Success;
  // The scripted answer is used once and wins over the real state. With InvalidConfig scripted on
  // a fresh service, this call fails, StartAsr still gives -1, and the next InitAsrEngine
  // succeeds.
  if (s.nextInit) result = *std::exchange(s.nextInit, std::nullopt);
  if (result == AsrEngineInitResult::Success) s.initialized = true;
  return result;
}

std::int32_t SpeechService::StartAsr(bool autoStop, bool showPunctual, std::int32_t maxDurationSeconds) {
  ServiceState& s = state();
  s.calls.push_back(fmt::format("StartAsr {} {} {}", autoStop, showPunctual, maxDurationSeconds));
  if (!s.initialized) return -1;
  // A start during recognition also gets here: it replaces the auto-stop choice and counts as
  // another session. The other two arguments are only noted.
  s.recognising = true;
  s.autoStop = autoStop;
  ++s.sessions;
  return 0;
}

void SpeechService::StopAsr() {
  ServiceState& s = state();
  s.calls.push_back("StopAsr");
  // Results already queued are kept and still arrive at the next pump.
  s.recognising = false;
}

void SpeechService::PumpMessages() {
  ServiceState& s = state();
  // A callback may script more speech; that waits for the next pump.
  std::deque<std::variant<AsrResult, SpeechError>> batch;
  batch.swap(s.pending);
  for (auto& message : batch) {
    if (auto* result = std::get_if<AsrResult>(&message)) {
      // A message whose callback is not set at this moment is dropped, not kept for a later one.
      if (s.onResult) s.onResult(*result);
    } else if (s.onError) {
      s.onError(std::get<SpeechError>(message));
    }
  }
}

void SpeechService::attachToFrameLoop(engine::Engine& engine) {
  engine.addFrameEventSource([] { SpeechService::PumpMessages(); });
}

bool SpeechService::hear(const std::string& text, bool isFinal) {
  ServiceState& s = state();
  if (!s.recognising) return false;
  s.pending.emplace_back(AsrResult{text, isFinal});
  // Recognition ends when the final result is queued, not when it is delivered. After StartAsr
  // with autoStop, hearing a partial, a final and another text before the pump returns true, true,
  // false, and two results are delivered.
  if (isFinal && s.autoStop) s.recognising = false;
  return true;
}

void SpeechService::raiseError(std::int32_t code, const std::string& message, const std::string& sessionId) {
  ServiceState& s = state();
  // The made-up id carries the number of starts so far: "session-2" after two, "session-0" before
  // the first. Errors are queued whether or not recognition runs, and do not stop it.
  std::string session = sessionId.empty() ? fmt::format("session-{}", s.sessions) : sessionId;
  s.pending.emplace_back(SpeechError{message, std::move(session), code});
}

void SpeechService::setNextInitResult(AsrEngineInitResult result) { state().nextInit = result; }
bool SpeechService::isInitialized() { return state().initialized; }
bool SpeechService::isRecognising() { return state().recognising; }
bool SpeechService::hasResultCallback() { return static_cast<bool>(state().onResult); }
bool SpeechService::hasErrorCallback() { return static_cast<bool>(state().onError); }
std::vector<std::string> SpeechService::calls() { return state().calls; }

// Assigns into the same static object, so session numbers start from 0 again and a scripted init
// answer is forgotten too.
void SpeechService::reset() { state() = ServiceState{}; }
