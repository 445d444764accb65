#pragma once
// The app's Android plug-in listener: the object the recogniser is given, which hands every call
// on to the app's own proxy. The plug-in adds nothing of its own on this machine.
#include <memory>
#include <utility>

#include "platform/RecognitionListener.h"

class HeadsetSpeechRecognitionListener : public RecognitionListener {
 public:
  explicit HeadsetSpeechRecognitionListener(std::shared_ptr<RecognitionListener> proxy) : proxy_(std::move(proxy)) {}

  void onReadyForSpeech(const Bundle& params) override { proxy_->onReadyForSpeech(params); }
  void onBeginningOfSpeech() override { proxy_->onBeginningOfSpeech(); }
  void onRmsChanged(float rmsdB) override { proxy_->onRmsChanged(rmsdB); }
  void onBufferReceived(const std::vector<std::uint8_t>& buffer) override { proxy_->onBufferReceived(buffer); }
  void onEndOfSpeech() override { proxy_->onEndOfSpeech(); }
  void onError(int error) override { proxy_->onError(error); }
  void onResults(const Bundle& results) override { proxy_->onResults(results); }
  void onPartialResults(const Bundle& partialResults) override { proxy_->onPartialResults(partialResults); }
  void onEvent(int eventType, const Bundle& params) override { proxy_->onEvent(eventType, params); }

 private:
  std::shared_ptr<RecognitionListener> proxy_;
};
