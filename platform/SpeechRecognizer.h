#pragma once
// Android's speech recogniser: made for an activity, given a listener, started with a request; it
// answers on a thread of its own (ready, speech begins and ends, then results or an error).
//
// On this machine nobody speaks: each answer is scripted (scriptResults, scriptError) and goes to
// the recogniser that is listening, or waits for the next one that starts. Without an answer a
// listening recogniser stays silent until it is stopped. Availability and a failing creation are
// settings. The stand-in keeps every call and every request for tests. Thread-safe.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/AndroidActivity.h"
#include "platform/Intent.h"
#include "platform/RecognitionListener.h"

class SpeechRecognizer {
 public:
  // Android's error codes.
  static constexpr int ERROR_NETWORK_TIMEOUT = 1;
  static constexpr int ERROR_NETWORK = 2;
  static constexpr int ERROR_AUDIO = 3;
  static constexpr int ERROR_SERVER = 4;
  static constexpr int ERROR_CLIENT = 5;
  static constexpr int ERROR_SPEECH_TIMEOUT = 6;
  static constexpr int ERROR_NO_MATCH = 7;
  static constexpr int ERROR_RECOGNIZER_BUSY = 8;
  static constexpr int ERROR_INSUFFICIENT_PERMISSIONS = 9;
  static constexpr int ERROR_TOO_MANY_REQUESTS = 10;
  static constexpr int ERROR_SERVER_DISCONNECTED = 11;
  static constexpr int ERROR_LANGUAGE_NOT_SUPPORTED = 12;
  static constexpr int ERROR_LANGUAGE_UNAVAILABLE = 13;

  // Throws std::runtime_error while the availability check is made to fail.
  static bool isRecognitionAvailable(const AndroidActivity& activity);
  // Throws std::runtime_error while creation is made to fail.
  static std::unique_ptr<SpeechRecognizer> createSpeechRecognizer(const AndroidActivity& activity);

  SpeechRecognizer(const SpeechRecognizer&) = delete;
  SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;
  ~SpeechRecognizer();

  void setRecognitionListener(std::shared_ptr<RecognitionListener> listener);
  void startListening(const Intent& request);
  // Stops listening; an answer not yet taken stays for the next recogniser.
  void stopListening();
  // Ends the recogniser's thread (waiting for a callback in progress) and drops the listener.
  // Must not be called from inside one of its own callbacks.
  void destroy();

  // --- the stand-in's script ---
  // The recogniser hears hypotheses, best first; without `scores` the bundle has no score array.
  static void scriptResults(std::vector<std::string> hypotheses, std::optional<std::vector<float>> scores);
  static void scriptError(int code);
  static void setAvailable(bool available);
  // A non-empty message makes the availability check throw with it.
  static void setAvailabilityFailure(const std::string& message);
  // A non-empty message makes createSpeechRecognizer throw with it.
  static void setCreationFailure(const std::string& message);
  // Recognisers made and not yet destroyed, and those listening now.
  static int liveCount();
  static int listeningCount();
  // Answers scripted and not yet taken.
  static int pendingAnswers();
  static std::vector<Intent> requests();
  static std::vector<std::string> calls();
  // Available, nothing failing, no answers queued, nothing noted. Recognisers still alive keep
  // working.
  static void reset();

 private:
  SpeechRecognizer();
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<RecognitionListener> listener_;
  bool listening_ = false;
  bool ending_ = false;
  bool destroyed_ = false;
  std::thread thread_;
};
