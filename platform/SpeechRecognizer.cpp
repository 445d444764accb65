/*
 * Plays scripted answers to listeners, with one thread for each recogniser. The static script
 * functions fill a process-wide queue under its own mutex; startListening wakes the recogniser's
 * thread, which announces readiness, waits for the front of that queue and turns it into listener
 * callbacks. An answer goes to whichever listening recogniser takes it first and ends that round,
 * so the next one needs a new startListening. Callbacks run with neither mutex held, so they may
 * start or stop listening themselves.
 */
#include "platform/SpeechRecognizer.h"

#include <deque>
#include <stdexcept>

#include "platform/RecognizerIntent.h"

namespace {

// The code counts only when isError is set, the hypotheses and scores only when it is not.
struct Answer {
  bool isError = false;
  int code = 0;
  std::vector<std::string> hypotheses;
  std::optional<std::vector<float>> scores;
};

// Shared by every recogniser. Each recogniser's own mutex is taken before this one, never after.
struct Script {
  std::mutex mutex;
  std::condition_variable answered;
  std::deque<Answer> answers;
  bool available = true;
  std::string availabilityFailure;
  std::string creationFailure;
  int live = 0;
  // Mirrors how many recognisers have listening_ set: whoever flips that flag adjusts this count
  // while still holding the recogniser's mutex.
  int listening = 0;
  std::vector<Intent> requests;
  std::vector<std::string> calls;
};

Script& script() {
  static Script s;
  return s;
}

void note(const std::string& call) {
  std::lock_guard lock(script().mutex);
  script().calls.push_back(call);
}

}  // namespace

bool SpeechRecognizer::isRecognitionAvailable(const AndroidActivity& /*activity*/) {
  Script& s = script();
  std::lock_guard lock(s.mutex);
  s.calls.push_back("isRecognitionAvailable");
  if (!s.availabilityFailure.empty()) throw std::runtime_error(s.availabilityFailure);
  return s.available;
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::createSpeechRecognizer(const AndroidActivity& /*activity*/) {
  Script& s = script();
  {
    std::lock_guard lock(s.mutex);
    s.calls.push_back("createSpeechRecognizer");
    if (!s.creationFailure.empty()) throw std::runtime_error(s.creationFailure);
    // Raised only past the failure check, so a refused creation leaves the count alone; destroy()
    // lowers it again.
    ++s.live;
  }
  return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer());
}

// Started in the body, once the flags, mutex and condition variable that run() uses at once are
// initialised.
SpeechRecognizer::SpeechRecognizer() { thread_ = std::thread([this] { run(); }); }

SpeechRecognizer::~SpeechRecognizer() { destroy(); }

void SpeechRecognizer::setRecognitionListener(std::shared_ptr<RecognitionListener> listener) {
  note("setRecognitionListener");
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void SpeechRecognizer::startListening(const Intent& request) {
  {
    std::lock_guard lock(script().mutex);
    script().calls.push_back("startListening");
    script().requests.push_back(request);
  }
  std::lock_guard lock(mutex_);
  // The request is already noted by now, so a start on a listening or destroyed recogniser shows
  // up in requests() but changes nothing else.
  if (destroyed_ || listening_) return;
  listening_ = true;
  {
    std::lock_guard scriptLock(script().mutex);
    ++script().listening;
  }
  wake_.notify_all();
  script().answered.notify_all();
}

void SpeechRecognizer::stopListening() {
  note("stopListening");
  {
    std::lock_guard lock(mutex_);
    if (!listening_) return;
    listening_ = false;
    std::lock_guard scriptLock(script().mutex);
    --script().listening;
  }
  script().answered.notify_all();
}

void SpeechRecognizer::destroy() {
  {
    std::lock_guard lock(mutex_);
    // An explicit destroy() followed by the destructor passes here once, so the call is noted once
    // and the live count falls by one, not two.
    if (destroyed_) return;
    destroyed_ = true;
    ending_ = true;
  }
  note("destroy");
  wake_.notify_all();
  // The thread may be between its look at ending_ and its wait for an answer; once it holds the
  // script's lock no more, it waits and hears this.
  { std::lock_guard scriptLock(script().mutex); }
  script().answered.notify_all();
  // Joined without mutex_, which run() must take to see ending_; holding it here would block both
  // threads for good.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  // run() looks at ending_ before listening_ and may leave with the flag still set, so the
  // listening count is given back here.
  if (listening_) {
    listening_ = false;
    std::lock_guard scriptLock(script().mutex);
    --script().listening;
  }
  listener_.reset();
  std::lock_guard scriptLock(script().mutex);
  --script().live;
}

void SpeechRecognizer::run() {
  Script& s = script();
  while (true) {
    std::shared_ptr<RecognitionListener> listener;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || listening_; });
      if (ending_) return;
      // The copy serves the whole round and keeps the listener alive: one set during the round is
      // first used in the next.
      listener = listener_;
    }
    if (listener) listener->onReadyForSpeech(Bundle{});

    // Wait for an answer while this recogniser still listens.
    std::optional<Answer> answer;
    while (!answer) {
      std::unique_lock lock(mutex_);
      if (ending_) return;
      if (!listening_) break;
      std::unique_lock scriptLock(s.mutex);
      if (!s.answers.empty()) {
        answer = std::move(s.answers.front());
        s.answers.pop_front();
        // Cleared before the callbacks, so a startListening from within onResults or onError
        // begins a new round instead of being ignored.
        listening_ = false;
        --s.listening;
        break;
      }
      // The script's lock is still held here. A stop can now take mutex_, but gets the script's
      // lock only once the wait below has released it, so its notification cannot fall in between.
      lock.unlock();
      // Woken by a new answer, a stop or a destroy; the next round looks again.
      s.answered.wait(scriptLock);
    }
    // A stopped round ends without a further callback. An answer taken with no listener set is
    // used up and lost.
    if (!answer || !listener) continue;

    listener->onBeginningOfSpeech();
    listener->onEndOfSpeech();
    if (answer->isError) {
      listener->onError(answer->code);
    } else {
      Bundle results;
      results.putStringArrayList(RecognizerIntent::RESULTS_RECOGNITION, answer->hypotheses);
      if (answer->scores) results.putFloatArray(RecognizerIntent::CONFIDENCE_SCORES, *answer->scores);
      listener->onResults(results);
    }
  }
}

void SpeechRecognizer::scriptResults(std::vector<std::string> hypotheses, std::optional<std::vector<float>> scores) {
  {
    std::lock_guard lock(script().mutex);
    script().answers.push_back(Answer{false, 0, std::move(hypotheses), std::move(scores)});
  }
  script().answered.notify_all();
}

void SpeechRecognizer::scriptError(int code) {
  {
    std::lock_guard lock(script().mutex);
    script().answers.push_back(Answer{true, code, {}, std::nullopt});
  }
  script().answered.notify_all();
}

void SpeechRecognizer::setAvailable(bool available) {
  std::lock_guard lock(script().mutex);
  script().available = available;
}

void SpeechRecognizer::setAvailabilityFailure(const std::string& message) {
  std::lock_guard lock(script().mutex);
  script().availabilityFailure = message;
}

void SpeechRecognizer::setCreationFailure(const std::string& message) {
  std::lock_guard lock(script().mutex);
  script().creationFailure = message;
}

int SpeechRecognizer::liveCount() {
  std::lock_guard lock(script().mutex);
  return script().live;
}

int SpeechRecognizer::listeningCount() {
  std::lock_guard lock(script().mutex);
  return script().listening;
}

int SpeechRecognizer::pendingAnswers() {
  std::lock_guard lock(script().mutex);
  return static_cast<int>(script().answers.size());
}

std::vector<Intent> SpeechRecognizer::requests() {
  std::lock_guard lock(script().mutex);
  return script().requests;
}

std::vector<std::string> SpeechRecognizer::calls() {
  std::lock_guard lock(script().mutex);
  return script().calls;
}

void SpeechRecognizer::reset() {
  std::lock_guard lock(script().mutex);
  Script& s = script();
  // The live and listening counts stay as they are: with one recogniser alive, zeroing them would
  // bring live to -1 at its destroy().
  s.answers.clear();
  s.available = true;
  s.availabilityFailure.clear();
  s.creationFailure.clear();
  s.requests.clear();
  s.calls.clear();
}
