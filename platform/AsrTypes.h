#pragma once
// The records the vendor's platform speech service hands to its callers: a recognition result, a
// speech error, and the outcome of an engine initialisation.
#include <cstdint>
#include <string>
#include <string_view>

struct AsrResult {
  std::string Text;
  bool IsFinalResult = false;
};

struct SpeechError {
  std::string Message;
  std::string SessionId;
  std::int32_t Code = 0;
};

enum class AsrEngineInitResult : std::int32_t {
  Success = 0,
  AlreadyInitialized = -1,
  InvalidConfig = -2,
  Arch32BitNotSupported = -3,
  Unknown = -999,
};

// The enumerator's own name ("AlreadyInitialized"), as messages show it; "Unknown" for a value
// that has no name.
std::string_view asrEngineInitResultName(AsrEngineInitResult result);
// The inverse of the names above; false when `name` is none of them.
bool parseAsrEngineInitResult(std::string_view name, AsrEngineInitResult& result);
