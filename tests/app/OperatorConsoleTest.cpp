/*
 * Drives the operator console with command lines against a small scene and checks both what the
 * console prints and what changes in the scene. Most tests go through a helper that runs one line
 * at once and keeps its output and errors apart; the timing test queues lines instead and lets
 * frames pass, because only there do waiting commands hold back the ones after them. A sample
 * component records the arguments that reach it, so the tests can tell a converted call from a
 * refused one. The last test checks the splitting of a line into words without a scene.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/ConsoleCommands.h"
#include "app/OperatorConsole.h"
#include "engine/Operations.h"
#include "engine/panels/Button.h"
#include "engine/panels/CanvasGroup.h"
#include "engine/panels/Dropdown.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "engine/panels/Toggle.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

enum class Mode { None = 0, Body = 1, Motion = 2 };

}  // namespace

// A specialization has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after. It comes before the sample component because
// registering SetMode may need these names.
template <>
struct engine::EnumNames<Mode> {
  static std::span<const std::pair<std::string_view, Mode>> get() {
    // Static because the returned span only points at the array, which must outlive the call. The
    // order here is the order in which the refusal of an unknown word lists the names.
    static const std::pair<std::string_view, Mode> names[] = {{"None", Mode::None}, {"Body", Mode::Body}, {"Motion", Mode::Motion}};
    return names;
  }
};

namespace {

class Sampler : public Component {
  ENGINE_COMPONENT(Sampler)
 public:
  Mode mode = Mode::None;
  std::string last;
  static void describe(OperationTable<Sampler>& ops) {
    // Only names registered here can be reached by a call command. The console lists them sorted,
    // not in this order, as the expected text "Configure IsOn SetMode" shows.
    ops.add("SetMode", &Sampler::SetMode)
        .add("Configure", &Sampler::Configure)
        .add("IsOn", &Sampler::IsOn);
  }
  void SetMode(Mode m) { mode = m; }
  void Configure(std::string ip, int port, double rate, bool on) {
    // Joins the converted values so that one comparison covers all four. std::to_string writes a
    // double with six decimals, so 0.5 appears as 0.500000.
    last = ip + "|" + std::to_string(port) + "|" + std::to_string(rate) + "|" + (on ? "T" : "F");
  }
  bool IsOn() const { return true; }
};

class OperatorConsoleTest : public testing_support::EngineFixture {
 protected:
  // Builds Canvas/Console with the controls Connect (with a Label below it), Hand, Robot and IP,
  // and puts the sample component on a separate root object, Tracking. The paths in the commands
  // depend on these names and this nesting.
  void SetUp() override {
    EngineFixture::SetUp();
    SceneObject& canvas = scene().create("Canvas");
    SceneObject& panel = scene().create("Console", &canvas);
    SceneObject& connect = scene().create("Connect", &panel);
    button = &connect.addComponent<Button>();
    button->onClick().addListener([this] { ++clicks; });
    scene().create("Label", &connect).addComponent<Text>().setText("连接");
    toggle = &scene().create("Hand", &panel).addComponent<Toggle>();
    dropdown = &scene().create("Robot", &panel).addComponent<Dropdown>();
    dropdown->setOptions({"Adam_U", "Adam_Pro"});
    input = &scene().create("IP", &panel).addComponent<InputField>();
    input->onEndEdit().addListener([this](const std::string& t) { ended = t; });
    sampler = &scene().create("Tracking").addComponent<Sampler>();
    console = &scene().create("OperatorConsole").addComponent<OperatorConsole>();
  }

  // Runs one line; returns what it printed, and whether it was accepted.
  bool run(const std::string& line) {
    // Both streams are emptied first, so a check after this call sees the output of this line
    // alone.
    out.str("");
    err.str("");
    return console->execute(line, out, err);
  }

  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Dropdown* dropdown = nullptr;
  InputField* input = nullptr;
  Sampler* sampler = nullptr;
  OperatorConsole* console = nullptr;
  int clicks = 0;
  std::string ended;
  std::ostringstream out, err;
};

TEST_F(OperatorConsoleTest, ControlsAreOperatedByPath) {
  EXPECT_TRUE(run("press Canvas/Console/Connect"));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(run("set Canvas/Console/Hand on"));
  EXPECT_TRUE(toggle->isOn());
  // The words after # are dropped, so the command ends at the index 1. Indexes count from 0, which
  // makes 1 the second option, Adam_Pro.
  EXPECT_TRUE(run("choose Canvas/Console/Robot 1   # the pro model"));
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_TRUE(run("type Canvas/Console/IP 127.0.0.1"));
  EXPECT_EQ(input->text(), "127.0.0.1");
  EXPECT_EQ(ended, "127.0.0.1");
  EXPECT_TRUE(run("type Canvas/Console/IP \"two  words\""));
  EXPECT_EQ(ended, "two  words");
  EXPECT_TRUE(run("show Canvas/Console"));
  EXPECT_NE(out.str().find("Canvas/Console/Connect/Label text: 连接"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Canvas/Console/Robot dropdown: 1 Adam_Pro"), std::string::npos) << out.str();
}

TEST_F(OperatorConsoleTest, CallsParseArgumentsToTheOperationsParameters) {
  EXPECT_TRUE(run("call Sampler.SetMode Motion"));
  EXPECT_EQ(sampler->mode, Mode::Motion);
  // The part before the slash names the object to search; without it, as in the call above, the
  // component is found by its name alone.
  EXPECT_TRUE(run("call Tracking/Sampler.Configure 127.0.0.1 8888 0.5 True"));
  EXPECT_EQ(sampler->last, "127.0.0.1|8888|0.500000|T");
  EXPECT_TRUE(run("call Sampler.IsOn"));
  EXPECT_EQ(out.str(), "True\n");
}

TEST_F(OperatorConsoleTest, BadCommandsSayWhatIsWrongAndChangeNothing) {
  struct Row {
    const char* line;
    const char* error;
  };
  // Each row gives a fragment of the expected error. 99999999999 consists of digits but exceeds a
  // 32-bit int, index 5 is beyond the two options, and Canvas exists but the sample component sits
  // on Tracking.
  const Row rows[] = {
      {"jump", "unknown command 'jump'"},
      {"press Canvas/Nowhere", "no object at Canvas/Nowhere"},
      {"press Canvas/Console/Hand", "has no button"},
      {"set Canvas/Console/Hand maybe", "usage: set PATH on|off"},
      {"choose Canvas/Console/Robot 5", "has no option 5"},
      {"choose Canvas/Console/Robot x", "usage: choose PATH INDEX"},
      {"call Sampler.SetMode Flying", "'Flying' is none of None, Body, Motion"},
      {"call Sampler.Configure 127.0.0.1 99999999999 0.5 True", "not a whole number in range"},
      {"call Sampler.Configure 127.0.0.1 1 0.5 yes", "'yes' is not True or False"},
      {"call Sampler.Configure 127.0.0.1", "takes 4 argument(s), got 1"},
      {"call Sampler.Fly", "has no operation Fly"},
      {"call Nobody.Fly", "no component Nobody"},
      {"call Canvas/Sampler.SetMode Body", "Canvas has no component Sampler"},
      {"call SetMode", "call needs [OBJECT/]COMPONENT.OPERATION"},
      {"wait soon", "usage: wait SECONDS"},
      {"frames -1", "usage: frames N"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(run(row.line)) << row.line;
    EXPECT_NE(err.str().find(row.error), std::string::npos) << row.line << " -> " << err.str();
  }
  // The fields still hold their initial values, so a call with one bad argument among good ones
  // never reached the operation.
  EXPECT_EQ(sampler->mode, Mode::None);
  EXPECT_EQ(sampler->last, "");
  EXPECT_TRUE(run("   # only a comment"));
}

TEST_F(OperatorConsoleTest, AHugeWordInABadCommandIsQuotedByItsStartAndSize) {
  const std::string huge(10485760, 'x');
  const std::string shown = std::string(200, 'x') + "... (10485760 bytes)";
  struct Row {
    std::string line;
    std::string error;
  };
  // Here the whole error is compared, not a fragment, so an uncut echo of the word anywhere in the
  // message would fail.
  const Row rows[] = {
      {huge, "console: unknown command '" + shown + "' (try help)\n"},
      {"press " + huge, "console: no object at " + shown + "\n"},
      {"type " + huge + " text", "console: no object at " + shown + "\n"},
      {"call " + huge, "console: call needs [OBJECT/]COMPONENT.OPERATION, got " + shown + "\n"},
      {"call " + huge + ".Fly", "console: no component " + shown + " in the scene\n"},
      {"call Sampler." + huge, "console: Sampler has no operation " + shown + " (it has: Configure IsOn SetMode)\n"},
      {"call Sampler.SetMode " + huge, "console: '" + shown + "' is none of None, Body, Motion\n"},
      {"call Sampler.Configure a " + huge + " 0.5 True", "console: '" + shown + "' is not a whole number in range\n"},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(run(row.line)) << row.error;
    EXPECT_EQ(err.str(), row.error);
  }
}

TEST_F(OperatorConsoleTest, ControlsThatCannotBeOperatedRefuseAsTheyWouldForAUser) {
  button->setInteractable(false);
  EXPECT_FALSE(run("press Canvas/Console/Connect"));
  EXPECT_NE(err.str().find("is not interactable"), std::string::npos);
  // Each obstacle is removed before the next is set up, so that every refusal has a single cause.
  button->setInteractable(true);
  scene().find("Canvas/Console")->addComponent<CanvasGroup>().setInteractable(false);
  EXPECT_FALSE(run("press Canvas/Console/Connect"));
  EXPECT_NE(err.str().find("canvas group"), std::string::npos);
  scene().find("Canvas/Console")->getComponent<CanvasGroup>()->setInteractable(true);
  // The panel is switched off, not the button itself: an inactive parent is enough to refuse the
  // press.
  scene().find("Canvas/Console")->setActive(false);
  EXPECT_FALSE(run("press Canvas/Console/Connect"));
  EXPECT_NE(err.str().find("is not active"), std::string::npos);
  EXPECT_EQ(clicks, 0);
}

TEST_F(OperatorConsoleTest, WaitAndFramesHoldTheFollowingCommands) {
  console->enqueue("frames 3");
  console->enqueue("press Canvas/Console/Connect");
  console->enqueue("wait 0.5");
  console->enqueue("press Canvas/Console/Connect");
  console->enqueue("quit");
  frames(1);  // the console starts, reads "frames 3"
  EXPECT_EQ(clicks, 0);
  frames(3);
  EXPECT_EQ(clicks, 1);
  // At 60 frames a second, 29 frames are about 0.483 s, just short of the 0.5 s wait. The two
  // frames that follow bring it to about 0.517 s, and the press and quit behind it both run.
  frames(29);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(eng().quitRequested());
  frames(2);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(eng().quitRequested());
}

TEST_F(OperatorConsoleTest, FamiliesAddedByScenePartsRunListInHelpAndOfferShowTopics) {
  std::vector<std::string> seen;
  ConsoleCommands::add("probe", "probe WORD                       a test family", [&](const auto& words, std::ostream& sink, std::ostream&) {
    seen = words;
    sink << "probed\n";
    // The handler's result becomes the result of execute. The family's own name counts as a word,
    // so "probe one" is accepted with two and a bare "probe" is refused with one.
    return words.size() == 2;
  });
  ConsoleCommands::addShowTopic("probe", [](std::ostream& sink) { sink << "probe state\n"; });
  // Calls execute directly because the run helper would empty the output each time; the check
  // below needs the text of several commands in sequence.
  EXPECT_TRUE(console->execute("probe one", out, err));
  EXPECT_EQ(seen, (std::vector<std::string>{"probe", "one"}));
  EXPECT_FALSE(console->execute("probe", out, err));
  EXPECT_TRUE(console->execute("show probe", out, err));
  EXPECT_TRUE(console->execute("help", out, err));
  EXPECT_NE(out.str().find("probed\nprobed\nprobe state\n"), std::string::npos);
  EXPECT_NE(out.str().find("probe WORD                       a test family\n"), std::string::npos);
  // A path of another name still shows the panel.
  EXPECT_TRUE(console->execute("show Canvas/Console/Connect", out, err));
  EXPECT_NE(out.str().find("连接"), std::string::npos);
}

TEST(OperatorConsoleTokens, QuotesGroupAndCommentsEnd) {
  using V = std::vector<std::string>;
  EXPECT_EQ(OperatorConsole::tokenize("type A \"x y\" z # c"), (V{"type", "A", "x y", "z"}));
  // A backslash keeps a quote as part of the word, and a # inside quotes does not start a comment.
  EXPECT_EQ(OperatorConsole::tokenize("type A \"say \\\"hi\\\" # not a comment\""), (V{"type", "A", "say \"hi\" # not a comment"}));
  // Empty quotes still give a word, so an empty argument is not lost.
  EXPECT_EQ(OperatorConsole::tokenize("type A \"\""), (V{"type", "A", ""}));
  EXPECT_EQ(OperatorConsole::tokenize("\t \r"), V{});
}

}  // namespace
