#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "tests/support/TempDir.h"

using namespace engine;

TEST(PreferencesTest, ValuesSurviveARestartAndTheFileIsReplacedWhole) {
  testing_support::TempDir dir;
  Paths::setDataFolder(dir.path());
  Preferences::reload();
  Preferences::setString("NtpServerIp", "127.0.0.1");
  Preferences::setInt("ZEDStream.ServerPort", 8888);
  Preferences::setFloat("AvgNetworkDelay", 1.25f);
  Preferences::setString("unicode", "服务器 \"quoted\"");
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
  Preferences::setString("a", "b");
  Preferences::reload();
  EXPECT_EQ(Preferences::getString("a"), "b");
}

TEST(PathsTest, SdcardPathsMapOntoTheStorageRoot) {
  Paths::setStorageRoot("/tmp/root/");
  EXPECT_EQ(Paths::onStorage("/sdcard/Download/x/y.txt"), std::filesystem::path("/tmp/root/Download/x/y.txt"));
  EXPECT_EQ(Paths::onStorage("/sdcard"), std::filesystem::path("/tmp/root"));
  EXPECT_EQ(Paths::onStorage("/sdcardX/a"), std::filesystem::path("/sdcardX/a"));
  EXPECT_EQ(Paths::onStorage("relative"), std::filesystem::path("relative"));
}
