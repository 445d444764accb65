#pragma once
// What the speech recogniser calls back, on a thread of its own (Android's listener interface).
#include <cstdint>
#include <vector>

#include "platform/Bundle.h"

class RecognitionListener {
 public:
  virtual ~RecognitionListener() = default;
  virtual void onReadyForSpeech(const Bundle& params) = 0;
  virtual void onBeginningOfSpeech() = 0;
  virtual void onRmsChanged(float rmsdB) = 0;
  virtual void onBufferReceived(const std::vector<std::uint8_t>& buffer) = 0;
  virtual void onEndOfSpeech() = 0;
  virtual void onError(int error) = 0;
  virtual void onResults(const Bundle& results) = 0;
  virtual void onPartialResults(const Bundle& partialResults) = 0;
  virtual void onEvent(int eventType, const Bundle& params) = 0;
};
