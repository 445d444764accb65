// The scripted speech stand-ins: the platform speech service (main thread, pumped per frame) and
// the speech recogniser, which answers on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RecognizerIntent.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechService.h"

namespace {

// The service is reached through static functions, so its state outlives a test; it is reset at
// both ends to keep tests apart.
TEST(SpeechServiceStandIn, ResultsOnlyWhileRecognisingDeliveredInOrderAtThePump) {
  SpeechService::reset();
  std::vector<std::string> seen;
  // A final result gets a "!", so that one list of strings shows order, text and finality
  // together.
  SpeechService::SetOnAsrResultCallback(
      [&](const AsrResult& r) { seen.push_back(r.Text + (r.IsFinalResult ? "!" : "")); });
  SpeechService::SetOnSpeechErrorCallback([&](const SpeechError& e) { seen.push_back("error " + std::to_string(e.Code) + " " + e.SessionId); });

  EXPECT_EQ(SpeechService::StartAsr(false, false, 0), -1) << "no engine yet";
  // Speech heard while nothing is recognising is refused with false and never delivered; "lost" is
  // missing from the list at the end.
  EXPECT_FALSE(SpeechService::hear("lost", true));
  EXPECT_EQ(SpeechService::InitAsrEngine(), AsrEngineInitResult::Success);
  EXPECT_EQ(SpeechService::InitAsrEngine(), AsrEngineInitResult::AlreadyInitialized);
  // The first argument switches auto-stop on, so the final "ab" ends recognition and the later
  // "abc" is refused.
  EXPECT_EQ(SpeechService::StartAsr(true, false, 0), 0);
  EXPECT_TRUE(SpeechService::hear("a", false));
  EXPECT_TRUE(SpeechService::hear("ab", true));
  EXPECT_FALSE(SpeechService::isRecognising()) << "auto-stop ends recognition after a final result";
  EXPECT_FALSE(SpeechService::hear("abc", false));
  // An error can be raised after recognition has ended. It queues behind the results and arrives
  // with the id session-1.
  SpeechService::raiseError(3, "mic", "");
  EXPECT_TRUE(seen.empty()) << "nothing before the pump";
  SpeechService::PumpMessages();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab!", "error 3 session-1"}));
  SpeechService::reset();
}

class SpeechRecognizerStandInThreaded : public ::testing::Test {
 protected:
  // Scripted answers wait in static state for the next listening, so one left over would answer a
  // recogniser of the following test.
  void SetUp() override { SpeechRecognizer::reset(); }
  void TearDown() override { SpeechRecognizer::reset(); }

  // Records the calls it gets, with the thread they came on.
  struct Listener : RecognitionListener {
    // Guards the fields below: the recogniser's thread writes them while the test's thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::thread::id thread;
    std::vector<std::string> hypotheses;
    std::optional<std::vector<float>> scores;

    // Takes the mutex itself, so a caller must not hold it. The wake-up lets `waitFor` look at the
    // new count.
    void note(const std::string& call) {
      std::lock_guard lock(mutex);
      calls.push_back(call);
      thread = std::this_thread::get_id();
      changed.notify_all();
    }
    void onReadyForSpeech(const Bundle&) override { note("ready"); }
    void onBeginningOfSpeech() override { note("begin"); }
    // Not noted, like the other empty handlers, so the counts given to `waitFor` depend only on
    // ready, begin, end, results and error.
    void onRmsChanged(float) override {}
    void onBufferReceived(const std::vector<std::uint8_t>&) override {}
    void onEndOfSpeech() override { note("end"); }
    void onError(int error) override { note("error " + std::to_string(error)); }
    void onResults(const Bundle& results) override {
      {
        // The block frees the mutex before `note` locks it again; holding it would deadlock. The
        // values are stored first, so once "results" is counted they are in place.
        std::lock_guard lock(mutex);
        // A bundle without the list reads as no hypotheses.
        hypotheses = results.getStringArrayList(RecognizerIntent::RESULTS_RECOGNITION).value_or(std::vector<std::string>{});
        scores = results.getFloatArray(RecognizerIntent::CONFIDENCE_SCORES);
      }
      note("results");
    }
    void onPartialResults(const Bundle&) override {}
    void onEvent(int, const Bundle&) override {}

    // The condition looks at the calls so far, so one that came before the wait is not missed. An
    // answer that never comes gives false after 20 s instead of a hang.
    bool waitFor(std::size_t count) {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, std::chrono::seconds(20), [&] { return calls.size() >= count; });
    }
  };
};

TEST_F(SpeechRecognizerStandInThreaded, AnAnswerGoesToTheListeningRecogniserOnItsOwnThread) {
  auto listener = std::make_shared<Listener>();
  auto recognizer = SpeechRecognizer::createSpeechRecognizer(AndroidActivity::current());
  recognizer->setRecognitionListener(listener);
  recognizer->startListening(Intent(RecognizerIntent::ACTION_RECOGNITION_SERVICE));
  // Waits for "ready", so that the recogniser is known to be listening when it is counted.
  ASSERT_TRUE(listener->waitFor(1));
  EXPECT_EQ(SpeechRecognizer::listeningCount(), 1);
  // Two hypotheses with a single score: the lists may differ in length, and both arrive as
  // scripted.
  SpeechRecognizer::scriptResults({"开始", "停止"}, std::vector<float>{0.5f});
  ASSERT_TRUE(listener->waitFor(4));
  {
    std::lock_guard lock(listener->mutex);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"ready", "begin", "end", "results"}));
    EXPECT_NE(listener->thread, std::this_thread::get_id());
    EXPECT_EQ(listener->hypotheses, (std::vector<std::string>{"开始", "停止"}));
    EXPECT_EQ(listener->scores, (std::vector<float>{0.5f}));
  }
  EXPECT_EQ(SpeechRecognizer::listeningCount(), 0) << "one answer per listening";
  recognizer->destroy();
  // `destroy` alone ends the recogniser's life as far as the count goes; the test still holds its
  // pointer.
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
}

TEST_F(SpeechRecognizerStandInThreaded, AnAnswerWaitsForTheNextListeningAndAStoppedOneLeavesIt) {
  // Scripted before any recogniser exists, so it has to wait.
  SpeechRecognizer::scriptError(SpeechRecognizer::ERROR_NO_MATCH);
  auto first = SpeechRecognizer::createSpeechRecognizer(AndroidActivity::current());
  auto silent = std::make_shared<Listener>();
  first->setRecognitionListener(silent);
  first->destroy();  // made but never listening: the answer stays
  EXPECT_EQ(SpeechRecognizer::pendingAnswers(), 1);

  auto listener = std::make_shared<Listener>();
  auto second = SpeechRecognizer::createSpeechRecognizer(AndroidActivity::current());
  second->setRecognitionListener(listener);
  second->startListening(Intent(RecognizerIntent::ACTION_RECOGNITION_SERVICE));
  ASSERT_TRUE(listener->waitFor(4));
  {
    std::lock_guard lock(listener->mutex);
    // 7 is the number of `ERROR_NO_MATCH`.
    EXPECT_EQ(listener->calls.back(), "error 7");
  }
  // Listening without an answer, then destroyed: the thread ends at once.
  second->startListening(Intent(RecognizerIntent::ACTION_RECOGNITION_SERVICE));
  second->stopListening();
  // Dropped without a call to `destroy`: letting go of the pointer has to be enough to end it,
  // even with no answer to come.
  second.reset();
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
  EXPECT_TRUE(silent->calls.empty());
}

TEST_F(SpeechRecognizerStandInThreaded, ScriptedFailures) {
  SpeechRecognizer::setAvailable(false);
  EXPECT_FALSE(SpeechRecognizer::isRecognitionAvailable(AndroidActivity::current()));
  // Two different scripts: being unavailable is an ordinary false, while a failure throws, and
  // does so although availability is still set to false.
  SpeechRecognizer::setAvailabilityFailure("bridge down");
  EXPECT_THROW(SpeechRecognizer::isRecognitionAvailable(AndroidActivity::current()), std::runtime_error);
  SpeechRecognizer::setCreationFailure("no service");
  EXPECT_THROW(SpeechRecognizer::createSpeechRecognizer(AndroidActivity::current()), std::runtime_error);
  // A creation that throws must not leave a recogniser counted as live.
  EXPECT_EQ(SpeechRecognizer::liveCount(), 0);
}

}  // namespace
