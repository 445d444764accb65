/*
 * Stores recordings in the database, presses the statistics panel's search button and compares the
 * rows it builds with expected text. The fixture assembles the storage scene anew for each test,
 * so presses within one test share a table and a list, and the tests rely on that to check what a
 * rebuild leaves behind. Rounding is also checked alone, without a scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"
#include "engine/HalfEvenRounding.h"
#include "storage/Sqlite_C.h"
#include "storage/StatNumber.h"
#include "storage/StatisticsNumber.h"
#include "storage/Table_RecordData.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using engine::LogType;
using Strings = std::vector<std::string>;

namespace {

// Both values are text, so a test can store durations such as " 1 " or "abc" as they are.
struct Recording {
  std::string day;
  std::string seconds;
};

class StatNumberTest : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    // The statistics panel and the database from the app's own storage assembly.
    scene().create("Canvas");
    SceneParts::buildStorage(scene(), AppOptions{});
    db = scene().find("Canvas/Storage")->getComponent<Sqlite_C>();
    stat = scene().find("Canvas/Statistics")->getComponent<StatNumber>();
    search = stat->SearchBtn.get();
    content = stat->StatParent.get();
    rowTemplate = stat->statisticsRowTemplate.get();
    frames(1);
  }

  void store(const std::vector<Recording>& recordings) {
    for (const auto& r : recordings)
      db->InsertValues<Table_RecordData>("DataBase", {"SN-" + std::to_string(next++), r.day, r.seconds});
  }

  // Presses search, lets the frame end, and reads the rows' own labels as "day count total average".
  Strings pressAndRead() {
    EXPECT_TRUE(search->press());
    // Old rows leave at the end of a frame; read earlier, a second press would still show them
    // beside the new ones.
    frames(1);
    Strings rows;
    for (const engine::Transform* child : content->transform().children()) {
      const engine::SceneObject& row = child->object();
      // The template is inactive, so each copy has to be switched on to be seen.
      EXPECT_TRUE(row.activeInHierarchy());
      std::string text;
      for (const engine::Transform* label : row.transform().children())
        text += (text.empty() ? "" : " ") + label->object().getComponent<engine::Text>()->text();
      rows.push_back(text);
    }
    return rows;
  }

  // These pointers own nothing: they point into the scene and are set in SetUp.
  Sqlite_C* db = nullptr;
  engine::Button* search = nullptr;
  engine::SceneObject* content = nullptr;
  StatisticsNumber* rowTemplate = nullptr;
  StatNumber* stat = nullptr;
  // Not reset when the table is cleared, so names stay unique within a test: SN-0, SN-1 and so on.
  int next = 0;
};

TEST_F(StatNumberTest, RowsPerDayForFixturesOfRecordings) {
  struct Case {
    const char* name;
    std::vector<Recording> recordings;
    Strings rows;
  };
  // Ties go to the even neighbour: 5 / 2 = 2.5 shows 2, 7 / 2 = 3.5 shows 4, and 11 / 2 = 5.5
  // shows 6.
  const std::vector<Case> cases = {
      {"no recordings", {}, {}},
      {"three of one day", {{"20240501", "10"}, {"20240501", "11"}, {"20240501", "12"}}, {"20240501 3 33 11"}},
      {"average 2.5 goes to 2", {{"20240501", "2"}, {"20240501", "3"}}, {"20240501 2 5 2"}},
      {"average 3.5 goes to 4", {{"20240501", "3"}, {"20240501", "4"}}, {"20240501 2 7 4"}},
      {"days keep the order of their first row",
       {{"20240502", "5"}, {"20240430", "7"}, {"20240502", "6"}},
       {"20240502 2 11 6", "20240430 1 7 7"}},
      {"fractions and halves of the total", {{"20240501", "12.5"}}, {"20240501 1 12 12"}},
      {"13.5 goes to 14", {{"20240501", "13.5"}}, {"20240501 1 14 14"}},
      {"1.5 and 1: total 2.5, average 1.25", {{"20240501", "1.5"}, {"20240501", " 1 "}}, {"20240501 2 2 1"}},
      {"days are matched as text", {{"'; DROP TABLE x; --", "4"}, {"二〇二四", "8"}}, {"'; DROP TABLE x; -- 1 4 4", "二〇二四 1 8 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, recordings of 20240501 from earlier cases would be added to the current case's
    // count and total.
    db->Helper("DataBase").ClearTable("Table_RecordData");
    store(c.recordings);
    EXPECT_EQ(pressAndRead(), c.rows);
  }
}

TEST_F(StatNumberTest, PressingSearchTwiceShowsTheListOnce) {
  store({{"20240501", "10"}, {"20240502", "20"}});
  const Strings first = pressAndRead();
  EXPECT_EQ(first, (Strings{"20240501 1 10 10", "20240502 1 20 20"}));
  // Rows kept from the first press would make four entries here instead of two.
  EXPECT_EQ(pressAndRead(), first);
  // The template's own labels were never written.
  EXPECT_EQ(rowTemplate->TheData->text(), "");
  EXPECT_FALSE(rowTemplate->object().activeSelf());
}

TEST_F(StatNumberTest, AnEmptyTableRemovesTheOldRows) {
  store({{"20240501", "10"}});
  EXPECT_EQ(pressAndRead().size(), 1u);
  db->Helper("DataBase").ClearTable("Table_RecordData");
  EXPECT_TRUE(pressAndRead().empty());
}

// Days ahead of the bad one keep their rows; 20240503 gets none although its own duration is
// valid.
TEST_F(StatNumberTest, ADurationThatIsNotANumberStopsTheRebuildAtItsDay) {
  store({{"20240501", "10"}, {"20240502", "abc"}, {"20240503", "30"}});
  clearLog();
  EXPECT_EQ(pressAndRead(), (Strings{"20240501 1 10 10"}));
  EXPECT_TRUE(loggedContains("DurationTime \"abc\" of day 20240502 is not a number", LogType::Exception));
}

TEST_F(StatNumberTest, ADayStoredAsNullByAnotherClientIsLeftOut) {
  store({{"20240501", "10"}});
  // A std::string cannot carry NULL, so store() cannot write this row. The exit code is asserted
  // because a failed insert would let the test pass without a NULL day.
  ASSERT_EQ(otherClient(databaseFile(), "INSERT INTO Table_RecordData VALUES ('SN-x', NULL, '5');\n", temp_.path()).exitCode, 0);
  EXPECT_EQ(pressAndRead(), (Strings{"20240501 1 10 10"}));
}

// Only exact halves are ties: 2.4999 gives 2 and 2.5001 gives 3. The text has no minus sign for
// -0.4 and no exponent for 16777216.
TEST(HalfEvenRoundingTest, HalvesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.5, "0"},  {1.5, "2"},  {2.5, "2"},   {3.5, "4"},   {12.5, "12"},  {13.5, "14"},         {2.4999, "2"},
      {2.5001, "3"}, {-0.4, "0"}, {-2.5, "-2"}, {-3.5, "-4"}, {100, "100"}, {16777216.0, "16777216"}, {0, "0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(HalfEvenRounding::Text(value), text) << value;
}

}  // namespace
