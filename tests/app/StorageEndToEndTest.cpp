// The app started twice on the same data folder: what the first run stored (the server address,
// the UDP target) is there in the second, and the statistics panel lists a fixture of recordings
// that another SQLite client added in between.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AppProcess.h"
#include "tests/support/TempDir.h"

using namespace testing_support;

namespace {

// The sqlite3 command-line shell on the app's database; NULL shows as "<NULL>".
std::string sqliteShell(const std::filesystem::path& database, const std::string& statements,
                        const std::filesystem::path& scratch) {
  writeFile(scratch / "statements.sql", statements);
  const std::string command = "sqlite3 -batch -bail -nullvalue '<NULL>' '" + database.string() + "' < '" +
                              (scratch / "statements.sql").string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "(cannot run sqlite3)";
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "(sqlite3 failed)";
  return out;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

AppResult runScript(const TempDir& dir, const std::string& name, const std::string& script) {
  writeFile(dir / name, script);
  return runApp({"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(), "--no-stdin",
                 "--log-level", "warning", "--script", (dir / name).string()});
}

TEST(StorageEndToEndTest, SettingsPersistAcrossStartsAndTheStatisticsListTheRecordings) {
  TempDir dir;
  const std::filesystem::path database = dir / "data" / "DataBase.db";

  const AppResult first = runScript(dir, "first.txt",
                                    "type Canvas/Settings/ServerAddress \"127.0.0.1/evil\"\n"
                                    "type Canvas/Settings/ServerAddress 127.0.0.5\n"
                                    "press Canvas/Settings/SetServerAddress\n"
                                    "type Canvas/Settings/ServerAddress 127.0.0.6\n"  // typed, never set
                                    "call WriteDataToSqlite.SetUDPConfig 127.0.0.1 8888 \"\" 0\n"
                                    "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("Server address \"127.0.0.1/evil\" refused"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("FTP Path：ftp://127.0.0.5/"), std::string::npos) << first.err;

  // Another client reads what the app wrote, with the tables as they were created.
  EXPECT_EQ(sqliteShell(database, "SELECT sql FROM sqlite_master WHERE type='table' ORDER BY rowid;\n", dir.path()),
            "CREATE TABLE Table_Config( ID TEXT PRIMARY KEY, FTP TEXT, Other TEXT  )\n"
            "CREATE TABLE Table_RecordData( UniqueID TEXT PRIMARY KEY, DateTime TEXT, DurationTime TEXT  )\n"
            "CREATE TABLE Table_UDPConfig( ID TEXT PRIMARY KEY, IP TEXT, Port TEXT, Other TEXT  )\n");
  EXPECT_EQ(sqliteShell(database, "SELECT * FROM Table_Config; SELECT * FROM Table_UDPConfig;\n", dir.path()),
            "0|127.0.0.5|0\n0|127.0.0.1|8888|\n");

  // A fixture of recordings on two days, stored in the order B, A, B, A, A.
  EXPECT_EQ(sqliteShell(database,
                        "INSERT INTO Table_RecordData VALUES ('SN1-2024-05-02-09-00-00', '20240502', '2');\n"
                        "INSERT INTO Table_RecordData VALUES ('SN1-2024-05-01-09-00-00', '20240501', '10');\n"
                        "INSERT INTO Table_RecordData VALUES ('SN1-2024-05-02-10-00-00', '20240502', '3');\n"
                        "INSERT INTO Table_RecordData VALUES ('SN1-2024-05-01-10-00-00', '20240501', '11');\n"
                        "INSERT INTO Table_RecordData VALUES ('SN1-2024-05-01-11-00-00', '20240501', '12');\n",
                        dir.path()),
            "");

  const AppResult second = runScript(dir, "second.txt",
                                     "frames 1\n"
                                     "show Canvas/Settings/ServerAddress\n"
                                     "press Canvas/Statistics/Search\n"
                                     "press Canvas/Statistics/Search\n"
                                     "frames 2\n"
                                     "show Canvas/Statistics/List\n"
                                     "quit\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(linesStartingWith(second.out, "Canvas/Settings/ServerAddress input: "),
            (std::vector<std::string>{"127.0.0.5"}))
      << second.out;
  // Day, count, total and average (2.5 shows as 2), in the order of each day's first row, once.
  EXPECT_EQ(linesStartingWith(second.out, "Canvas/Statistics/List/Content/Row/"),
            (std::vector<std::string>{"Day text: 20240502", "Count text: 2", "Total text: 5", "Average text: 2",
                                      "Day text: 20240501", "Count text: 3", "Total text: 33", "Average text: 11"}))
      << second.out;

  EXPECT_EQ(sqliteShell(database,
                        "SELECT * FROM Table_Config; SELECT * FROM Table_UDPConfig;"
                        " SELECT count(*) FROM Table_RecordData;\n",
                        dir.path()),
            "0|127.0.0.5|0\n0|127.0.0.1|8888|\n5\n");
}

}  // namespace
