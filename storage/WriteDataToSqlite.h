#pragma once
// The settings and records facade: the one component through which the application reads and
// writes its stored settings and records in "DataBase". It owns the server-address field with its
// Set button, keeps the address in Table_Config and derives from it the FTP root of the uploads and
// the address of the collection-task list; it stores the robot console's UDP target and adds one
// row per finished recording; at start it adds the rows of recordings that were never closed (see
// RecordingRowRecovery). Main thread only. Database errors are logged by the database layer
// and passed on to the caller; a recording's row is written on a thread of its own
// (RecordingRowWriter), so its errors are logged only.
#include <memory>
#include <string>
#include <vector>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "storage/RecordingRowWriter.h"

class WriteDataToSqlite : public engine::Component {
  ENGINE_COMPONENT(WriteDataToSqlite)
 public:
  static inline WriteDataToSqlite* ins = nullptr;

  // Set in the scene.
  engine::Ref<engine::InputField> ftpip;
  engine::Ref<engine::Button> setftpbtn;
  // The server address in use; the collection server's default LAN address until one is stored.
  std::string Server_IP = "127.0.0.1";

  // Loads the stored address (row "0" of Table_Config) into the field and Server_IP, then derives
  // the FTP root and the task-list address.
  void GetIPData();
  // Stores the address in row "0" (inserted when missing, otherwise updated). An address that is
  // not a bare host is refused with a log line and nothing is stored.
  void SetIPData(const std::string& value);
  // Hands one row for Table_RecordData to the row writer and returns at once: the press that stops
  // a recording does not wait for the disk. An id already stored fails there with SQLite's
  // primary-key error, logged at error level; the earlier row stays.
  void RecordData(const std::string& id, const std::string& datetime, const std::string& duratime);
  // Whether a row handed to RecordData is not yet in the table: until it is, the recording does
  // not count as closed for the upload.
  bool RecordRowsPending() const;
  // Returns once every row handed to RecordData is in the table (or its failure logged): for the
  // readers of Table_RecordData on the main thread, so that they see the recording just stopped.
  void WaitForRecordRows() const;
  // Stores the UDP target in row `id` of Table_UDPConfig (inserted when missing, otherwise updated).
  void SetUDPConfig(const std::string& ip, const std::string& port, const std::string& other, const std::string& id);
  // The stored target [ID, IP, Port, Other] of row "0": true when it is stored, false (and an
  // empty list) otherwise.
  bool GetUDPConfig(std::vector<std::string>& udpconfig);

  static void describe(engine::OperationTable<WriteDataToSqlite>& ops);

  // Where the recording folders are, one folder per task.
  static constexpr const char* kDownloadFolder = "/sdcard/Download/";

  // With the ports of the connection settings; the default FTP port is left out of the URL.
  static std::string FtpRootOf(const std::string& address);
  static std::string TaskListUrlOf(const std::string& address);

  // Puts the address in use, with the ports of the connection settings, into the FTP root and the
  // task list's address.
  void DeriveAddresses();

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  // The field-edit step, on every change of the field's text.
  void OnAddressEdited(const std::string& text);
  static bool Acceptable(const std::string& address);

  // Made at the first recording's row; its destruction writes what is still handed over.
  std::unique_ptr<RecordingRowWriter> recordRows_;
};
