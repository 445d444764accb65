// The connection settings panel on its own: what a Set stores and hands to the FTP client, what it
// refuses, and a password with a line break, typed or found in the stored file, that must never
// become the client's login.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"
#include "storage/ConnectionSettings.h"
#include "storage/UpLoadFiles.h"
#include "tests/storage/StorageFixture.h"

using namespace storage_testing;
using testing_support::readFile;
using testing_support::writeFile;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;

namespace {

class ConnectionSettingsTest : public StorageFixture {
 protected:
  void TearDown() override {
    UpLoadFiles::FTPUSERNAME.set("user");
    UpLoadFiles::FTPPASSWORD.set("");
    StorageFixture::TearDown();
  }

  // The panel as the application makes it; its fields filled from what is stored.
  void buildPanel() {
    engine::SceneObject& panel = scene().create("Settings");
    panel.setActive(false);
    settings = &panel.addComponent<ConnectionSettings>();
    settings->ftpUser = user = &scene().create("FtpUser", &panel).addComponent<engine::InputField>();
    settings->ftpPassword = password = &scene().create("FtpPassword", &panel).addComponent<engine::InputField>();
    settings->ftpPasswordState = state = &scene().create("FtpPasswordState", &panel).addComponent<engine::Text>();
    settings->ftpPort = ftpPort = &scene().create("FtpPort", &panel).addComponent<engine::InputField>();
    settings->taskListPort = &scene().create("TaskListPort", &panel).addComponent<engine::InputField>();
    settings->apiBaseUrl = &scene().create("ApiBaseUrl", &panel).addComponent<engine::InputField>();
    settings->setButton = &scene().create("SetConnection", &panel).addComponent<engine::Button>();
    panel.setActive(true);
    frames(1);
  }
  fs::path passwordFile() const { return dataFolder() / ConnectionSettings::kPasswordFile; }
  void typePassword(const std::string& text) { password->setText(text); }
  void storeWith(const std::string& typed) {
    typePassword(typed);
    settings->Store();
  }

  ConnectionSettings* settings = nullptr;
  engine::InputField* user = nullptr;
  engine::InputField* password = nullptr;
  engine::InputField* ftpPort = nullptr;
  engine::Text* state = nullptr;
};

TEST_F(ConnectionSettingsTest, ATypedPasswordIsStoredAndHandedToTheClientUnseen) {
  buildPanel();
  EXPECT_EQ(state->text(), "empty");
  EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), "");
  typePassword("s3cret pass");
  EXPECT_EQ(password->text(), "") << "the field never keeps the text";
  EXPECT_EQ(state->text(), "typed, not stored yet");
  user->setText("collector");
  settings->Store();
  EXPECT_EQ(state->text(), "set");
  EXPECT_EQ(readFile(passwordFile()), "s3cret pass");
  EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), "s3cret pass");
  EXPECT_EQ(UpLoadFiles::FTPUSERNAME.get(), "collector");
  EXPECT_TRUE(loggedContains("[ConnectionSettings] Stored: FTP user \"collector\", password set"));
  EXPECT_FALSE(loggedContains("s3cret"));
}

TEST_F(ConnectionSettingsTest, APasswordWithALineBreakIsRefusedAndTheStoredOneStays) {
  buildPanel();
  storeWith("good");
  ASSERT_EQ(UpLoadFiles::FTPPASSWORD.get(), "good");
  for (const std::string& typed : std::initializer_list<std::string>{"p\r\nDELE x", "p\nDELE x", "p\rDELE x", "p\r", std::string("p\0x", 3)}) {
    SCOPED_TRACE(testing::PrintToString(typed));
    clearLog();
    storeWith(typed);
    EXPECT_TRUE(loggedContains("[ConnectionSettings] Not stored: FTP password", engine::LogType::Warning));
    EXPECT_FALSE(loggedContains("DELE"));
    EXPECT_EQ(readFile(passwordFile()), "good");
    EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), "good");
    EXPECT_EQ(state->text(), "set");
  }
}

// A Set refused for another field drops the typed password: the panel said what is stored, and a
// later Set must not store what was typed before.
TEST_F(ConnectionSettingsTest, ARefusedSetDropsTheTypedPassword) {
  struct Row {
    const char* before;  // stored first; empty for none
    const char* shown;
  };
  for (const Row row : {Row{"", "empty"}, Row{"earlier", "set"}}) {
    SCOPED_TRACE(row.shown);
    std::error_code ignored;
    fs::remove(passwordFile(), ignored);
    if (*row.before) writeFile(passwordFile(), row.before);
    restart();
    buildPanel();
    typePassword("typed-then-refused");
    ftpPort->setText("0");
    settings->Store();
    EXPECT_TRUE(loggedContains("[ConnectionSettings] Not stored: FTP port \"0\""));
    EXPECT_EQ(state->text(), row.shown);
    ftpPort->setText("2121");
    settings->Store();
    EXPECT_EQ(state->text(), row.shown);
    EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), row.before);
    EXPECT_EQ(fs::exists(passwordFile()) ? readFile(passwordFile()) : std::string(), row.before);
    EXPECT_EQ(ConnectionSettings::FtpPort(), 2121);
  }
}

// The stored file is plain text another program may have written ("echo pass > ftp-password" ends
// it in a line break).
TEST_F(ConnectionSettingsTest, AStoredPasswordWithALineBreakIsNeverTheLogin) {
  for (const std::string& stored : std::initializer_list<std::string>{"pass\n", "pass\r\n", "p\r\nDELE x", std::string("p\0x", 3)}) {
    SCOPED_TRACE(testing::PrintToString(stored));
    writeFile(passwordFile(), stored);
    UpLoadFiles::FTPPASSWORD.set("from before");
    restart();
    clearLog();
    buildPanel();
    EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), "");
    EXPECT_EQ(state->text(), ConnectionSettings::kRefusedPasswordState);
    EXPECT_EQ(countLogged("[ConnectionSettings] The stored FTP password holds a line break or NUL and is not used",
                          engine::LogType::Error),
              1);
    EXPECT_FALSE(loggedContains("DELE"));
    // Setting a usable one mends it.
    storeWith("pass");
    EXPECT_EQ(UpLoadFiles::FTPPASSWORD.get(), "pass");
    EXPECT_EQ(state->text(), "set");
  }
}

}  // namespace
