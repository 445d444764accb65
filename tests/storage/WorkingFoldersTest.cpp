/*
 * Checks two components at their start and in use: Sqlite_S, which creates the working folders
 * below the data folder, and sqliteTest, which runs sample statements on a table. The folder tests
 * read the "Folder created" messages, so they see both which folders were made and in what order.
 * The table tests keep their own helper on the database file, and look at the rows through it
 * independently of the component.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/SqliteHelper.h"
#include "storage/Sqlite_S.h"
#include "storage/sqliteTest.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using engine::LogType;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class WorkingFoldersTest : public StorageFixture {
 protected:
  Strings created() {
    Strings out;
    // Other Info messages are skipped, while the order of the matching ones is kept.
    for (const auto& text : loggedTexts(LogType::Info))
      if (text.rfind("Folder created: ", 0) == 0) out.push_back(text);
    return out;
  }
  std::string line(const std::string& folder) { return "Folder created: " + (dataFolder() / folder).string(); }
};

// The restart keeps the data folder, so the second component finds all ten folders and logs none,
// but still takes over the singleton pointer.
TEST_F(WorkingFoldersTest, AFreshInstallationCreatesTheTenFoldersInOrderAndASecondStartNone) {
  scene().create("Storage").addComponent<Sqlite_S>();
  EXPECT_EQ(created(), (Strings{line("MapEdit"), line("MapEdit_DownLoad"), line("MapEdit_Temp"), line("GameEdit"),
                                line("GameEdit_DownLoad"), line("GameEdit_Temp"), line("Texture"), line("Assetbundle"),
                                line("Assetbundle/Material"), line("Assetbundle/Model")}));
  for (std::string_view folder : Sqlite_S::kFolders) EXPECT_TRUE(fs::is_directory(dataFolder() / folder)) << folder;
  restart();
  clearLog();
  auto& again = scene().create("Storage").addComponent<Sqlite_S>();
  EXPECT_EQ(Sqlite_S::Ins, &again);
  EXPECT_TRUE(created().empty());
}

// The names without a slash are made beforehand, eight of the ten, which leaves the two below
// Assetbundle.
TEST_F(WorkingFoldersTest, OnlyTheMissingSubfoldersAreCreated) {
  for (std::string_view folder : Sqlite_S::kFolders)
    if (folder.find('/') == std::string_view::npos) fs::create_directories(dataFolder() / folder);
  scene().create("Storage").addComponent<Sqlite_S>();
  EXPECT_EQ(created(), (Strings{line("Assetbundle/Material"), line("Assetbundle/Model")}));
}

// Texture is seventh in the order, so six folders are created before the file in its place raises
// the exception. The steps after it are not run, hence no Assetbundle.
TEST_F(WorkingFoldersTest, AFolderThatCannotBeMadeStopsTheStep) {
  testing_support::writeFile(dataFolder() / "Texture", "a file where a folder belongs");
  scene().create("Storage").addComponent<Sqlite_S>();
  EXPECT_EQ(created().size(), 6u);
  EXPECT_TRUE(loggedContains("Texture", LogType::Exception));
  EXPECT_FALSE(fs::exists(dataFolder() / "Assetbundle"));
}

class SelfTestComponentTest : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    helper = std::make_shared<SqliteHelper>("Data Source = " + (temp_.path() / "selftest.db").string());
    // The table exists before the component does, but the component's sql stays unset until a test
    // assigns it.
    helper->Create_Table("table1", {"id", "name", "age", "email"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT", "TEXT"});
    self = &scene().create("SelfTest").addComponent<sqliteTest>();
  }
  Strings rows() {
    Strings out;
    auto cursor = helper->ReadTheFullTable("table1");
    while (cursor->Read())
      out.push_back(cursor->GetString("id") + " " + cursor->GetString("name") + " " + cursor->GetString("age"));
    return out;
  }
  std::shared_ptr<SqliteHelper> helper;
  sqliteTest* self = nullptr;
};

// With sql unset each step returns without touching the table or logging an error; disabling the
// component still logs its closing message.
TEST_F(SelfTestComponentTest, WithoutADatabaseEveryStepDoesNothing) {
  self->Method();
  self->mm();
  self->InsertT();
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(loggedTexts(LogType::Error).empty());
  clearLog();
  self->setEnabled(false);
  EXPECT_TRUE(loggedContains("关闭数据库！", LogType::Info));
}

TEST_F(SelfTestComponentTest, TheStepsRunTheirStatementsOnTheSampleTable) {
  // Component and test now share one helper, so the rows read below are those the steps wrote.
  self->sql = helper;
  self->Method();
  EXPECT_EQ(rows(), (Strings{"1 王五 22", "2 李四 24", "3 赵六 25", "5 赵六 27"}));
  clearLog();
  self->mm();
  const Strings infos = loggedTexts(LogType::Info);
  EXPECT_EQ(std::count(infos.begin(), infos.end(), "王五"), 1);
  EXPECT_EQ(std::count(infos.begin(), infos.end(), "执行了----5"), 1);
  EXPECT_EQ(std::count(infos.begin(), infos.end(), "1*-*-*-*-*-*-*-*-*-*-*-"), 1);
  // The map is keyed by id and holds the whole row, id included, in column order.
  EXPECT_EQ(self->dic.size(), 4u);
  EXPECT_EQ(self->dic.at("5"), (Strings{"5", "赵六", "27", "zhaoliu@example.com"}));
  self->InsertT();
  EXPECT_TRUE(loggedContains("删除了", LogType::Info));
  EXPECT_TRUE(loggedContains("queryString:DELETE FROM table1", LogType::Info));
  // InsertT logs a DELETE for the whole table, yet ends with the same four rows as before.
  EXPECT_EQ(rows(), (Strings{"1 王五 22", "2 李四 24", "3 赵六 25", "5 赵六 27"}));
}

}  // namespace
