/*
 * Drives the classes that show messages to the user or keep them: the error overlay with its
 * outLog.txt, the toast, the console's rows and the coloured log texts. Messages enter through the
 * engine's log or a static call and wait in static lists or queues until a frame handles them, so
 * most tests log first, run frames and then look at the file or the scene. Those static lists
 * outlive a single call, which is why one test checks that they empty when their owner goes. Frame
 * lengths are given where timing matters, so the expected times can be worked out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "interface/feedback/ErrorDisplay.h"
#include "interface/feedback/LogView.h"
#include "interface/feedback/Toast.h"
#include "interface/feedback/iDebug.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class FeedbackTest : public testing_support::EngineFixture {
 protected:
  std::filesystem::path outLog() { return Paths::dataFolder() / "outLog.txt"; }
  // Read as binary so that the mark at the start and the line ends compare byte for byte. A file
  // that does not exist gives an empty string.
  std::string readOutLog() {
    std::ifstream in(outLog(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ErrorDisplay& makeErrorDisplay() {
    std::filesystem::create_directories(Paths::dataFolder());
    auto& d = scene().create("ErrorDisplay").addComponent<ErrorDisplay>();
    frames(1);  // its start: the file is emptied and the listener added
    return d;
  }
};

// The UTF-8 byte order mark. It stands once at the head of the file, and later appends do not
// repeat it.
const std::string kBom = "\xEF\xBB\xBF";

// A worker thread logs too: its message must not reach the file.
using FeedbackThreaded = FeedbackTest;

TEST_F(FeedbackThreaded, OutLogIsEmptiedAtStartAndHoldsEveryMainThreadMessageInOrder) {
  std::filesystem::create_directories(Paths::dataFolder());
  { std::ofstream(outLog()) << "last run\n"; }
  makeErrorDisplay();
  // Emptying means removing: the file comes back with the first text that is written.
  EXPECT_FALSE(std::filesystem::exists(outLog()));
  Log::info("first");
  Log::warning("second");
  std::thread worker([] { Log::error("from a worker"); });
  // Joined before the next message, so the worker's text is missing from the file because of its
  // thread and not because of timing.
  worker.join();
  Log::error("third");
  Log::assertion("fourth");
  frames(1);
  EXPECT_EQ(readOutLog(), kBom + "first\nsecond\nthird\nfourth\n");
  Log::info("fifth");
  frames(1);
  EXPECT_EQ(readOutLog(), kBom + "first\nsecond\nthird\nfourth\nfifth\n");
  EXPECT_TRUE(ErrorDisplay::mWriteTxt().empty());
}

// Each row: what is logged, and the overlay lines it adds.
TEST_F(FeedbackTest, ErrorsAndExceptionsAddTwoOverlayLinesAndOthersNone) {
  makeErrorDisplay();
  Log::info("i");
  Log::warning("w");
  Log::assertion("a");
  // No frame has run since the messages were logged: the overlay's list is filled as each message
  // is logged, while the file waits for a frame.
  EXPECT_TRUE(ErrorDisplay::mLines().empty());
  Log::write(LogType::Error, "broken", "at Broken()");
  Log::write(LogType::Exception, "thrown", "at Thrower()");
  EXPECT_EQ(std::vector<std::string>(ErrorDisplay::mLines().begin(), ErrorDisplay::mLines().end()),
            (std::vector<std::string>{"broken", "at Broken()", "thrown", "at Thrower()"}));
  frames(1);
  const auto& drawn = scene().find("ErrorDisplay")->getComponent<ErrorDisplay>()->drawnLabels();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].color, (Color{1, 0, 0, 1}));
  EXPECT_LT(drawn[0].y, drawn[3].y);
  // The file takes the message of each entry and leaves out the stack text, which goes to the
  // overlay alone.
  EXPECT_EQ(readOutLog(), kBom + "i\nw\na\nbroken\nthrown\n");
}

TEST_F(FeedbackTest, TheOverlayKeepsTheLast21Lines) {
  makeErrorDisplay();
  for (int i = 0; i < 30; ++i) Log::write(LogType::Error, fmt::format("e{}", i), fmt::format("s{}", i));
  const auto& lines = ErrorDisplay::mLines();
  ASSERT_EQ(lines.size(), 21u);
  // 30 errors give 60 lines, of which the last 21 are kept. The number is odd, so the list begins
  // with a stack text whose message "e19" is already gone.
  EXPECT_EQ(lines.front(), "s19");
  EXPECT_EQ(lines.back(), "s29");
  // Several texts in one call are joined into a single line, and the oldest line gives way for it.
  ErrorDisplay::Log({"a", "b", "c"});
  EXPECT_EQ(ErrorDisplay::mLines().back(), "a, b, c");
  EXPECT_EQ(ErrorDisplay::mLines().size(), 21u);
}

// The data folder is replaced by a file: nothing can be written there. Texts wait (bounded), the
// failure is logged once for the whole run of failing frames, and once writing works again the
// file says how many texts went.
TEST_F(FeedbackTest, AFolderThatCannotBeWrittenKeepsPendingTextsBoundedAndLogsOnce) {
  auto& display = makeErrorDisplay();
  const auto folder = Paths::dataFolder();
  std::filesystem::remove_all(folder);
  { std::ofstream(folder) << "not a folder"; }
  for (std::size_t i = 0; i < ErrorDisplay::kMaxPending + 5; ++i) Log::info("line " + std::to_string(i));
  frames(50);
  // The report of the failure is itself a logged message and joins the waiting texts, so one
  // report per failing frame would push out the very lines being kept.
  EXPECT_EQ(countLogged("cannot write", LogType::Error), 1);
  EXPECT_LE(ErrorDisplay::mWriteTxt().size(), ErrorDisplay::kMaxPending);
  // At least five, since the failure report also takes a place in the full list.
  EXPECT_GE(ErrorDisplay::droppedCount(), 5u);
  // Read while writing still fails, to compare with the number the file states afterwards.
  const std::size_t dropped = ErrorDisplay::droppedCount();

  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  frames(1);
  const std::string text = readOutLog();
  // Searching backwards from position 0 is a test for how the text starts: the notice must follow
  // the mark directly, before the lines that were kept.
  EXPECT_EQ(text.rfind(kBom + "[ErrorDisplay] " + std::to_string(dropped) + " earlier lines were dropped", 0), 0u)
      << text.substr(0, 120);
  EXPECT_NE(text.find("line 1004\n"), std::string::npos);
  EXPECT_EQ(text.find("line 0\n"), std::string::npos);
  EXPECT_NE(text.find("[ErrorDisplay] cannot write"), std::string::npos);
  EXPECT_TRUE(ErrorDisplay::mWriteTxt().empty());
  (void)display;
}

// A component that logs an error while the program ends.
class LogsWhenQuitting : public Component {
  ENGINE_COMPONENT(LogsWhenQuitting)
 protected:
  void onQuit() override { Log::error("logged while quitting"); }
};

// The texts of the last frame have no next frame: the program's end (a quit, SIGINT or SIGTERM,
// which all end the engine this way) writes them, and what other components log as they quit.
TEST_F(FeedbackTest, WhatWaitsWhenTheProgramEndsIsWritten) {
  makeErrorDisplay();
  scene().create("Quitting").addComponent<LogsWhenQuitting>();
  frames(1);
  Log::error("Stop Record Data");
  // No frame runs after the last error, so stopping the engine is the only chance for it to be
  // written.
  stop();
  EXPECT_EQ(readOutLog(), kBom + "Stop Record Data\nlogged while quitting\n");
}

TEST_F(FeedbackTest, StaticListsAreClearedWithTheirOwner) {
  auto& display = makeErrorDisplay();
  Log::error("x");
  EXPECT_EQ(ErrorDisplay::Instance(), &display);
  scene().destroy(display.object());
  frames(1);
  // The pointer to the instance has to be cleared with the object, or later static calls would
  // reach a destroyed component.
  EXPECT_EQ(ErrorDisplay::Instance(), nullptr);
  EXPECT_TRUE(ErrorDisplay::mLines().empty());
  Log::error("after");  // no listener left
  EXPECT_TRUE(ErrorDisplay::mWriteTxt().empty());
}

TEST_F(FeedbackTest, ToastShowsOneNoticePerSecondAndHidesFiveSecondsAfterTheLast) {
  auto& panel = scene().create("ToastPanel");
  auto& label = scene().create("Text", &panel).addComponent<Text>();
  panel.setActive(false);
  auto& toast = scene().create("Toast").addComponent<Toast>();
  toast.Panel = &panel;
  toast.text = &label;
  frames(1, 0.1);
  Toast::Show("one");
  Toast::Show("two");
  Toast::Show("three");
  std::vector<std::pair<double, std::string>> shown;
  double hiddenAt = -1;
  std::string last;
  for (int i = 0; i < 150; ++i) {
    frames(1, 0.1);
    // Notes a notice when the label's text changes. The assignment inside the call also remembers
    // that text, so a notice that stays up for many frames is counted once.
    if (panel.activeSelf() && label.text() != last) shown.emplace_back(Time::gameTime(), last = label.text());
    // The panel starts switched off, so hiding counts only after something was shown. If it never
    // hides, the time stays -1 and the checks below fail.
    if (!panel.activeSelf() && !shown.empty() && hiddenAt < 0) hiddenAt = Time::gameTime();
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].second, "one");
  EXPECT_EQ(shown[2].second, "three");
  // More than 1 s has to pass, and ten frames of 0.1 s are not over it, so a notice comes every
  // eleven frames: at about 1.1, 2.2 and 3.3 s.
  EXPECT_NEAR(shown[0].first, 1.1, 1e-6);  // the first check over 1 s of game time
  EXPECT_NEAR(shown[1].first - shown[0].first, 1.1, 1e-6);
  EXPECT_NEAR(shown[2].first - shown[1].first, 1.1, 1e-6);
  EXPECT_GT(hiddenAt - shown[2].first, 5.0);
  EXPECT_LT(hiddenAt - shown[2].first, 6.2);
  EXPECT_EQ(Toast::queued(), 0u);
  toast.Test();
  EXPECT_EQ(Toast::queued(), 1u);
}

TEST_F(FeedbackTest, LogViewClonesRowsThenRecyclesTheFirstAndScrollsAFrameLater) {
  auto& scroll = scene().create("Console").addComponent<ScrollView>();
  auto& content = scene().create("Content", &scroll.object());
  auto& row = scene().create("Row", &content).addComponent<Text>();
  // The console's object is switched on once its template is set, as loading the scene does.
  auto& console = scene().create("LogView");
  console.setActive(false);
  auto& lv = console.addComponent<LogView>();
  lv.itemTmp = &row;
  console.setActive(true);
  // The view switches its template row off by itself and takes the template's parent as the place
  // for new rows.
  EXPECT_FALSE(row.object().activeSelf());
  EXPECT_EQ(lv.root(), &content);

  LogView::Push("hello", "", LogType::Info);
  LogView::Push("careful", "", LogType::Warning);
  LogView::Push("bad", "", LogType::Exception);
  frames(1);
  // Three new rows and the template, which stays as child 0, so the messages start at index 1.
  ASSERT_EQ(content.transform().childCount(), 4);
  auto rowText = [&](int i) { return content.transform().child(i)->object().getComponent<Text>(); };
  EXPECT_EQ(rowText(1)->text(), "hello");
  EXPECT_EQ(rowText(2)->color(), (Color{1, 235.0f / 255.0f, 4.0f / 255.0f, 1}));
  EXPECT_EQ(rowText(3)->color(), (Color{1, 0, 0, 1}));
  // The scroll position is still at the top in the frame that adds the rows and moves to the
  // bottom, 0, in the next.
  EXPECT_FLOAT_EQ(scroll.verticalPosition(), 1.0f);
  frames(1);
  EXPECT_FLOAT_EQ(scroll.verticalPosition(), 0.0f);

  for (int i = 0; i < 17; ++i) LogView::Push(fmt::format("m{}", i), "", LogType::Info);
  frames(1);
  // 3 + 17 rows and the template make 21, the number at which the view stops cloning.
  ASSERT_EQ(content.transform().childCount(), 21);
  // Child 0 is still the switched-off template, so the first row to be reused is the template
  // itself. It has to be moved to the end, filled and switched on.
  Text* first = rowText(0);
  LogView::Push("recycled", "", LogType::Error);
  frames(1);
  EXPECT_EQ(content.transform().childCount(), 21);
  EXPECT_EQ(rowText(20), first);
  EXPECT_EQ(first->text(), "recycled");
  EXPECT_TRUE(first->object().activeSelf());
}

TEST(iDebugTest, ColourTextsAndMarkup) {
  EXPECT_EQ(iDebug::GetHexValue(DebugColor::aqua), "#00ffffff");
  EXPECT_EQ(iDebug::GetHexValue(static_cast<DebugColor>(4)), "#00ffffff");
  EXPECT_EQ(iDebug::GetHexValue(DebugColor::red), "#ff0000ff");
  EXPECT_EQ(iDebug::GetHexValue(DebugColor::yellow), "#ffff00ff");
  // Numbers without a colour, above the range or below zero, give an empty text and do not throw.
  EXPECT_EQ(iDebug::GetHexValue(static_cast<DebugColor>(22)), "");
  EXPECT_EQ(iDebug::GetHexValue(static_cast<DebugColor>(-1)), "");
  EXPECT_EQ(iDebug::Colored("x", DebugColor::red), "<color=#ff0000ff>x</color>");
}

TEST_F(FeedbackTest, QueueLogWritesTheColouredNameAtInfoLevel) {
  iDebug::QueueLog("[Net] ", "up", DebugColor::green);
  iDebug::Log("quiet", DebugColor::green);
  // Just the name is wrapped in the colour tag, and the list holds one text: the plain Log call
  // adds nothing at info level.
  EXPECT_EQ(loggedTexts(LogType::Info), (std::vector<std::string>{"<color=#008000ff>[Net] </color>up"}));
}

}  // namespace
