// The console families of the voice part:
//   say [--partial] TEXT...          the speech service hears TEXT: partial results character by
//                                    character, then one final result (with --partial, one partial
//                                    only)
//   say --error CODE [MESSAGE...]    the speech service reports an error
//   say --next-init NAME             the next engine initialisation answers NAME
//   recognizer hear HYP [SCORE] [HYP [SCORE]]...
//                                    the recogniser's next answer: hypotheses, best first, each
//                                    with its confidence score (a last hypothesis may go without)
//   recognizer hear --no-scores HYP...   hypotheses without a score array
//   recognizer error CODE            the recogniser's next answer is Android error CODE
//   recognizer available on|off      what the availability check answers
//   recognizer fail-check MESSAGE|off, recognizer fail-create MESSAGE|off
//                                    the availability check, or the recogniser's creation, throws
// `show speech` and `show recognizer` print the stand-ins' state; `show logfile` the file logger's
// file. The start-up initialisation and the availability check run before the console's first
// command: --sim say.next-init=NAME and --sim recognizer.WHAT=VALUE (see SimConsole) reach them.
#include "app/VoiceConsole.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>
#include <vector>

#include "app/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/PrintableText.h"
#include "interface/DebugHelperManager.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechService.h"

namespace VoiceConsole {
namespace {

std::string join(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) text += ' ';
    text += words[i];
  }
  return text;
}

bool parseInt(const std::string& text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool parseScore(const std::string& text, float& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The lengths, in bytes, of the text's leading runs of whole characters (UTF-8), one per character.
std::vector<std::size_t> characterEnds(const std::string& text) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80 && i > 0) ends.push_back(i);
  }
  if (!text.empty()) ends.push_back(text.size());
  return ends;
}

// Whether the stand-in has noted `call` among the calls made so far.
bool made(const std::string& call, const std::vector<std::string>& calls) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool say(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.size() < 2) {
    err << "say: usage: say [--partial] TEXT | say --error CODE [MESSAGE] | say --next-init NAME\n";
    return false;
  }
  if (words[1] == "--error") {
    int code = 0;
    if (words.size() < 3 || !parseInt(words[2], code)) {
      err << "say --error: CODE must be a whole number\n";
      return false;
    }
    SpeechService::raiseError(code, join(words, 3));
    out << "speech error " << code << " queued\n";
    return true;
  }
  if (words[1] == "--next-init") {
    AsrEngineInitResult result{};
    if (words.size() != 3 || !parseAsrEngineInitResult(words[2], result)) {
      err << "say --next-init: NAME is one of Success, AlreadyInitialized, InvalidConfig, Arch32BitNotSupported, Unknown\n";
      return false;
    }
    SpeechService::setNextInitResult(result);
    out << "next engine initialisation answers " << words[2] << "\n";
    if (made("InitAsrEngine", SpeechService::calls()))
      out << "the start-up initialisation has run: this is the next press of an Init button's (to start with it: "
             "--sim say.next-init="
          << words[2] << ")\n";
    return true;
  }
  const bool partialOnly = words[1] == "--partial";
  const std::string text = join(words, partialOnly ? 2 : 1);
  if (!SpeechService::isRecognising()) {
    err << "say: speech recognition is not running; nothing was heard\n";
    return false;
  }
  if (partialOnly) {
    SpeechService::hear(text, false);
    out << "heard (partial): " << engine::printable(text) << "\n";
    return true;
  }
  for (std::size_t end : characterEnds(text)) SpeechService::hear(text.substr(0, end), false);
  SpeechService::hear(text, true);
  out << "heard: " << engine::printable(text) << "\n";
  return true;
}

bool recognizerHear(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::vector<std::string> hypotheses;
  std::vector<float> scores;
  if (words.size() >= 3 && words[2] == "--no-scores") {
    hypotheses.assign(words.begin() + 3, words.end());
    if (hypotheses.empty()) {
      err << "recognizer hear --no-scores: at least one hypothesis\n";
      return false;
    }
    SpeechRecognizer::scriptResults(hypotheses, std::nullopt);
    out << "recognizer answer queued: " << hypotheses.size() << " hypotheses, no scores\n";
    return true;
  }
  for (std::size_t i = 2; i < words.size(); ++i) {
    hypotheses.push_back(words[i]);
    float score = 0.0f;
    if (i + 1 < words.size() && parseScore(words[i + 1], score)) {
      if (scores.size() + 1 != hypotheses.size()) {
        err << "recognizer hear: only the last hypothesis may go without a score\n";
        return false;
      }
      scores.push_back(score);
      ++i;
    }
  }
  if (hypotheses.empty()) {
    err << "recognizer hear: at least one hypothesis\n";
    return false;
  }
  if (scores.size() + 1 < hypotheses.size()) {
    err << "recognizer hear: only the last hypothesis may go without a score\n";
    return false;
  }
  SpeechRecognizer::scriptResults(hypotheses, scores);
  out << "recognizer answer queued: " << hypotheses.size() << " hypotheses, " << scores.size() << " scores\n";
  return true;
}

bool recognizer(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const std::string sub = words.size() > 1 ? words[1] : "";
  if (sub == "hear") return recognizerHear(words, out, err);
  if (sub == "error") {
    int code = 0;
    if (words.size() != 3 || !parseInt(words[2], code)) {
      err << "recognizer error: CODE must be a whole number\n";
      return false;
    }
    SpeechRecognizer::scriptError(code);
    out << "recognizer error " << code << " queued\n";
    return true;
  }
  // The command panel checks availability once, before its first frame: what is set for the check
  // afterwards reaches no check. The console says so rather than print a state that never acts.
  const auto checkedAlready = [&out](const std::string& setting) {
    if (made("isRecognitionAvailable", SpeechRecognizer::calls()))
      out << "the command panel checked availability at start and does not check again (to start with it: --sim "
          << setting << ")\n";
  };
  if (sub == "available" && words.size() == 3 && (words[2] == "on" || words[2] == "off")) {
    SpeechRecognizer::setAvailable(words[2] == "on");
    out << "recognizer available: " << words[2] << "\n";
    checkedAlready("recognizer.available=" + words[2]);
    return true;
  }
  if ((sub == "fail-check" || sub == "fail-create") && words.size() >= 3) {
    const std::string message = words[2] == "off" && words.size() == 3 ? std::string() : join(words, 2);
    if (sub == "fail-check")
      SpeechRecognizer::setAvailabilityFailure(message);
    else
      SpeechRecognizer::setCreationFailure(message);
    const std::string shown = message.empty() ? "off" : engine::printable(message);
    out << sub << ": " << shown << "\n";
    if (sub == "fail-check") checkedAlready("recognizer.fail-check=" + shown);
    return true;
  }
  err << "recognizer: usage: recognizer hear|error|available|fail-check|fail-create ...\n";
  return false;
}

}  // namespace

bool run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (!words.empty() && words[0] == "say") return say(words, out, err);
  if (!words.empty() && words[0] == "recognizer") return recognizer(words, out, err);
  err << "voice: not a say or recognizer command\n";
  return false;
}

void registerCommands() {
  ConsoleCommands::add("say",
                       "say TEXT                         the speech service hears TEXT (partial results, then a final one)\n"
                       "say --partial TEXT               the speech service hears TEXT as a partial result only\n"
                       "say --error CODE [MESSAGE]       the speech service reports an error\n"
                       "say --next-init NAME             the next speech engine initialisation answers NAME\n",
                       say);
  ConsoleCommands::add("recognizer",
                       "recognizer hear HYP [SCORE]...   the command recogniser's next answer (hypotheses with scores)\n"
                       "recognizer hear --no-scores HYP...  an answer without a score array\n"
                       "recognizer error CODE            the command recogniser's next answer is Android error CODE\n"
                       "recognizer available on|off      whether speech recognition is available\n"
                       "recognizer fail-check MESSAGE|off, fail-create MESSAGE|off   make the check or the creation fail\n",
                       recognizer);
  ConsoleCommands::addShowTopic("speech", [](std::ostream& out) {
    out << "initialised: " << (SpeechService::isInitialized() ? "True" : "False")
        << "\nrecognising: " << (SpeechService::isRecognising() ? "True" : "False") << "\n";
  });
  ConsoleCommands::addShowTopic("recognizer", [](std::ostream& out) {
    out << "recognisers: " << SpeechRecognizer::liveCount() << "\nlistening: " << SpeechRecognizer::listeningCount()
        << "\nanswers waiting: " << SpeechRecognizer::pendingAnswers() << "\n";
  });
  ConsoleCommands::addShowTopic("logfile", [](std::ostream& out) {
    const auto* logger =
        engine::Engine::exists() ? engine::Engine::current().scene().findComponent<DebugHelperManager>(true) : nullptr;
    if (logger && logger->running())
      out << logger->path << "\n";
    else
      out << "the file logger is not running\n";
  });
}

}  // namespace VoiceConsole
