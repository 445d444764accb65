/*
 * Settings are stored, read back after a reload that stands for a restart, and fed with damaged
 * files, failing writes and values of the wrong kind. The store is static and shared by the tests,
 * so a data folder has to be in place before reload() fills it from disk. Setters write at once
 * and report success, while getters fall back to the caller's default. The fixture tests put raw
 * text on disk and then check both the values and the logged warnings or errors. A last test maps
 * storage paths.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempDir.h"

using namespace engine;

TEST(PreferencesTest, ValuesSurviveARestartAndTheFileIsReplacedWhole) {
  testing_support::TempDir dir;
  Paths::setDataFolder(dir.path());
  // The store is static, so without this reload it could still hold values read from another
  // folder.
  Preferences::reload();
  Preferences::setString("NtpServerIp", "127.0.0.1");
  Preferences::setInt("ZEDStream.ServerPort", 8888);
  Preferences::setFloat("AvgNetworkDelay", 1.25f);
  Preferences::setString("unicode", "服务器 \"quoted\"");
  // The new content is written to a temporary file beside the real one; once a setter has
  // returned, no such file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "preferences.json.tmp"));

  Preferences::reload();  // as a new process would
  EXPECT_EQ(Preferences::getString("NtpServerIp"), "127.0.0.1");
  EXPECT_EQ(Preferences::getInt("ZEDStream.ServerPort"), 8888);
  EXPECT_FLOAT_EQ(Preferences::getFloat("AvgNetworkDelay"), 1.25f);
  EXPECT_EQ(Preferences::getString("unicode"), "服务器 \"quoted\"");
  EXPECT_EQ(Preferences::getString("missing", "fallback"), "fallback");
  EXPECT_EQ(Preferences::getInt("NtpServerIp", 7), 7);  // wrong kind reads as the fallback
  Preferences::deleteKey("NtpServerIp");
  Preferences::reload();
  EXPECT_FALSE(Preferences::hasKey("NtpServerIp"));
}

TEST(PreferencesTest, ACorruptFileStartsEmptyInsteadOfFailing) {
  testing_support::TempDir dir;
  Paths::setDataFolder(dir.path());
  testing_support::writeFile(dir.path() / "preferences.json", "{not json");
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("a", "d"), "d");
  // After the empty start, the next stored setting replaces the unreadable text with a valid file,
  // as the second reload shows.
  Preferences::setString("a", "b");
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("a"), "b");
}

namespace {

class PreferencesFileTest : public testing_support::EngineFixture {
 protected:
  std::filesystem::path file() const { return temp_.path() / "data" / "preferences.json"; }
  // The text goes to disk as it is, past the setters, so a test can use entries they would refuse.
  // The folder may not exist yet, and reload() must come last to read the new text.
  void writePreferences(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    testing_support::writeFile(file(), text);
    Preferences::reload();
  }
  std::vector<std::string> warnings() { return loggedTexts(LogType::Warning); }
  std::vector<std::string> errors() { return loggedTexts(LogType::Error); }
};

TEST_F(PreferencesFileTest, ABadValueIsDroppedAloneWithAWarningNamingItsKey) {
  struct Case {
    const char* name;
    std::string badEntry;
    std::string badKey;
  };
  // 1e400 lies beyond the largest double, about 1.8e308, and the byte 0xff occurs in no valid
  // UTF-8 text. Each bad entry is placed between good ones, which must survive it.
  const Case cases[] = {
      {"a number beyond any double", R"("AvgNetworkDelay": 1e400)", "AvgNetworkDelay"},
      {"a text that is not UTF-8", "\"ZEDStream.ConnectionId\": \"id\xff\"", "ZEDStream.ConnectionId"},
      {"no value at all", R"("Empty":   )", "Empty"},
      {"a bare word", R"("Word": nope)", "Word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    // The good values around it hold what would trip a careless split: braces, commas, escapes.
    writePreferences("{\n  \"NtpServerIp\": \"127.0.0.9\",\n  " + c.badEntry +
                     ",\n  \"Nested\": {\"a\": \"},\", \"b\": [1, {\"c\": 2}]},\n  \"Quoted\": \"say \\\"hi\\\", }\",\n"
                     "  \"ZEDStream.ServerPort\": 8890\n}\n");
    EXPECT_EQ(Preferences::getString("NtpServerIp"), "127.0.0.9");
    EXPECT_EQ(Preferences::getInt("ZEDStream.ServerPort"), 8890);
    EXPECT_EQ(Preferences::getString("Quoted"), "say \"hi\", }");
    EXPECT_TRUE(Preferences::hasKey("Nested"));
    EXPECT_FALSE(Preferences::hasKey(c.badKey));
    const auto logged = warnings();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("preference \"" + c.badKey + "\" dropped: ", 0), 0u) << logged[0];
  }
  // A text that is no object at all still starts empty, as before.
  clearLog();
  writePreferences("{\"a\": 1,");
  EXPECT_FALSE(Preferences::hasKey("a"));
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(PreferencesFileTest, AValueOutOfRangeOrOfTheWrongKindGivesTheDefaultWithAWarning) {
  // 4294967297 is 2^32 + 1: cut down to 32 bits it would become 1, which looks like a valid port,
  // and its negative would become -1.
  writePreferences(R"({"Port": 4294967297, "Negative": -4294967297, "Port2": 70000, "Real": 3.5, "Whole": 8888.0,
                      "Text": 5, "Huge": 1e300, "Fine": 0.25, "Word": "abc"})");
  struct Case {
    const char* key;
    int lowest, highest;
    int value;
    bool warned;
  };
  const Case ints[] = {
      {"Port", 1, 65535, 8888, true},          // was read as port 1
      {"Negative", INT32_MIN, INT32_MAX, 8888, true},
      {"Port2", 1, 65535, 8888, true},         // a whole number, but no port
      {"Real", INT32_MIN, INT32_MAX, 8888, true},
      {"Word", INT32_MIN, INT32_MAX, 8888, true},
      {"Whole", 1, 65535, 8888, false},        // the stored 8888.0 itself
  };
  for (const Case& c : ints) {
    SCOPED_TRACE(c.key);
    clearLog();
    EXPECT_EQ(Preferences::getInt(c.key, 8888, c.lowest, c.highest), c.value);
    const auto logged = warnings();
    // For "Whole" the stored value equals the default, so only the missing warning tells that the
    // stored one was used.
    ASSERT_EQ(logged.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(logged[0].rfind(std::string("preference \"") + c.key + "\" holds ", 0), 0u) << logged[0];
    }
  }
  clearLog();
  // clearLog() empties the log but not the store's record of the keys it has warned about.
  EXPECT_EQ(Preferences::getInt("Port", 7), 7);  // the same key is warned about once
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(Preferences::getString("Text", "d"), "d");
  EXPECT_FLOAT_EQ(Preferences::getFloat("Huge", 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(Preferences::getFloat("Fine", 1.5f), 0.25f);
  // The two are "Text", a number asked for as text, and "Huge": 1e300 fits a double but exceeds
  // the largest float, about 3.4e38.
  EXPECT_EQ(warnings().size(), 2u);
  // A value set anew is used, and a later bad one warned about again.
  EXPECT_TRUE(Preferences::setInt("Port", 8890));
  EXPECT_EQ(Preferences::getInt("Port", 8888, 1, 65535), 8890);
}

TEST_F(PreferencesFileTest, TextTheFileCannotHoldIsRefusedAndLaterSettingsAreStillStored) {
  EXPECT_TRUE(Preferences::setString("ZEDStream.ConnectionId", "zed-relay"));
  clearLog();
  EXPECT_FALSE(Preferences::setString("ZEDStream.ConnectionId", "id\xff"));
  EXPECT_FALSE(Preferences::setFloat("AvgNetworkDelay", std::nanf("")));
  const auto refused = errors();
  ASSERT_EQ(refused.size(), 2u);
  // The text is two letters and the byte 0xff, so counted from one the bad byte is the third of
  // three.
  EXPECT_EQ(refused[0], "setting \"ZEDStream.ConnectionId\" not stored: its text is not UTF-8 (byte 3 of 3)");
  EXPECT_EQ(refused[1].rfind("setting \"AvgNetworkDelay\" not stored: ", 0), 0u) << refused[1];
  // A refused value leaves the earlier one in place, and a key that had none stays absent. Kept in
  // memory, the bad text would be part of the next write and stop the settings after it from being
  // stored too.
  EXPECT_EQ(Preferences::getString("ZEDStream.ConnectionId"), "zed-relay");
  EXPECT_FALSE(Preferences::hasKey("AvgNetworkDelay"));

  clearLog();
  EXPECT_TRUE(Preferences::setInt("ZEDStream.ServerPort", 27451));
  EXPECT_TRUE(Preferences::save());
  EXPECT_TRUE(errors().empty());
  Preferences::reload();  // a restart
  EXPECT_EQ(Preferences::getInt("ZEDStream.ServerPort"), 27451);
  EXPECT_EQ(Preferences::getString("ZEDStream.ConnectionId"), "zed-relay");
}

TEST_F(PreferencesFileTest, AFailedWriteNamesTheSettingAndKeepsThePreferencesAsTheFileHasThem) {
  EXPECT_TRUE(Preferences::setString("NtpServerIp", "127.0.0.1"));
  // The temporary file's place is taken by a folder: the write fails.
  std::filesystem::create_directories(temp_.path() / "data" / "preferences.json.tmp");
  clearLog();
  EXPECT_FALSE(Preferences::setString("NtpServerIp", "127.0.0.2"));
  const auto failed = errors();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rfind("setting \"NtpServerIp\" not stored: cannot create ", 0), 0u) << failed[0];
  EXPECT_NE(failed[0].find("Is a directory"), std::string::npos) << failed[0];
  // Memory follows the file: a value that could not be written is taken back, so readers see the
  // same before and after a restart.
  EXPECT_EQ(Preferences::getString("NtpServerIp"), "127.0.0.1");
  std::filesystem::remove(temp_.path() / "data" / "preferences.json.tmp");
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("NtpServerIp"), "127.0.0.1");
}

// The time client stores its server and delay after every sync, on the main thread: a value set
// again unchanged costs no write (and no flush to disk). A removal still writes, since the file may
// hold a value that was dropped on reading.
TEST_F(PreferencesFileTest, AValueSetAgainUnchangedWritesNothingAndARemovalStillWrites) {
  writePreferences(R"({"NtpServerIp": "127.0.0.1", "AvgNetworkDelay": 3, "Bad": 1e400})");
  EXPECT_FALSE(Preferences::hasKey("Bad"));
  // A folder in the temporary file's place fails the next write (which clears it away).
  const auto failNextWrite = [&] { std::filesystem::create_directories(temp_.path() / "data" / "preferences.json.tmp"); };
  // With the folder in place a write cannot succeed, so setters that return true here have not
  // tried one.
  failNextWrite();
  clearLog();
  EXPECT_TRUE(Preferences::setString("NtpServerIp", "127.0.0.1"));
  EXPECT_TRUE(Preferences::setInt("AvgNetworkDelay", 3));
  EXPECT_TRUE(errors().empty());
  EXPECT_FALSE(Preferences::setInt("AvgNetworkDelay", 4)) << "a change is written";
  // The failed write above has cleared the folder away, so it has to be put back for the next
  // check.
  failNextWrite();
  // "Bad" was dropped on reading, so memory lacks it while the file still has it. If the removal
  // were skipped as no change, the entry would stay in the file.
  EXPECT_FALSE(Preferences::deleteKey("Bad")) << "a removal is written";
  EXPECT_EQ(errors().size(), 2u);
  EXPECT_TRUE(Preferences::deleteKey("Bad"));
  EXPECT_EQ(testing_support::readFile(file()).find("Bad"), std::string::npos);
}

TEST_F(PreferencesFileTest, AFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
  std::filesystem::create_directories(file().parent_path());
  // Opening a FIFO for reading normally waits until someone opens it for writing, so reading it
  // without looking at its kind first would hang here.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("NtpServerIp", "127.0.0.1"), "127.0.0.1");
  const auto logged = errors();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "preferences not read, starting empty: " + file().string() + " is not a regular file but a FIFO");
  // Storing a setting puts a regular file in its place.
  EXPECT_TRUE(Preferences::setString("NtpServerIp", "127.0.0.3"));
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("NtpServerIp"), "127.0.0.3");
}

}  // namespace

TEST(PathsTest, SdcardPathsMapOntoTheStorageRoot) {
  // The root's trailing slash must not show in the results: "/sdcard" alone gives "/tmp/root". The
  // prefix counts only as a whole path component, so "/sdcardX/a" stays as it is, and so does a
  // relative path.
  Paths::setStorageRoot("/tmp/root/");
  EXPECT_EQ(Paths::onStorage("/sdcard/Download/x/y.txt"), std::filesystem::path("/tmp/root/Download/x/y.txt"));
  EXPECT_EQ(Paths::onStorage("/sdcard"), std::filesystem::path("/tmp/root"));
  EXPECT_EQ(Paths::onStorage("/sdcardX/a"), std::filesystem::path("/sdcardX/a"));
  EXPECT_EQ(Paths::onStorage("relative"), std::filesystem::path("relative"));
}
