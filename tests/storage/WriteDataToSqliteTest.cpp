/*
 * Runs the app's own storage and upload scene parts on a test database, typing into the address
 * field and pressing Set as a user would. An accepted address goes at once into Server_IP, the FTP
 * root and the task list URL, but reaches Table_Config only through Set. Stored values are loaded
 * during the first frame after a build, so tests of the address run a frame before they look.
 * Further tests cover the UDP target, the rows of recordings, which are written on another thread
 * and need WaitForRecordRows before they are read, and the rows made up at start for interrupted
 * recordings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "storage/GetHTTPData.h"
#include "storage/SqliteException.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_Config.h"
#include "storage/Table_RecordData.h"
#include "storage/Table_UDPConfig.h"
#include "storage/UpLoadFiles.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using engine::LogType;
using ::testing::ElementsAre;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// The pointers below lead into the current scene and go stale at a restart, so restartApp fetches
// them again.
class WriteDataToSqliteTest : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    build();
  }

  // The parts of the app's scene the facade works with (storage, and the upload part with the task
  // list), built by the app's own assembly; built again after each restart.
  void build() {
    const AppOptions app;
    // The parts are looked up under Canvas afterwards, so this object is made first.
    scene().create("Canvas");
    SceneParts::buildStorage(scene(), app);
    SceneParts::buildUpload(scene(), app);
    taskList = scene().find("Canvas/Task")->getComponent<GetHTTPData>();
    facade = scene().find("Canvas/Settings")->getComponent<WriteDataToSqlite>();
    field = facade->ftpip.get();
    setButton = facade->setftpbtn.get();
  }
  void restartApp() {
    restart();
    build();
  }

  Sqlite_C& db() { return *Sqlite_C::Single; }
  std::string ftpRoot() { return UpLoad::UpLoadFiles::FTPCONSTR.get(); }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // line.
  void type(const std::string& text) { ASSERT_TRUE(field->userType(text)); }
  void pressSet() { ASSERT_TRUE(setButton->press()); }
  // Works on the same database file from outside the app and reports the exit code and the printed
  // output.
  OtherClientResult other(const std::string& sql) { return otherClient(databaseFile(), sql, temp_.path()); }

  GetHTTPData* taskList = nullptr;
  engine::InputField* field = nullptr;
  engine::Button* setButton = nullptr;
  WriteDataToSqlite* facade = nullptr;
};

constexpr const char* kTaskListTail = ":18888/api/upload-tasks?cur_page=1&page_size=20";

// The default address is used for all derived values but is not written: the table stays empty
// until Set is pressed.
TEST_F(WriteDataToSqliteTest, AFreshDatabaseShowsTheDefaultAndStoresNothingUntilSet) {
  EXPECT_EQ(WriteDataToSqlite::ins, facade);
  EXPECT_EQ(field->text(), "127.0.0.1");
  frames(1);
  EXPECT_EQ(facade->Server_IP, "127.0.0.1");
  EXPECT_EQ(ftpRoot(), "ftp://127.0.0.1/");
  EXPECT_EQ(taskList->url, std::string("http://127.0.0.1") + kTaskListTail);
  EXPECT_EQ(db().GetCount<Table_Config>("DataBase"), 0);
  EXPECT_EQ(countLogged("FTP Path：", LogType::Error), 0);  // loading is not an edit
}

// The row has the fixed id "0". The first Set inserts it, the next one finds it and updates the
// address in place, so the count stays 1.
TEST_F(WriteDataToSqliteTest, TheFirstSetInsertsAndLaterSetsUpdateTheAddressOnly) {
  frames(1);
  type("127.0.0.5");
  pressSet();
  EXPECT_THAT(db().TabToList<Table_Config>("DataBase", "0"), ElementsAre("0", "127.0.0.5", "0"));
  type("collect-server.lan");
  pressSet();
  EXPECT_EQ(db().GetCount<Table_Config>("DataBase"), 1);
  EXPECT_THAT(db().TabToList<Table_Config>("DataBase", "0"), ElementsAre("0", "collect-server.lan", "0"));
}

TEST_F(WriteDataToSqliteTest, EditingChangesTheDerivedAddressesAtOnceAndARestartBringsTheStoredOneBack) {
  frames(1);
  type("127.0.0.7");
  pressSet();
  clearLog();
  // The literals are copied into strings so that they can be joined with + below.
  for (const std::string address : {"127.0.0.8", "localhost"}) {
    type(address);
    EXPECT_EQ(facade->Server_IP, address);
    EXPECT_EQ(ftpRoot(), "ftp://" + address + "/");
    EXPECT_EQ(taskList->url, "http://" + address + kTaskListTail);
    EXPECT_TRUE(loggedContains("FTP Path：ftp://" + address + "/", LogType::Error));
  }
  EXPECT_EQ(countLogged("FTP Path：", LogType::Error), 2);
  restartApp();  // without pressing Set again
  // Before the first frame the field still shows its default; the frame replaces it with the
  // stored address.
  EXPECT_EQ(field->text(), "127.0.0.1");
  frames(1);
  EXPECT_EQ(field->text(), "127.0.0.7");
  EXPECT_EQ(facade->Server_IP, "127.0.0.7");
  EXPECT_EQ(ftpRoot(), "ftp://127.0.0.7/");
  EXPECT_EQ(taskList->url, std::string("http://127.0.0.7") + kTaskListTail);
}

// An address is taken as a whole or not at all: nothing is trimmed or cut down to its valid part.
// A refused text logs a warning and leaves Server_IP, the FTP root and the URL at the last
// accepted address.
TEST_F(WriteDataToSqliteTest, OnlyABareHostIsTakenIntoTheUrls) {
  frames(1);
  type("127.0.0.5");
  pressSet();
  // Besides characters that would start a port, path, query, fragment or user part of a URL, this
  // holds numeric forms that are not four plain decimal numbers: 127.1 is too short, 256 is out of
  // range, and the leading zero of 010 can be read as octal.
  const Strings refused = {"127.0.0.1/evil", "user@127.0.0.1", "127.0.0.1:2121", "a b", "127.0.0.1?x=1", "host#frag",
                           "", " 127.0.0.1", "127.0.0.1\n", "127.1", "1.2.3.4.5", "256.0.0.1", "010.0.0.1", "-bad.lan",
                           "bad-.lan", "a..b", ".lan", "lan.", "服务器.lan", "ftp://127.0.0.1", "host\\share", "%31",
                           // Forms the resolver reads as 127.0.0.1 (hexadecimal, octal, one number).
                           "0x7f.0.0.1", "0x7f000001", "0X7F.1", "017700000001", "0x7f.0x0.0x0.0x1"};
  for (const auto& address : refused) {
    SCOPED_TRACE(address);
    clearLog();
    type(address);
    EXPECT_TRUE(loggedContains("refused", LogType::Warning));
    EXPECT_EQ(countLogged("FTP Path：", LogType::Error), 0);
    EXPECT_EQ(facade->Server_IP, "127.0.0.5");
    EXPECT_EQ(ftpRoot(), "ftp://127.0.0.5/");
    EXPECT_EQ(taskList->url, std::string("http://127.0.0.5") + kTaskListTail);
    // Set stores the last accepted address, not the text in the field, so the row still holds
    // 127.0.0.5.
    pressSet();
    EXPECT_THAT(db().TabToList<Table_Config>("DataBase", "0"), ElementsAre("0", "127.0.0.5", "0"));
  }
  // Letters in a label are no reason to refuse, even if it looks hexadecimal: 0x7f.lan is a name,
  // unlike 0x7f.1. Capitals are kept as typed.
  for (const std::string address :
       {"127.0.0.9", "0.0.0.0", "localhost", "collect-server", "a1.b-2.lan", "X.Example.LAN", "0x7f.lan", "x0"}) {
    SCOPED_TRACE(address);
    type(address);
    EXPECT_EQ(ftpRoot(), "ftp://" + address + "/") << address;
  }
}

TEST_F(WriteDataToSqliteTest, AnAddressAnotherClientStoredIsCheckedToo) {
  // The row is put in while the app is stopped, and the table is there because SetUp has already
  // built the app once.
  stop();
  ASSERT_EQ(otherClient(databaseFile(), "INSERT INTO Table_Config VALUES ('0', '127.0.0.1/../x@evil', '0');\n", temp_.path())
                .exitCode,
            0);
  restartApp();
  frames(1);
  EXPECT_TRUE(loggedContains("refused", LogType::Warning));
  // The refused value falls back to the default, as if nothing were stored; the part before the
  // slash is not salvaged from it.
  EXPECT_EQ(facade->Server_IP, "127.0.0.1");
  EXPECT_EQ(ftpRoot(), "ftp://127.0.0.1/");
}

TEST_F(WriteDataToSqliteTest, RowsWithoutIdZeroMeanNothingStoredAndSetAddsRowZero) {
  // Inserted before the first frame, so the row is there when the stored address is loaded.
  db().InsertValues<Table_Config>("DataBase", {"7", "127.0.0.3", "0"});
  frames(1);
  EXPECT_EQ(facade->Server_IP, "127.0.0.1");
  type("127.0.0.4");
  pressSet();
  // Set looks for id "0" only, so it adds a second row and leaves row 7 alone.
  EXPECT_EQ(db().GetCount<Table_Config>("DataBase"), 2);
  EXPECT_THAT(db().TabToList<Table_Config>("DataBase", "0"), ElementsAre("0", "127.0.0.4", "0"));
  EXPECT_THAT(db().TabToList<Table_Config>("DataBase", "7"), ElementsAre("7", "127.0.0.3", "0"));
}

// A lookup without a result returns false and also empties the caller's list, so no stale target
// can be used by mistake. The id is the last argument of SetUDPConfig but the first element of the
// row. A second call with the same id updates the row, so the count stays 1.
TEST_F(WriteDataToSqliteTest, TheUdpTargetIsStoredInPlaceAndRestoredAfterARestart) {
  frames(1);
  Strings target = {"stale"};
  EXPECT_FALSE(facade->GetUDPConfig(target));
  EXPECT_TRUE(target.empty());
  facade->SetUDPConfig("127.0.0.1", "8888", "", "0");
  ASSERT_TRUE(facade->GetUDPConfig(target));
  EXPECT_THAT(target, ElementsAre("0", "127.0.0.1", "8888", ""));
  facade->SetUDPConfig("127.0.0.2", "9999", "", "0");
  EXPECT_EQ(db().GetCount<Table_UDPConfig>("DataBase"), 1);
  restartApp();
  frames(1);
  ASSERT_TRUE(facade->GetUDPConfig(target));
  EXPECT_THAT(target, ElementsAre("0", "127.0.0.2", "9999", ""));
}

// A row with another id is not taken as a substitute, and it remains when row "0" is added, which
// makes two.
TEST_F(WriteDataToSqliteTest, AUdpTableWithoutRowZeroGivesNoTargetAndSetAddsIt) {
  db().InsertValues<Table_UDPConfig>("DataBase", {"5", "127.0.0.5", "5555", ""});
  Strings target;
  EXPECT_FALSE(facade->GetUDPConfig(target));
  EXPECT_TRUE(target.empty());
  facade->SetUDPConfig("127.0.0.1", "8888", "", "0");
  ASSERT_TRUE(facade->GetUDPConfig(target));
  EXPECT_THAT(target, ElementsAre("0", "127.0.0.1", "8888", ""));
  EXPECT_EQ(db().GetCount<Table_UDPConfig>("DataBase"), 2);
}

// SQL NULL and an empty text cannot be told apart after reading; the list still has all four
// elements.
TEST_F(WriteDataToSqliteTest, NullFromAnotherClientReadsBackAsEmptyText) {
  ASSERT_EQ(other("INSERT INTO Table_UDPConfig VALUES ('0', '127.0.0.1', NULL, NULL);\n").exitCode, 0);
  Strings target;
  ASSERT_TRUE(facade->GetUDPConfig(target));
  EXPECT_THAT(target, ElementsAre("0", "127.0.0.1", "", ""));
}

TEST_F(WriteDataToSqliteTest, HostileTextsAreStoredExactlyAndTheTablesStay) {
  const Strings texts = {"'; DROP TABLE Table_Config; --", "\"quoted\"", "a;b", "", "中文 192.168.1.1 端口"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The same text goes into every column but the id, so each value is checked for being passed
    // as data and not as part of the statement.
    facade->SetUDPConfig(texts[i], texts[i], texts[i], "0");
    Strings target;
    ASSERT_TRUE(facade->GetUDPConfig(target));
    EXPECT_THAT(target, ElementsAre("0", texts[i], texts[i], texts[i]));
    // The index makes each key unique, even for the empty text, whose key is "#3".
    facade->RecordData(texts[i] + "#" + std::to_string(i), texts[i], std::to_string(i));
  }
  // Recording rows are written on another thread; without this wait some could still be missing
  // from the count.
  facade->WaitForRecordRows();
  const SqlRowMap rows = db().TabToDicAll<Table_RecordData>("DataBase");
  ASSERT_EQ(rows.size(), texts.size());
  std::size_t i = 0;
  // The rows must come in the order they were inserted, not sorted by key: the first text starts
  // with ' and the second with ", which would sort before it.
  for (const auto& [key, row] : rows) {
    EXPECT_EQ(key, texts[i] + "#" + std::to_string(i));
    EXPECT_EQ(row.at("DateTime"), texts[i]);
    ++i;
  }
  // Asked through the other client, so the answer comes from the database file. Had the DROP TABLE
  // text been run as a statement, Table_Config would be missing here.
  const auto r = other("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;\n");
  EXPECT_EQ(r.out, "Table_Config\nTable_RecordData\nTable_UDPConfig\n");
}

TEST_F(WriteDataToSqliteTest, ARecordingIdStoredTwiceFailsAndKeepsTheFirstRow) {
  facade->RecordData("HXRSIM0000001-2024-05-01-10-00-00", "20240501", "12");
  // The row is written off the caller's thread: the failure is logged there, and the rows after it
  // are still written.
  facade->RecordData("HXRSIM0000001-2024-05-01-10-00-00", "20240502", "99");
  facade->RecordData("HXRSIM0000001-2024-05-01-10-00-20", "20240501", "13");
  facade->WaitForRecordRows();
  EXPECT_FALSE(facade->RecordRowsPending());
  EXPECT_TRUE(loggedContains("UNIQUE constraint failed: Table_RecordData.UniqueID", LogType::Error));
  // Three calls but two rows: the repeated id is rejected by the unique column, and the first row
  // keeps its date and its length of 12.
  EXPECT_EQ(db().GetCount<Table_RecordData>("DataBase"), 2);
  EXPECT_THAT(db().TabToList<Table_RecordData>("DataBase", "HXRSIM0000001-2024-05-01-10-00-00"),
              ElementsAre("HXRSIM0000001-2024-05-01-10-00-00", "20240501", "12"));
}

TEST_F(WriteDataToSqliteTest, ADatabaseErrorAtStartLeavesTheHandlersUnbound) {
  // The connection is closed after the build but before the first frame, so loading the stored
  // address is the first step to fail. The listeners are attached only after loading succeeds,
  // which is why both counts are 0.
  db().CloseAllSqlite();
  frames(1);  // GetIPData fails; the engine logs the exception
  EXPECT_TRUE(loggedContains("the database connection is not open", LogType::Error));
  EXPECT_EQ(field->onValueChanged().listenerCount(), 0u);
  EXPECT_EQ(setButton->onClick().listenerCount(), 0u);
}

// A recording ended by a kill keeps its tracking file but gets no row; the next start makes it.
TEST_F(WriteDataToSqliteTest, AtStartARecordingFolderWithoutARowGetsOneFromItsTrackingFile) {
  const std::string serial = "HXRSIM0000001";
  const fs::path download = temp_.path() / "sdcard" / "Download";
  // The records' shape: the stamp is a member near the end, not the first.
  const auto recordLine = [](std::int64_t stampNs) {
    return "{\"frameSeq\":7,\"predictTime\":8123016000.0,\"TrackerState\":\"accurate\",\"Head\":{\"pos\":\"0,1.6,0\","
           "\"rot\":\"0,0,0,1\"},\"timeStampNs\":" +
           std::to_string(stampNs) + ",\"Input\":0}\n";
  };
  const std::string header = "{\"timeStampNs\":1,\"SN\":\"" + serial + "\",\"Version\":\"1.0\"}\n";
  // One recording folder and the row it should lead to; the row lists the id, the date and the
  // length in seconds.
  struct Folder {
    std::string task, time;
    std::string tracking;  // empty: no tracking file
    std::vector<std::string> row;  // the row expected after the start; empty: none
  };
  // Long enough for the file's end to be read in pieces; ends in a line torn by the kill.
  std::string killed = header;
  // The stamps run from 1.0 s in steps of 1.2 ms, so the last whole record is at 1.0 + 2999 ×
  // 0.0012 = 4.5988 s. The length is 3.5988 s, stored as "4".
  for (int i = 0; i < 3000; ++i) killed += recordLine(1'000'000'000 + std::int64_t{i} * 1'200'000);
  // This line has a complete stamp but no end. If it were counted, the length would be about 9 s
  // instead of 4.
  killed += "{\"frameSeq\":3001,\"predictTime\":8123016000.0,\"timeStampNs\":9999999999,\"Head\":{\"pos";
  // The length is taken between the first and last record, rounded to whole seconds; the header's
  // stamp of 1 is not used. In the second folder 7.5 - 5.0 = 2.5 gives "2", so a half goes to the
  // even number. The row's id is serial and time, the reverse of the folder name's order. Without
  // a tracking file no row is made.
  const Folder folders[] = {
      {"Other", "2026-01-02-03-04-05", killed, {serial + "-2026-01-02-03-04-05", "20260102", "4"}},
      {"7", "2026-01-03-00-00-00", header + recordLine(5'000'000'000) + recordLine(7'500'000'000),
       {serial + "-2026-01-03-00-00-00", "20260103", "2"}},
      // Killed before its first tick: a recording of no length.
      {"7", "2026-01-04-00-00-00", header, {serial + "-2026-01-04-00-00-00", "20260104", "0"}},
      // Closed normally: its row stays as the recorder stored it.
      {"7", "2026-01-05-00-00-00", header + recordLine(1) + recordLine(90'000'000'000),
       {serial + "-2026-01-05-00-00-00", "20260105", "12"}},
      {"Other", "2026-01-06-00-00-00", "", {}},
  };
  // The tracking file would give 90 seconds; the stored 12 must stay, which shows that existing
  // rows are not recalculated.
  db().InsertValues<Table_RecordData>("DataBase", {serial + "-2026-01-05-00-00-00", "20260105", "12"});
  for (const Folder& f : folders) {
    const fs::path folder = download / f.task / (f.time + "-" + serial);
    fs::create_directories(folder);
    testing_support::writeFile(folder / "camera_params.json", "{}");
    if (!f.tracking.empty()) testing_support::writeFile(folder / ("trackingData_" + f.time + ".txt"), f.tracking);
  }
  // Not recording folders.
  fs::create_directories(download / "Other" / "notes");
  testing_support::writeFile(download / "Other" / "2026-01-07-00-00-00.txt", "x");
  // Lists each path with its size, folders as 0. Sorting is needed because the directory order is
  // unspecified and two listings are compared.
  const auto before = [&] {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(download))
      files.emplace_back(entry.path().string(), entry.is_regular_file() ? entry.file_size() : 0);
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto filesAtStart = before();

  clearLog();
  frames(1);
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.time);
    // For the folder without a tracking file this is an empty list, equal to the empty row
    // expected.
    const auto row = db().TabToList<Table_RecordData>("DataBase", serial + "-" + f.time);
    EXPECT_EQ(row, f.row);
  }
  // Three rows made at this start and the one inserted above.
  EXPECT_EQ(db().GetCount<Table_RecordData>("DataBase"), 4);
  EXPECT_EQ(countLogged("had no database row", LogType::Info), 3);
  EXPECT_TRUE(loggedContains("trackingData_2026-01-02-03-04-05.txt had no database row", LogType::Info));
  EXPECT_EQ(before(), filesAtStart) << "nothing is deleted or changed";

  // The next start finds every row there.
  clearLog();
  // The log was cleared just before, so the count of 0 below covers only the second start.
  restartApp();
  frames(1);
  EXPECT_EQ(db().GetCount<Table_RecordData>("DataBase"), 4);
  EXPECT_EQ(countLogged("had no database row", LogType::Info), 0);
}

}  // namespace
