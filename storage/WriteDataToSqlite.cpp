#include "storage/WriteDataToSqlite.h"
#include "engine/PrintableText.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "storage/ConnectionSettings.h"
#include "storage/GetHTTPData.h"
#include "storage/RecordingRowRecovery.h"
#include "storage/ServerAddress.h"
#include "storage/SqlNames.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_Config.h"
#include "storage/Table_RecordData.h"
#include "storage/Table_UDPConfig.h"
#include "storage/UpLoadFiles.h"

namespace {

Sqlite_C& database() {
  if (!Sqlite_C::Single) throw std::logic_error("the database component Sqlite_C is not in the scene");
  return *Sqlite_C::Single;
}

}  // namespace

void WriteDataToSqlite::describe(engine::OperationTable<WriteDataToSqlite>& ops) {
  ops.add("SetIPData", &WriteDataToSqlite::SetIPData);
  ops.add("SetUDPConfig", &WriteDataToSqlite::SetUDPConfig);
}

void WriteDataToSqlite::onCreated() {
  ins = this;
  if (ftpip) ftpip->setTextWithoutNotify(Server_IP);
}

void WriteDataToSqlite::onStart() {
  GetIPData();
  RecordingRowRecovery::Recover(database(), engine::Paths::onStorage(kDownloadFolder));
  // After the load, so that putting the stored address into the field is not taken for an edit.
  if (ftpip) ftpip->onValueChanged().addListener([this](const std::string& text) { OnAddressEdited(text); });
  if (setftpbtn)
    setftpbtn->onClick().addListener([this] {
      if (ftpip) SetIPData(ftpip->text());
    });
}

void WriteDataToSqlite::onDestroyed() {
  recordRows_.reset();
  if (ins == this) ins = nullptr;
}

std::string WriteDataToSqlite::FtpRootOf(const std::string& address) {
  const int port = ConnectionSettings::FtpPort();
  std::string root = "ftp://";
  root += address;
  if (port != ConnectionSettings::kDefaultFtpPort) {
    root += ':';
    root += std::to_string(port);
  }
  root += '/';
  return root;
}

std::string WriteDataToSqlite::TaskListUrlOf(const std::string& address) {
  std::string url = "http://";
  url += address;
  url += ':';
  url += std::to_string(ConnectionSettings::TaskListPort());
  url += "/api/upload-tasks?cur_page=1&page_size=20";
  return url;
}

bool WriteDataToSqlite::Acceptable(const std::string& address) {
  if (ServerAddress::isBareHost(address)) return true;
  engine::Log::warning(fmt::format(
      "Server address \"{}\" refused: only a bare IPv4 address or host name is taken; the address in use stays",
      engine::printable(address)));
  return false;
}

void WriteDataToSqlite::DeriveAddresses() {
  UpLoad::UpLoadFiles::FTPCONSTR.set(FtpRootOf(Server_IP));
  if (GetHTTPData::ins) GetHTTPData::ins->url = TaskListUrlOf(Server_IP);
}

void WriteDataToSqlite::GetIPData() {
  Sqlite_C& db = database();
  if (db.GetCount<Table_Config>(Sqlite_C::kDataBase) > 0) {
    const std::vector<std::string> row = db.TabToList<Table_Config>(Sqlite_C::kDataBase, "0");
    // A stored address reaches the URLs too; one that another client put there is checked alike.
    if (row.size() >= 2 && Acceptable(row[1])) {
      if (ftpip) ftpip->setText(row[1]);
      Server_IP = row[1];
    }
  }
  DeriveAddresses();
}

void WriteDataToSqlite::OnAddressEdited(const std::string& text) {
  if (!Acceptable(text)) return;
  Server_IP = text;
  DeriveAddresses();
  engine::Log::error("FTP Path：" + FtpRootOf(Server_IP));
}

void WriteDataToSqlite::SetIPData(const std::string& value) {
  if (!Acceptable(value)) return;
  Sqlite_C& db = database();
  if (db.TabToList<Table_Config>(Sqlite_C::kDataBase, "0").empty())
    db.InsertValues<Table_Config>(Sqlite_C::kDataBase, {"0", value, "0"});
  else
    db.UpdateData<Table_Config>(Sqlite_C::kDataBase, {"FTP"}, {value}, "ID", "=", "0");
}

void WriteDataToSqlite::RecordData(const std::string& id, const std::string& datetime, const std::string& duratime) {
  database();  // the same error as every other operation when the database is not in the scene
  if (!recordRows_) recordRows_ = std::make_unique<RecordingRowWriter>(Sqlite_C::DataBaseConnectionString());
  recordRows_->Add({id, datetime, duratime});
}

bool WriteDataToSqlite::RecordRowsPending() const { return recordRows_ && recordRows_->Pending(); }

void WriteDataToSqlite::WaitForRecordRows() const {
  if (recordRows_) recordRows_->WaitUntilWritten();
}

void WriteDataToSqlite::SetUDPConfig(const std::string& ip, const std::string& port, const std::string& other,
                                     const std::string& id) {
  Sqlite_C& db = database();
  if (db.TabToList<Table_UDPConfig>(Sqlite_C::kDataBase, id).empty())
    db.InsertValues<Table_UDPConfig>(Sqlite_C::kDataBase, {id, ip, port, other});
  else
    db.UpdateData<Table_UDPConfig>(Sqlite_C::kDataBase, {"IP", "Port", "Other"}, {ip, port, other}, "ID", "=", id);
}

bool WriteDataToSqlite::GetUDPConfig(std::vector<std::string>& udpconfig) {
  udpconfig.clear();
  std::vector<std::string> row = database().TabToList<Table_UDPConfig>(Sqlite_C::kDataBase, "0");
  if (row.empty()) return false;
  udpconfig = std::move(row);
  return true;
}
