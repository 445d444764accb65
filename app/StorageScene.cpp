// The storage part of the scene: the database and its facade, the statistics panel, the text-file
// helper, the working folders and the recording descriptor.
//
//   Canvas/Storage                          Sqlite_C, Sqlite_S, TxtFileManager, sqliteTest
//   Canvas/Settings                         WriteDataToSqlite
//   Canvas/Settings/ServerAddress           the server address field
//   Canvas/Settings/SetServerAddress        its Set button
//   Canvas/Settings                         ConnectionSettings
//   Canvas/Settings/FtpUser, FtpPassword    the FTP login's fields (the password's is always shown empty)
//   Canvas/Settings/FtpPasswordState        "set", "empty" or "typed, not stored yet"
//   Canvas/Settings/FtpPort, TaskListPort   the collection server's ports
//   Canvas/Settings/ApiBaseUrl              the REST client's base address
//   Canvas/Settings/SetConnection           their Set button
//   Canvas/Statistics                       StatNumber
//   Canvas/Statistics/Search                the search button
//   Canvas/Statistics/List/Content          the day rows (cloned from Canvas/Statistics/Row)
//   Canvas/Statistics/Row                   the row template (inactive): Day, Count, Total, Average
//   Canvas/Upload                           FTPManager (the recording descriptor)
#include "app/SceneParts.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "storage/ConnectionSettings.h"
#include "storage/FTPManager.h"
#include "storage/StatNumber.h"
#include "storage/StatisticsNumber.h"
#include "storage/Sqlite_C.h"
#include "storage/Sqlite_S.h"
#include "storage/TxtFileManager.h"
#include "storage/WriteDataToSqlite.h"
#include "storage/sqliteTest.h"

using namespace engine;

namespace SceneParts {

namespace {

void buildSettings(Scene& scene, SceneObject& canvas) {
  SceneObject& panel = scene.create("Settings", &canvas);
  auto& field = scene.create("ServerAddress", &panel).addComponent<InputField>();
  auto& set = scene.create("SetServerAddress", &panel).addComponent<Button>();
  // The references are in place before the component is created: it fills the field then.
  panel.setActive(false);
  auto& facade = panel.addComponent<WriteDataToSqlite>();
  facade.ftpip = &field;
  facade.setftpbtn = &set;
  auto& connection = panel.addComponent<ConnectionSettings>();
  connection.ftpUser = &scene.create("FtpUser", &panel).addComponent<InputField>();
  connection.ftpPassword = &scene.create("FtpPassword", &panel).addComponent<InputField>();
  connection.ftpPasswordState = &scene.create("FtpPasswordState", &panel).addComponent<Text>();
  connection.ftpPort = &scene.create("FtpPort", &panel).addComponent<InputField>();
  connection.taskListPort = &scene.create("TaskListPort", &panel).addComponent<InputField>();
  connection.apiBaseUrl = &scene.create("ApiBaseUrl", &panel).addComponent<InputField>();
  connection.setButton = &scene.create("SetConnection", &panel).addComponent<Button>();
  panel.setActive(true);
}

void buildStatistics(Scene& scene, SceneObject& canvas) {
  SceneObject& panel = scene.create("Statistics", &canvas);
  auto& search = scene.create("Search", &panel).addComponent<Button>();
  SceneObject& list = scene.create("List", &panel);
  SceneObject& content = scene.create("Content", &list);
  list.addComponent<ScrollView>().setContent(&content);

  SceneObject& row = scene.create("Row", &panel);
  row.setActive(false);
  auto& rowComponent = row.addComponent<StatisticsNumber>();
  rowComponent.TheData = &scene.create("Day", &row).addComponent<Text>();
  rowComponent.AllNumber = &scene.create("Count", &row).addComponent<Text>();
  rowComponent.AllTime = &scene.create("Total", &row).addComponent<Text>();
  rowComponent.AverageTime = &scene.create("Average", &row).addComponent<Text>();

  auto& stat = panel.addComponent<StatNumber>();
  stat.SearchBtn = &search;
  stat.StatParent = &content;
  stat.statisticsRowTemplate = &rowComponent;
}

}  // namespace

void buildStorage(Scene& scene, const AppOptions& /*options*/) {
  SceneObject& canvas = *scene.find("Canvas");

  // First: the database is open and its tables exist before any other component is created.
  SceneObject& storage = scene.create("Storage", &canvas);
  storage.addComponent<Sqlite_C>();
  storage.addComponent<Sqlite_S>();
  storage.addComponent<TxtFileManager>();
  storage.addComponent<sqliteTest>();

  buildSettings(scene, canvas);
  buildStatistics(scene, canvas);

  scene.create("Upload", &canvas).addComponent<FTPManager>();
}

}  // namespace SceneParts
