/*
 * Drives the SQLite layer on a real database file, through the component Sqlite_C and the
 * SqliteHelper it hands out, and checks returned rows, exact error texts, log entries and what a
 * second client finds in the file. SetUp adds the component, and the tests rely on the file and
 * its three tables being there as soon as that call returns. Tests about a file with other
 * contents stop the application, rebuild the file, restart it and add the component again. The
 * migration tests at the end reuse the same fixture and compare a table's contents before and
 * after a schema change that succeeds or fails halfway.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/ISqliteBase.h"
#include "engine/PrintableText.h"
#include "storage/SqlNames.h"
#include "storage/SqliteException.h"
#include "storage/SqliteHelper.h"
#include "storage/SqliteLogic.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_Config.h"
#include "storage/Table_RecordData.h"
#include "storage/Table_UDPConfig.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using engine::LogType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

namespace {

// A table class whose schema differs from what an older build stored.
class Table_Legacy : public ISqliteBase {
 public:
  // The tests also spell this name as literal text when they build the old table, so both must
  // change together.
  static constexpr std::string_view kTableName = "Table_Legacy";
  void Init(const std::string& name) override {
    Name = name;
    Key = "ID";
    // Paired by position with FieldType, so both lists need the same length. The old tables built
    // below mostly hold ID, IP and Old: against this list ID and IP are shared, Port is new and
    // Old disappears.
    Fields = {"ID", "IP", "Port"};
    FieldType = {"TEXT PRIMARY KEY", "TEXT", "TEXT"};
  }
};

class SqliteLayerTest : public StorageFixture {
 protected:
  void SetUp() override {
    // The base comes first, since scene() and the data folder belong to it.
    StorageFixture::SetUp();
    db = &scene().create("Storage").addComponent<Sqlite_C>();
  }

  // Looked up anew on each call, so it follows db after a restart. It throws std::out_of_range
  // once the name has been removed by CloseSqlite.
  SqliteHelper& helper() { return db->Helper(Sqlite_C::kDataBase); }
  // Runs on a connection of its own, so it sees only what has been committed to the file, not what
  // the component's connection may still hold in an open transaction.
  OtherClientResult other(const std::string& sql) { return otherClient(databaseFile(), sql, temp_.path()); }

  // Expects `action` to raise a SqliteException with exactly `message`, logged at error level.
  template <class F>
  void expectFailure(F action, const std::string& message) {
    // Several calls in a row expect the same text, for example eight for each refused name.
    // Without clearing, the log entry of an earlier call would satisfy the check for a later one
    // that logged nothing.
    clearLog();
    try {
      action();
      // This failure is not fatal, so the log is still checked. An exception of another type is
      // not caught here and fails the test through the framework, which is why the
      // std::out_of_range cases use EXPECT_THROW instead.
      ADD_FAILURE() << "no exception; expected: " << message;
    } catch (const SqliteException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_TRUE(loggedContains(message, LogType::Error)) << message;
  }

  // Not owned by the fixture. It has to be assigned again after restart(), because the new scene
  // gets a new component.
  Sqlite_C* db = nullptr;
};

// Counts this process's open descriptors on one file by resolving the links in /proc/self/fd, so
// it works on Linux only. Journal files have other names and are not counted.
int openDescriptorsOn(const std::filesystem::path& file) {
  int count = 0;
  // The links hold resolved absolute paths, so the file's path must be resolved too before the two
  // can match. The weak form also accepts a file that does not exist.
  const auto target = std::filesystem::weakly_canonical(file);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code, an entry that cannot be resolved is skipped; the throwing form would end
    // the count.
    std::error_code ec;
    const auto link = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && link == target) ++count;
  }
  return count;
}

TEST_F(SqliteLayerTest, StartUpCreatesTheDatabaseFileWithTheThreeEmptyTables) {
  ASSERT_TRUE(std::filesystem::is_regular_file(databaseFile()));
  // A count of 0 also proves that the table exists, because SQLite raises an error when asked to
  // count a missing one.
  EXPECT_EQ(db->GetCount<Table_Config>("DataBase"), 0);
  EXPECT_EQ(db->GetCount<Table_RecordData>("DataBase"), 0);
  EXPECT_EQ(db->GetCount<Table_UDPConfig>("DataBase"), 0);
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});
  EXPECT_EQ(db->GetCount<Table_Config>("DataBase"), 1);
}

TEST_F(SqliteLayerTest, AnotherClientReadsTheStoredCreateTextsExactly) {
  // Checks the text alone, without a database. The two blanks before the closing bracket belong to
  // it and turn up again in the stored schema below.
  EXPECT_EQ(SqliteHelper::CreateTableText("Table_Config", {"ID", "FTP", "Other"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"}),
            "CREATE TABLE if not exists Table_Config( ID TEXT PRIMARY KEY, FTP TEXT, Other TEXT  ) ");
  stop();  // the file as the application leaves it
  // Python's own sqlite3 module serves as the reader, so the result does not depend on the layer
  // under test. Ordering by rowid lists the tables as they were created, and JSON makes every
  // blank and quote of the stored text visible.
  const std::string script =
      "import json, sqlite3, sys\n"
      "c = sqlite3.connect(sys.argv[1])\n"
      "print(json.dumps(c.execute(\"SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY rowid\").fetchall()))\n";
  testing_support::writeFile(temp_.path() / "read.py", script);
  const std::string command = "/usr/bin/python3 '" + (temp_.path() / "read.py").string() + "' '" + databaseFile().string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // Reads until the pipe ends, so that the script has written everything before pclose waits for
  // it and returns its status.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ASSERT_EQ(::pclose(pipe), 0) << out;
  // SQLite keeps the statement as written, without "if not exists" and the blank after ")".
  EXPECT_EQ(out,
            "[[\"Table_Config\", \"CREATE TABLE Table_Config( ID TEXT PRIMARY KEY, FTP TEXT, Other TEXT  )\"], "
            "[\"Table_RecordData\", \"CREATE TABLE Table_RecordData( UniqueID TEXT PRIMARY KEY, DateTime TEXT, DurationTime TEXT  )\"], "
            "[\"Table_UDPConfig\", \"CREATE TABLE Table_UDPConfig( ID TEXT PRIMARY KEY, IP TEXT, Port TEXT, Other TEXT  )\"]]\n");
}

TEST_F(SqliteLayerTest, HostileValuesAreStoredAndMatchedAsPlainText) {
  // Each value serves as key and as FTP, with its index in Other, so a row found by either way can
  // be told from the rest. The value with a zero byte needs its length given (3 + 1 + 6 = 10), or
  // the string would end at "nul". The empty text counts as a real key here.
  const Strings values = {"'", "\"", ";", "'; DROP TABLE Table_Config; --", "", "中文：服务器地址", "a?b", "%_*",
                          std::string("nul\0inside", 10), "0 OR 1=1"};
  for (std::size_t i = 0; i < values.size(); ++i)
    db->InsertValues<Table_Config>("DataBase", {values[i], values[i], std::to_string(i)});
  EXPECT_EQ(db->GetCount<Table_Config>("DataBase"), static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(engine::printable(values[i]));
    EXPECT_THAT(db->TabToList<Table_Config>("DataBase", values[i]), ElementsAre(values[i], values[i], std::to_string(i)));
    // Exactly one hit shows that the text was compared as a whole: "0 OR 1=1" taken as SQL would
    // have matched all the rows.
    const SqlRowMap found = db->ConditionQuery<Table_Config>("DataBase", {"FTP"}, {"="}, {values[i]});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->second.at("Other"), std::to_string(i));
  }
  // Updating through a hostile key touches that row only.
  db->UpdateData<Table_Config>("DataBase", {"FTP"}, {"x'); --"}, "ID", "=", "'; DROP TABLE Table_Config; --");
  EXPECT_THAT(db->TabToList<Table_Config>("DataBase", "'; DROP TABLE Table_Config; --"),
              ElementsAre("'; DROP TABLE Table_Config; --", "x'); --", "3"));
  // The neighbour whose key is a single quote would be the first to suffer from a badly ended
  // literal. It keeps its FTP and its index 0.
  EXPECT_THAT(db->TabToList<Table_Config>("DataBase", "'"), ElementsAre("'", "'", "0"));
  // CheckTable answers with a count: 1 for a table that exists, 0 for one that does not.
  EXPECT_EQ(helper().CheckTable("Table_Config"), 1);
  EXPECT_EQ(db->GetCount<Table_Config>("DataBase"), static_cast<int>(values.size()));
}

TEST_F(SqliteLayerTest, HostileIdentifiersOperatorsAndAggregatesAreRefusedBeforeAnyStatement) {
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});
  // The accepted form is narrower than SQLite's own, which would take 表 as a bare name and "a b"
  // within quotes. Names cannot be bound as values, so they enter the statement text and have to
  // pass this check first.
  const Strings badNames = {"Table_Config; DROP TABLE Table_Config", "1abc", "", "a b", "a-b", "\"Table_Config\"",
                            "表", "Table_Config--", "Table_Config)", "*",
                            // A double quote after the first letter would end a quoted name.
                            "Table_Config\"", "a\"b", "ID\" OR \"1"};
  for (const auto& name : badNames) {
    SCOPED_TRACE(name);
    const std::string message = "not a plain SQL identifier: \"" + name + "\"";
    expectFailure([&] { helper().ReadTheFullTable(name); }, message);
    expectFailure([&] { helper().Create_Table(name, {"ID"}, {"TEXT"}); }, message);
    // The bad name stands second, after a good one, so each column has to be checked and not just
    // the first. That T was never created is verified at the end.
    expectFailure([&] { helper().Create_Table("T", {"ID", name}, {"TEXT", "TEXT"}); }, message);
    expectFailure([&] { helper().ReadTable("Table_Config", Strings{name}, Strings{"="}, Strings{"0"}); }, message);
    expectFailure([&] { helper().UpdateValues("Table_Config", {name}, {"x"}, "ID", "=", "0"); }, message);
    expectFailure([&] { helper().UpdateValues("Table_Config", {"FTP"}, {"x"}, name, "=", "0"); }, message);
    expectFailure([&] { helper().DelTable(name); }, message);
    expectFailure([&] { helper().SortTable("Table_Config", name, true); }, message);
  }
  // Several of these begin with a valid operator, so the whole text must be compared and not its
  // start. IN is a genuine operator, but it wants a list, which the single value of a condition
  // does not supply.
  for (const std::string op : {"= '0' OR 1=1 --", ";", "=;", "", "IN", "= ?", "LIKE LIKE"}) {
    SCOPED_TRACE(op);
    expectFailure([&] { helper().ReadTable("Table_Config", Strings{"ID"}, Strings{op}, Strings{"0"}); },
                  "not an SQL comparison operator: \"" + op + "\"");
    expectFailure([&] { helper().DeleteValues("Table_Config", "ID", op, "0"); },
                  "not an SQL comparison operator: \"" + op + "\"");
  }
  // sqlite_version and random are functions SQLite really has, yet no aggregates, so it is not
  // enough that a function exists.
  for (const std::string method : {"max(ID)); DROP TABLE Table_Config; --", "sqlite_version", "random", ""}) {
    SCOPED_TRACE(method);
    expectFailure([&] { helper().MathTable("Table_Config", method, "ID"); },
                  "not an SQL aggregate function: \"" + method + "\"");
  }
  // A delete without conditions would empty the table.
  for (const bool any : {false, true}) {
    // Three empty lists have equal lengths and would pass the length comparison, so this case
    // needs a check of its own. Emptying a table on purpose is what ClearTable is for.
    SCOPED_TRACE(any ? "OR" : "AND");
    expectFailure(
        [&] {
          if (any)
            helper().DeleteValuesOR("Table_Config", {}, {}, {});
          else
            helper().DeleteValuesAND("Table_Config", {}, {}, {});
        },
        "a delete needs at least one condition");
  }
  // A column type cannot be bound either. This one would close the column list after TEXT and
  // start a second statement.
  expectFailure([&] { helper().Create_Table("T", {"ID"}, {"TEXT); DROP TABLE Table_Config; --"}); },
                "not a plain column type declaration: \"TEXT); DROP TABLE Table_Config; --\"");
  // Everything stayed as it was.
  EXPECT_EQ(helper().CheckTable("Table_Config"), 1);
  EXPECT_THAT(db->TabToList<Table_Config>("DataBase", "0"), ElementsAre("0", "127.0.0.1", "0"));
  // Covers both kinds of refused creation above, the one with a bad column name and the one with a
  // bad type.
  EXPECT_EQ(helper().CheckTable("T"), 0);
}

TEST_F(SqliteLayerTest, TheOperatorsAndAggregatesSqliteHasAreTaken) {
  // The dates are compared as text. All have eight digits, so text order and date order agree.
  for (const auto& row : std::vector<Strings>{{"a", "20240101", "10"}, {"b", "20240102", "20"}, {"c", "20240103", "30"}})
    db->InsertValues<Table_RecordData>("DataBase", row);
  struct Case {
    std::string op;
    std::string value;
    Strings keys;
  };
  // Mixed case is deliberate: "like" and "is not" must be taken as well as "NOT LIKE". In
  // "2024010_" the underscore stands for one character and matches all three dates, while "%3"
  // matches only 20240103, so its negation leaves a and b.
  for (const Case& c : std::vector<Case>{{"=", "20240102", {"b"}},
                                         {"==", "20240102", {"b"}},
                                         {"!=", "20240102", {"a", "c"}},
                                         {"<>", "20240102", {"a", "c"}},
                                         {"<", "20240102", {"a"}},
                                         {"<=", "20240102", {"a", "b"}},
                                         {">", "20240102", {"c"}},
                                         {">=", "20240102", {"b", "c"}},
                                         {"like", "2024010_", {"a", "b", "c"}},
                                         {"NOT LIKE", "%3", {"a", "b"}},
                                         {"GLOB", "*1", {"a"}},
                                         {"is not", "20240101", {"b", "c"}}}) {
    SCOPED_TRACE(c.op);
    Strings keys;
    // The keys are gathered in the order the result gives them and compared as lists, so a right
    // set in a wrong order fails too.
    for (const auto& [key, row] : db->ConditionQuery<Table_RecordData>("DataBase", {"DateTime"}, {c.op}, {c.value}))
      keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
  }
  // The durations are stored as text. max and min therefore compare text, where "9" would rank
  // above "30"; the values here have equal width, so that makes no difference. sum and avg convert
  // to numbers: 10 + 20 + 30 gives 60, and avg is a floating-point result in SQLite, hence "20.0".
  for (const auto& [method, expected] : std::vector<std::pair<std::string, std::string>>{
           {"max", "30"}, {"MIN", "10"}, {"count", "3"}, {"sum", "60"}, {"avg", "20.0"}}) {
    auto cursor = helper().MathTable("Table_RecordData", method, "DurationTime");
    // A cursor starts before its first row, so Read must succeed before a value can be taken.
    ASSERT_TRUE(cursor->Read());
    EXPECT_EQ(cursor->GetString(0), expected) << method;
  }
  // The log is not cleared between the aggregates, so the entry of the first one is still there.
  EXPECT_TRUE(loggedContains("queryString:SELECT max(DurationTime) FROM Table_RecordData", LogType::Info));
}

TEST_F(SqliteLayerTest, WrongNumbersOfValuesFailWithTheExactTextsAndChangeNothing) {
  // The row that must survive: after the failed calls it has to be the only one and unchanged.
  db->InsertValues<Table_UDPConfig>("DataBase", {"0", "127.0.0.1", "8888", ""});
  expectFailure([&] { db->InsertValues<Table_UDPConfig>("DataBase", {"1", "127.0.0.2", "9999"}); },
                "values.Length!=fieldCount values.Length= 3  fieldCount= 4");
  expectFailure([&] { db->InsertValues<Table_Config>("DataBase", {"1", "x", "0", "extra", "more"}); },
                "values.Length!=fieldCount values.Length= 5  fieldCount= 3");
  // Two columns against one value.
  expectFailure([&] { db->UpdateData<Table_UDPConfig>("DataBase", {"IP", "Port"}, {"127.0.0.9"}, "ID", "=", "0"); },
                "colNames.Length!=colValues.Length");
  const std::string deleteCounts =
      "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || operations.Length!=colValues.Length";
  // Names and values agree here, two each, and only the operators fall short; the next call has
  // one operator too many. A single condition covers both cases, so both raise the same text.
  expectFailure([&] { db->DelDataAND<Table_UDPConfig>("DataBase", {"ID", "IP"}, {"="}, {"0", "127.0.0.1"}); },
                deleteCounts);
  expectFailure([&] { db->DelDataOR<Table_UDPConfig>("DataBase", {"ID"}, {"=", "="}, {"0"}); }, deleteCounts);
  EXPECT_EQ(db->GetCount<Table_UDPConfig>("DataBase"), 1);
  EXPECT_EQ(db->GetCount<Table_Config>("DataBase"), 0);
  EXPECT_THAT(db->TabToList<Table_UDPConfig>("DataBase", "0"), ElementsAre("0", "127.0.0.1", "8888", ""));
}

TEST_F(SqliteLayerTest, ADuplicateKeyKeepsTheFirstRowAndRaisesSqlitesConstraintError) {
  db->InsertValues<Table_RecordData>("DataBase", {"SN-2024-01-01-10-00-00", "20240101", "10"});
  clearLog();
  try {
    // Only the key is repeated. The other columns differ, so the final lookup shows which of the
    // two rows was kept.
    db->InsertValues<Table_RecordData>("DataBase", {"SN-2024-01-01-10-00-00", "20240102", "99"});
    FAIL() << "the second insert went through";
  } catch (const SqliteException& e) {
    // Wrapped in a std::string so that the texts are compared; two plain character pointers would
    // be compared by address.
    EXPECT_EQ(std::string(e.what()), "UNIQUE constraint failed: Table_RecordData.UniqueID");
    // The extended result code, which tells a primary key from other constraints: 6 * 256 + 19 =
    // 1555, where 19 is the general constraint error.
    EXPECT_EQ(e.code(), 1555);  // SQLITE_CONSTRAINT_PRIMARYKEY
  }
  EXPECT_TRUE(loggedContains("UNIQUE constraint failed: Table_RecordData.UniqueID", LogType::Error));
  EXPECT_EQ(db->GetCount<Table_RecordData>("DataBase"), 1);
  EXPECT_THAT(db->TabToList<Table_RecordData>("DataBase", "SN-2024-01-01-10-00-00"),
              ElementsAre("SN-2024-01-01-10-00-00", "20240101", "10"));
}

TEST_F(SqliteLayerTest, NullWrittenByAnotherClientReadsAsEmptyText) {
  // The layer's readers turn NULL into "", so a caller cannot tell a missing value from an empty
  // one. All three ways of reading are checked: as a list, as a map of all rows and as a map of
  // one row.
  const auto r = other("INSERT INTO Table_UDPConfig VALUES ('0', NULL, '8888', NULL);\n"
                       "INSERT INTO Table_RecordData VALUES ('SN-1', '20240101', NULL);\n");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(db->TabToList<Table_UDPConfig>("DataBase", "0"), ElementsAre("0", "", "8888", ""));
  const SqlRowMap rows = db->TabToDicAll<Table_RecordData>("DataBase");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.at("SN-1").at("DurationTime"), "");
  EXPECT_EQ(db->TabToDic<Table_UDPConfig>("DataBase", "0").at("IP"), "");
}

TEST_F(SqliteLayerTest, KeyLookupGivesTheRowInClassOrderOrNothing) {
  EXPECT_TRUE(db->TabToList<Table_UDPConfig>("DataBase", "0").empty());
  // The row with key "1" goes in first, so a lookup that simply returned the first row would be
  // caught, both now and once "0" is stored second.
  db->InsertValues<Table_UDPConfig>("DataBase", {"1", "127.0.0.2", "7777", "x"});
  EXPECT_TRUE(db->TabToList<Table_UDPConfig>("DataBase", "0").empty());  // rows, but none "0"
  db->InsertValues<Table_UDPConfig>("DataBase", {"0", "127.0.0.1", "8888", ""});
  EXPECT_THAT(db->TabToList<Table_UDPConfig>("DataBase", "0"), ElementsAre("0", "127.0.0.1", "8888", ""));
  EXPECT_TRUE(db->TabToDic<Table_UDPConfig>("DataBase", "9").empty());
}

TEST_F(SqliteLayerTest, ColumnsAreReadByNameAndAMissingColumnIsAClearError) {
  // Another client made the table with the same columns in another order.
  stop();
  // The component has to be gone first. On Linux an open connection would keep working on the
  // removed file and never see the new one.
  std::filesystem::remove(databaseFile());
  auto r = otherClient(databaseFile(),
                       "CREATE TABLE Table_UDPConfig(Port TEXT, Other TEXT, ID TEXT PRIMARY KEY, IP TEXT);\n"
                       "INSERT INTO Table_UDPConfig VALUES ('8888', '', '0', '127.0.0.1');\n"
                       "CREATE TABLE Table_Config(ID TEXT PRIMARY KEY, FTP TEXT);\n"
                       "INSERT INTO Table_Config VALUES ('0', '127.0.0.3');\n",
                       temp_.path());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  restart();
  db = &scene().create("Storage").addComponent<Sqlite_C>();
  // The stored order is Port, Other, ID, IP. Reading by position would put "8888" first; the
  // expected list follows the class instead.
  EXPECT_THAT(db->TabToList<Table_UDPConfig>("DataBase", "0"), ElementsAre("0", "127.0.0.1", "8888", ""));
  EXPECT_EQ(db->TabToDicAll<Table_UDPConfig>("DataBase").at("0").at("Port"), "8888");
  // The stored Table_Config lacks the column Other.
  expectFailure([&] { db->TabToList<Table_Config>("DataBase", "0"); }, "the stored table lacks the column \"Other\"");
  expectFailure([&] { db->TabToDicAll<Table_Config>("DataBase"); }, "the stored table lacks the column \"Other\"");
}

TEST_F(SqliteLayerTest, RowsComeBackInInsertionOrderWhateverTheQueryUses) {
  // Neither ascending nor descending, so a result sorted by key cannot pass by accident.
  const Strings keys = {"SN-c", "SN-a", "SN-d", "SN-b"};
  for (const auto& key : keys) db->InsertValues<Table_RecordData>("DataBase", {key, "20240101", "1"});
  // Relies on SqlRowMap being walked in the order of insertion; a map sorted by key would break
  // the callers that expect the rows in file order.
  auto keysOf = [](const SqlRowMap& rows) {
    Strings out;
    for (const auto& [key, row] : rows) out.push_back(key);
    return out;
  };
  EXPECT_EQ(keysOf(db->TabToDicAll<Table_RecordData>("DataBase")), keys);
  // A condition on the key column lets SQLite walk the key's index, which is sorted by key.
  EXPECT_EQ(keysOf(db->ConditionQuery<Table_RecordData>("DataBase", {"UniqueID"}, {">="}, {"SN-"})), keys);
  EXPECT_EQ(keysOf(db->ConditionQuery<Table_RecordData>("DataBase", {"DateTime", "UniqueID"}, {"=", ">"},
                                                        {"20240101", "SN-a"})),
            (Strings{"SN-c", "SN-d", "SN-b"}));
}

TEST_F(SqliteLayerTest, CreateTableLeavesAnExistingTableWithOtherColumnsAlone) {
  db->CreateTable("DataBase", "Table_Legacy", {"ID", "Old"}, {"TEXT PRIMARY KEY", "TEXT"});
  helper().InsertValues("Table_Legacy", {"0", "kept"});
  // Asks for ID, IP and Port while ID and Old are stored. The call succeeds silently and changes
  // nothing, so a caller must not take it as proof that the columns fit; OverlayCreateTable is the
  // way to change them.
  db->CreateTable<Table_Legacy>("DataBase");
  const auto schema = db->GetAllQuery(dataFolder().string() + "/", "DataBase");
  EXPECT_EQ(schema.at("Table_Legacy").Fields, (Strings{"ID", "Old"}));
  EXPECT_EQ(helper().GetCount("Table_Legacy"), 1);
}

TEST_F(SqliteLayerTest, TheExecutorRunsExactlyOneStatement) {
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});
  expectFailure([&] { db->ExecuteQueryS("DataBase", "SELECT * FROM Table_Config; DROP TABLE Table_Config"); },
                "only one statement may be run at a time");
  // The rest is not even valid SQL, so the refusal has to come from there being further text, not
  // from a second statement that could be parsed.
  expectFailure([&] { db->ExecuteQueryS("DataBase", "SELECT 1; garbage"); }, "only one statement may be run at a time");
  expectFailure([&] { db->ExecuteQueryS("DataBase", "  -- nothing"); }, "the text holds no statement");
  // SQLite treats an unbound parameter as NULL, and ID = NULL is never true. Without this check
  // the query would quietly find nothing.
  expectFailure([&] { db->ExecuteQueryS("DataBase", "SELECT * FROM Table_Config WHERE ID = ?"); },
                "the statement takes 1 values, 0 were given");
  // A closing semicolon, blanks and a comment do not count as a second statement.
  auto cursor = db->ExecuteQueryS("DataBase", "SELECT FTP FROM Table_Config;  -- trailing comment\n");
  ASSERT_TRUE(cursor->Read());
  EXPECT_EQ(cursor->GetString("FTP"), "127.0.0.1");
  EXPECT_EQ(helper().CheckTable("Table_Config"), 1);
}

TEST_F(SqliteLayerTest, TheTableInfoQueryTakesItsNameAsAValue) {
  // Unlike the other calls that take a table name, this one does not refuse odd names. The name is
  // bound as a value, so it matches no table and the cursor is just empty.
  for (const std::string name : {"Table_Config) ; DROP TABLE Table_Config; --", "no such table", "'"}) {
    auto cursor = helper().GetAllFields(name);
    EXPECT_FALSE(cursor->Read()) << name;
  }
  auto cursor = helper().GetAllFields("Table_UDPConfig");
  Strings names;
  while (cursor->Read()) names.push_back(cursor->GetString("name"));
  EXPECT_EQ(names, (Strings{"ID", "IP", "Port", "Other"}));
  EXPECT_EQ(helper().CheckTable("Table_Config"), 1);
  EXPECT_TRUE(loggedContains("queryString:SELECT count(*)", LogType::Info));
}

TEST_F(SqliteLayerTest, TheSchemaReadBackNamesKeysColumnsAndTypes) {
  clearLog();
  const auto schema = db->GetAllQuery(dataFolder().string() + "/", "DataBase");
  Strings names;
  for (const auto& [name, mould] : schema) names.push_back(name);
  EXPECT_EQ(names, (Strings{"Table_Config", "Table_RecordData", "Table_UDPConfig"}));
  const TableMould& udp = schema.at("Table_UDPConfig");
  EXPECT_EQ(udp.Key, "ID");
  EXPECT_EQ(udp.Fields, (Strings{"ID", "IP", "Port", "Other"}));
  // The types come back without PRIMARY KEY; the key is reported only in Key. A table created from
  // these two lists alone would have no key.
  EXPECT_EQ(udp.FieldType, (Strings{"TEXT", "TEXT", "TEXT", "TEXT"}));
  EXPECT_TRUE(loggedContains("表名: Table_RecordData", LogType::Info));
  db->InsertValues<Table_RecordData>("DataBase", {"k", "20240101", "3"});
  // A schema read from the file can stand in for a table class when rows are read.
  EXPECT_EQ(db->TabToDicAll("DataBase", schema.at("Table_RecordData")).at("k").at("DurationTime"), "3");
}

TEST_F(SqliteLayerTest, ThePathTakingSchemaQueryClosesItsOwnConnection) {
  const int before = openDescriptorsOn(databaseFile());
  EXPECT_EQ(before, 1);  // the registered connection
  // Repeated so that a leak adds up: with one descriptor left behind per call the count would be 4
  // instead of 1.
  for (int i = 0; i < 3; ++i) db->GetAllQuery(dataFolder().string() + "/", "DataBase");
  EXPECT_EQ(openDescriptorsOn(databaseFile()), before);
  db->CloseAllSqlite();
  EXPECT_EQ(openDescriptorsOn(databaseFile()), 0);
}

TEST_F(SqliteLayerTest, ClosingClosesOpenCursorsAndTheConnectionAndTwiceIsHarmless) {
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});
  // Kept open in the middle of a read on purpose. SQLite does not fully close a connection while a
  // statement on it is unfinished, so closing has to end the open cursors as well.
  SqliteHelper::Cursor held = helper().ReadTheFullTable("Table_Config");
  ASSERT_TRUE(held->Read());
  db->CloseAllSqlite();
  EXPECT_TRUE(held->IsClosed());
  // The cursor object outlives its statement, and reading on must raise an error instead of using
  // a statement that is gone.
  EXPECT_THROW(held->Read(), SqliteException);
  db->CloseAllSqlite();  // quit, then destroy
  // CloseAllSqlite closes the connection but keeps the name registered, hence this error.
  // CloseSqlite below also removes the name, and from then on the lookup itself throws
  // std::out_of_range.
  expectFailure([&] { db->GetCount<Table_Config>("DataBase"); }, "the database connection is not open");
  db->CloseSqlite("DataBase");
  EXPECT_THROW(db->Helper("DataBase"), std::out_of_range);
  EXPECT_EQ(openDescriptorsOn(databaseFile()), 0);
}

TEST_F(SqliteLayerTest, AnUnregisteredNameIsAMissingKeyAndASecondConnectKeepsTheFirst) {
  EXPECT_THROW(db->GetCount<Table_Config>("Other"), std::out_of_range);
  SqliteHelper* first = &helper();
  db->ConnectSqlite(dataFolder().string() + "/", "DataBase");
  // The same address means that references handed out earlier stay valid after a second connect,
  // and the single descriptor shows that no extra connection stayed open.
  EXPECT_EQ(&helper(), first);
  EXPECT_EQ(openDescriptorsOn(databaseFile()), 1);
}

TEST_F(SqliteLayerTest, AFailedOpenIsLoggedAndEveryLaterStatementFails) {
  // A regular file given where a folder is expected.
  const std::filesystem::path blocked = temp_.path() / "not-a-folder";
  testing_support::writeFile(blocked, "x");
  clearLog();
  // Connecting does not throw when the open fails. It logs at info level and leaves the name
  // registered, so the caller learns of it only at the next statement.
  db->ConnectSqlite(blocked.string(), "Broken");
  EXPECT_TRUE(loggedContains("创建数据库报错：", LogType::Info));
  expectFailure([&] { db->CreateTable<Table_Config>("Broken"); }, "the database connection is not open");
}

TEST_F(SqliteLayerTest, AFailingCreationAtStartKeepsTheTablesBeforeItAndMakesNoneAfter) {
  stop();
  std::filesystem::remove(databaseFile());
  // An index that takes the second table's name.
  ASSERT_EQ(otherClient(databaseFile(), "CREATE TABLE q(a); CREATE INDEX Table_RecordData ON q(a);\n", temp_.path()).exitCode, 0);
  restart();
  db = &scene().create("Storage").addComponent<Sqlite_C>();
  // Tables and indexes share one set of names in SQLite, and "if not exists" does not help against
  // an index, so the second creation fails. The first table stays, the third is never tried, and
  // adding the component does not throw.
  EXPECT_TRUE(loggedContains("there is already an index named Table_RecordData", LogType::Error));
  EXPECT_EQ(helper().CheckTable("Table_Config"), 1);
  EXPECT_EQ(helper().CheckTable("Table_UDPConfig"), 0);
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});  // the connection is usable
  stop();
  EXPECT_EQ(otherClient(databaseFile(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;\n", temp_.path()).out,
            "q\nTable_Config\n");
}

TEST_F(SqliteLayerTest, DestroyingTheComponentClosesTheDatabase) {
  EXPECT_EQ(Sqlite_C::Single, db);
  scene().destroy(db->object());
  frames(1);
  // The static pointer must be cleared along with the component, or later users would follow it to
  // a destroyed object. The frame before this lets the destruction take effect; db itself must not
  // be used after it.
  EXPECT_EQ(Sqlite_C::Single, nullptr);
  EXPECT_EQ(openDescriptorsOn(databaseFile()), 0);
}

TEST_F(SqliteLayerTest, DeletesSortsAndClearsWorkOnBoundValues) {
  for (const auto& row : std::vector<Strings>{{"b", "d1", "2"}, {"a", "d2", "1"}, {"c", "d1", "3"}, {"d", "'", "4"}})
    db->InsertValues<Table_RecordData>("DataBase", row);
  // false asks for descending order.
  auto sorted = db->SortTable<Table_RecordData>("DataBase", "UniqueID", false);
  Strings order;
  while (sorted->Read()) order.push_back(sorted->GetString("UniqueID"));
  EXPECT_EQ(order, (Strings{"d", "c", "b", "a"}));
  sorted.reset();
  db->DelData<Table_RecordData>("DataBase", "DateTime", "=", "'");
  // Row d is already gone through its quote in DateTime. Of the rest, a matches by key and c by
  // "3" > "2"; b has exactly "2", which is not greater, so it alone remains.
  db->DelDataOR<Table_RecordData>("DataBase", {"UniqueID", "DurationTime"}, {"=", ">"}, {"a", "2"});
  EXPECT_EQ(db->GetCount<Table_RecordData>("DataBase"), 1);
  EXPECT_THAT(db->TabToList<Table_RecordData>("DataBase", "b"), ElementsAre("b", "d1", "2"));
  auto picked = db->ReadTable<Table_RecordData>("DataBase", {"DurationTime"}, "UniqueID", "b");
  ASSERT_TRUE(picked->Read());
  // Only the requested column is in the result, not the key used to find the row.
  EXPECT_EQ(picked->FieldCount(), 1);
  EXPECT_EQ(picked->GetString("DurationTime"), "2");
  picked.reset();
  clearLog();
  // Removes the rows but leaves the table, so the count after it still works.
  helper().ClearTable("Table_RecordData");
  EXPECT_TRUE(loggedContains("queryString:DELETE FROM Table_RecordData", LogType::Info));
  EXPECT_EQ(db->GetCount<Table_RecordData>("DataBase"), 0);
}

// ---- schema migration -------------------------------------------------------------------------

class SqliteMigrationTest : public SqliteLayerTest {
 protected:
  Strings columnsOf(const std::string& table) {
    Strings names;
    auto cursor = helper().GetAllFields(table);
    while (cursor->Read()) names.push_back(cursor->GetString("name"));
    return names;
  }
  // Read through the other client, which shows NULL as <NULL> and so keeps it apart from empty
  // text, unlike the layer's own readers.
  std::string dump(const std::string& table) {
    return other("SELECT * FROM " + table + " ORDER BY rowid;\n").out;
  }
  // For migrations that failed: rows and columns are as before and no temporary table is left. The
  // columns are fixed to ID, IP and Old, so a test with another old table, or with a temporary
  // table of its own, has to do these checks itself.
  void expectUntouched(const std::string& before) {
    EXPECT_EQ(dump("Table_Legacy"), before);
    EXPECT_EQ(helper().CheckTable("Table_Legacy_Temp"), 0);
    EXPECT_EQ(columnsOf("Table_Legacy"), (Strings{"ID", "IP", "Old"}));
  }
};

TEST_F(SqliteMigrationTest, RowsAreKeptInTheColumnsBothSchemasHave) {
  db->CreateTable("DataBase", "Table_Legacy", {"ID", "IP", "Old"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"});
  for (const auto& row : std::vector<Strings>{{"2", "127.0.0.2", "x"}, {"0", "127.0.0.1", "y"}, {"1", "'; --", "z"}})
    helper().InsertValues("Table_Legacy", row);
  // The new schema is built as Table_Legacy_Temp, the shared columns are copied into it, the old
  // table is dropped and the new one takes its name. The tests below make single steps of this
  // fail.
  db->OverlayCreateTable<Table_Legacy>("DataBase");
  EXPECT_EQ(columnsOf("Table_Legacy"), (Strings{"ID", "IP", "Port"}));
  EXPECT_EQ(helper().CheckTable("Table_Legacy_Temp"), 0);
  // The rows keep their order 2, 0, 1. Port is new and holds NULL in the file, which the layer
  // reads as empty text in the next check.
  EXPECT_EQ(dump("Table_Legacy"), "2|127.0.0.2|<NULL>\n0|127.0.0.1|<NULL>\n1|'; --|<NULL>\n");
  EXPECT_THAT(db->TabToList<Table_Legacy>("DataBase", "1"), ElementsAre("1", "'; --", ""));
}

TEST_F(SqliteMigrationTest, AFailingCopyLosesNothing) {
  // The old table had no key; two rows share an ID that the new schema makes its primary key.
  db->CreateTable("DataBase", "Table_Legacy", {"ID", "IP", "Old"}, {"TEXT", "TEXT", "TEXT"});
  for (const auto& row : std::vector<Strings>{{"0", "127.0.0.1", "a"}, {"0", "127.0.0.2", "b"}})
    helper().InsertValues("Table_Legacy", row);
  const std::string before = dump("Table_Legacy");
  clearLog();
  EXPECT_THROW(db->OverlayCreateTable<Table_Legacy>("DataBase"), SqliteException);
  // The error names the temporary table, so it arises during the copy, when the first row with ID
  // 0 is already in and the second collides with it.
  EXPECT_TRUE(loggedContains("UNIQUE constraint failed: Table_Legacy_Temp.ID", LogType::Error));
  expectUntouched(before);
}

TEST_F(SqliteMigrationTest, AFailingRenameLosesNothing) {
  db->CreateTable("DataBase", "Table_Legacy", {"ID", "IP", "Old"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"});
  helper().InsertValues("Table_Legacy", {"0", "127.0.0.1", "a"});
  // A view of the old table makes SQLite refuse the rename once the old table is gone.
  ASSERT_EQ(other("CREATE VIEW LegacyView AS SELECT IP FROM Table_Legacy;\n").exitCode, 0);
  const std::string before = dump("Table_Legacy");
  clearLog();
  // This is the last step, with the old table already dropped. The data can only come back because
  // SQLite rolls back schema changes too, so drop and rename must stay in one transaction.
  EXPECT_THROW(db->OverlayCreateTable<Table_Legacy>("DataBase"), SqliteException);
  EXPECT_TRUE(loggedContains("error in view LegacyView", LogType::Error));
  expectUntouched(before);
  // The connection is usable afterwards, outside any transaction.
  db->InsertValues<Table_Config>("DataBase", {"0", "127.0.0.1", "0"});
  stop();
  // Counted from outside after the stop. Had the failed migration left a transaction open, the
  // inserted row would not have been committed and the count would be 0.
  EXPECT_EQ(otherClient(databaseFile(), "SELECT count(*) FROM Table_Config;\n", temp_.path()).out, "1\n");
}

TEST_F(SqliteMigrationTest, NoCommonColumnRaisesInsteadOfDroppingTheData) {
  // Key, IPAddress and Old share no name with ID, IP and Port. An empty copy followed by the drop
  // would lose the row, so the migration must stop before it.
  db->CreateTable("DataBase", "Table_Legacy", {"Key", "IPAddress", "Old"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"});
  helper().InsertValues("Table_Legacy", {"0", "127.0.0.1", "a"});
  const std::string before = dump("Table_Legacy");
  expectFailure([&] { db->OverlayCreateTable<Table_Legacy>("DataBase"); },
                "tables Table_Legacy and Table_Legacy_Temp have no column in common; nothing was copied");
  EXPECT_EQ(dump("Table_Legacy"), before);
  EXPECT_EQ(columnsOf("Table_Legacy"), (Strings{"Key", "IPAddress", "Old"}));
  EXPECT_EQ(helper().CheckTable("Table_Legacy_Temp"), 0);
}

TEST_F(SqliteMigrationTest, AStrayTempTableIsLeftToItsOwner) {
  db->CreateTable("DataBase", "Table_Legacy", {"ID", "IP", "Old"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"});
  helper().InsertValues("Table_Legacy", {"0", "127.0.0.1", "a"});
  db->CreateTable("DataBase", "Table_Legacy_Temp", {"ID"}, {"TEXT"});
  helper().InsertValues("Table_Legacy_Temp", {"stray"});
  const std::string before = dump("Table_Legacy");
  // A table that already has the temporary name must make the migration fail. Reusing it would mix
  // in foreign rows, and dropping it, even when cleaning up after the error, would destroy data
  // the migration did not create.
  EXPECT_THROW(db->OverlayCreateTable<Table_Legacy>("DataBase"), SqliteException);
  EXPECT_EQ(dump("Table_Legacy"), before);
  EXPECT_EQ(dump("Table_Legacy_Temp"), "stray\n");
}

}  // namespace
