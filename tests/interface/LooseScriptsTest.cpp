/*
 * Checks the board that carries pushed comments across a panel, its helper with sample lines, the
 * JSON wrapper for arrays and the min-max attribute. The board tests build a small scene with
 * makeBoard, push texts, run frames and compare the board's children with its counters. A comment
 * can enter only on a line, and the lines follow from the heights of board and template; without
 * lines it waits. The line table and the JSON and attribute tests need no scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/canvas/PanelRect.h"
#include "engine/panels/Text.h"
#include "interface/loose/BulletScreen.h"
#include "interface/loose/BulletScreenHelper.h"
#include "interface/loose/JsonRecordArrays.h"
#include "interface/loose/MinToMaxAttribute.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class LooseScriptsTest : public testing_support::EngineFixture {
 protected:
  // A board of the given height with a comment template of the given height.
  BulletScreen& makeBoard(float boardHeight, float templateHeight, Vector2 interval = {0, 2}) {
    auto& root = scene().create("Board");
    // Kept inactive until the template, the range and the interval are set, so the board starts
    // with all of them in place.
    root.setActive(false);
    auto& area = root.addComponent<PanelRect>();
    area.size = {800, boardHeight};
    auto& templ = scene().create("Comment", &root);
    templ.addComponent<PanelRect>().size = {100, templateHeight};
    templ.addComponent<Text>();
    // The template is switched off so that it is not shown or counted as a comment itself.
    templ.setActive(false);
    auto& board = root.addComponent<BulletScreen>();
    board.commentTemplate = &templ;
    board.m_BulletScreenRange = &area;
    // A fixed seed makes the board's random choices repeat from run to run.
    board.seed(7);
    board.m_V2BulletScreenCommentInterval = interval;
    root.addComponent<BulletScreenHelper>();
    root.setActive(true);
    frames(1);
    return board;
  }
  // The comments on the board now (the template aside).
  std::vector<std::string> onBoard() {
    std::vector<std::string> texts;
    // Only active children with a Text count. That leaves out the template, while a copy counts
    // whatever its name is.
    for (Transform* t : scene().find("Board")->transform().children())
      if (t->object().name() != "Comment" || t->object().activeSelf())
        if (auto* text = t->object().getComponent<Text>(); text && t->object().activeSelf()) texts.push_back(text->text());
    return texts;
  }
};

TEST(BulletScreenLines, LineTable) {
  struct Row {
    float board, templ;
    std::vector<int> expected;
  };
  std::vector<int> thirteen;
  // The first line sits at half the template height and the next ones a full height apart: 15, 45
  // and so on up to 15 + 12 * 30 = 375.
  for (int i = 0; i < 13; ++i) thirteen.push_back(15 + 30 * i);
  // In these rows n lines need n * height to be strictly less than the board. 60/30 gives one line
  // because 2 * 30 is not below 60, while 61 gives two. For 401/31, 12 * 31 = 372 fits and 403
  // does not; the start 15.5 is cut to 15.
  const std::vector<Row> rows = {
      {400, 30, thirteen},
      {400, 29.2f, BulletScreen::linesFor(400, 30)},  // the height is rounded up
      {60, 30, {15}},
      {61, 30, {15, 45}},
      {30, 30, {}},
      {20, 30, {}},  // taller than the board
      {400, 0, {}},  // no height: no lines, never a division by zero
      {400, -5, {}},
      {401, 31, {15, 46, 77, 108, 139, 170, 201, 232, 263, 294, 325, 356}},
  };
  for (const Row& r : rows) EXPECT_EQ(BulletScreen::linesFor(r.board, r.templ), r.expected) << r.board << "/" << r.templ;
}

TEST_F(LooseScriptsTest, EachPushedCommentCrossesOnceAndLeavesTheBoardAtTheEndOfItsTravel) {
  BulletScreen& board = makeBoard(400, 30);
  EXPECT_EQ(BulletScreen::Single(), &board);
  EXPECT_EQ(board.linePositions().size(), 13u);
  const std::vector<std::string> pushed = {"one", "two", "three", "four"};
  for (const auto& c : pushed) board.PushComments(c);
  std::vector<std::string> seen;
  std::size_t most = 0;
  // 4200 frames, enough for the four comments to enter and leave. The board is read in each one,
  // because a text is gone once its travel ends.
  for (int i = 0; i < 60 * 70; ++i) {
    frames(1);
    for (const auto& t : onBoard())
      if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
    most = std::max(most, board.comments().size());
  }
  std::sort(seen.begin(), seen.end());
  auto expected = pushed;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(board.waitingCount(), 0u);
  EXPECT_GE(most, 1u);
  // Nothing pushes any more: the board still empties itself.
  EXPECT_TRUE(board.comments().empty());
  EXPECT_TRUE(onBoard().empty());
  // Finished comments must be removed from the scene and not merely switched off.
  EXPECT_EQ(scene().find("Board")->transform().childCount(), 1);  // the template only
}

TEST_F(LooseScriptsTest, ACommentIsPlacedOnALineAtTheBoardsRightEdgeAndTravelsLeft) {
  BulletScreen& board = makeBoard(400, 30, {0, 0});
  board.PushComments("hello");
  frames(3);
  ASSERT_EQ(board.comments().size(), 1u);
  SceneObject* c = board.comments().front().get();
  auto* rect = c->getComponent<PanelRect>();
  EXPECT_EQ(rect->anchorMin, (Vector2{1, 0}));
  // The anchor is the board's right edge and the pivot the comment's own left edge, so it starts
  // just outside the board. The 0.5 centres it on its line.
  EXPECT_EQ(rect->pivot, (Vector2{0, 0.5f}));
  EXPECT_GT(rect->size.x, 0.0f);
  const float y = c->transform().localPosition().y;
  EXPECT_NE(std::find(board.linePositions().begin(), board.linePositions().end(), static_cast<int>(y)),
            board.linePositions().end());
  const float x0 = c->transform().localPosition().x;
  frames(60);
  EXPECT_LT(c->transform().localPosition().x, x0);
}

TEST_F(LooseScriptsTest, WithoutLinesEveryCommentWaitsAndEachFrameSaysSo) {
  BulletScreen& board = makeBoard(20, 30, {0, 0});
  board.PushComments("x");
  // Cleared after the set-up, so the count covers exactly the ten frames that follow.
  clearLog();
  frames(10);
  EXPECT_EQ(countLogged("Waiting for an empty line...", LogType::Info), 10);
  EXPECT_EQ(board.waitingCount(), 1u);

  BulletScreen& flat = makeBoard(400, 0);
  EXPECT_TRUE(flat.linePositions().empty());
}

TEST_F(LooseScriptsTest, TheHelperHoldsTheSampleLinesAndPushesNone) {
  BulletScreen& board = makeBoard(400, 30);
  auto* helper = board.object().getComponent<BulletScreenHelper>();
  // makeBoard sets no link, so the helper has found the board on its own object.
  EXPECT_EQ(helper->bulletScreen.get(), &board);
  EXPECT_EQ(helper->bulletScreenComments.size(), 19u);
  EXPECT_EQ(board.waitingCount(), 0u);
}

struct Sample {
  std::string name;
  int count = 0;
  bool operator==(const Sample&) const = default;
};
// Generates the JSON conversions as free functions. They must stand in the same namespace as
// Sample, or the library's lookup by argument type would not find them.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Sample, name, count)

TEST(JsonRecordArraysTest, ArraysRoundTripThroughTheItemsMember) {
  const std::vector<Sample> records = {{"a", 1}, {"b \"quoted\"", -2}};
  const std::string text = JsonRecordArrays::ToJson(records);
  // The library sorts object keys by name, so "count" comes before "name" although the struct
  // declares them the other way round.
  EXPECT_EQ(text, R"({"Items":[{"count":1,"name":"a"},{"count":-2,"name":"b \"quoted\""}]})");
  EXPECT_EQ(JsonRecordArrays::FromJson<Sample>(text), records);
  const std::string pretty = JsonRecordArrays::ToJson(records, true);
  EXPECT_NE(pretty.find("\n    \"Items\""), std::string::npos);
  EXPECT_EQ(JsonRecordArrays::FromJson<Sample>(pretty), records);
  EXPECT_TRUE(JsonRecordArrays::FromJson<Sample>(JsonRecordArrays::ToJson(std::vector<Sample>{})).empty());
  // A missing "Items" member is an error and is not read as an empty array.
  EXPECT_THROW(JsonRecordArrays::FromJson<Sample>(R"({"Other":[]})"), nlohmann::json::exception);
}

TEST(MinToMaxAttributeTest, Constructors) {
  EXPECT_EQ(MinToMaxAttribute().minName, "$Min");
  EXPECT_EQ(MinToMaxAttribute("Low").minName, "Low");
  // A single number is the upper end; the range then starts at 0.
  const MinToMaxAttribute upTo(10, "Pause");
  EXPECT_EQ(upTo.min, 0);
  EXPECT_EQ(upTo.max, 10);
  const MinToMaxAttribute both(2, 50, "Speed");
  EXPECT_EQ(both.min, 2);
  EXPECT_EQ(both.max, 50);
  EXPECT_FALSE(MinToMaxAttribute().max);
}

}  // namespace
