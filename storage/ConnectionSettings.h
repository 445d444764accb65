#pragma once
// The collection server's connection settings besides its address: the FTP login (user name and
// password), the FTP port, the collection-task list's port and the REST client's base address.
// Each is a stored setting with the value that was built in before as its default; the panel's
// fields show them and its Set button stores and applies what was typed.
//
// The password is a secret: it is kept in a file of its own in the data folder that only the
// owner may read (the other settings go to the preferences), and it is never shown, logged or
// put into an error text. Its field is emptied the moment a text is typed into it (the text is
// held for the next Set), and a label says only whether a password is set.
//
// Main thread only; the FTP client's login is handed over through its locked fields.
#include <optional>
#include <string>

#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/InputField.h"
#include "engine/panels/Text.h"

class ConnectionSettings : public engine::Component {
  ENGINE_COMPONENT(ConnectionSettings)
 public:
  static constexpr const char* kUserKey = "FtpUserName";
  static constexpr const char* kFtpPortKey = "FtpPort";
  static constexpr const char* kTaskListPortKey = "TaskListPort";
  static constexpr const char* kApiBaseUrlKey = "ApiBaseUrl";
  static constexpr const char* kPasswordFile = "ftp-password";
  static constexpr const char* kDefaultUser = "user";
  static constexpr int kDefaultFtpPort = 21;
  static constexpr int kDefaultTaskListPort = 18888;
  static constexpr const char* kDefaultApiBaseUrl = "http://127.0.0.1:5000";
  // The state shown for a stored password that holds a line break or NUL: it is not used.
  static constexpr const char* kRefusedPasswordState = "not usable, set it again";

  // Set in the scene.
  engine::Ref<engine::InputField> ftpUser;
  engine::Ref<engine::InputField> ftpPassword;
  engine::Ref<engine::Text> ftpPasswordState;  // "set", "empty" or kRefusedPasswordState
  engine::Ref<engine::InputField> ftpPort;
  engine::Ref<engine::InputField> taskListPort;
  engine::Ref<engine::InputField> apiBaseUrl;
  engine::Ref<engine::Button> setButton;

  // The stored values, or the defaults.
  static std::string FtpUser();
  static std::string FtpPassword();
  static int FtpPort();
  static int TaskListPort();
  static std::string ApiBaseUrl();

  // Checks every field; when all are usable, stores them and applies them to the FTP client, the
  // derived addresses and the REST client. Otherwise a warning names the fields refused and
  // nothing changes.
  void Store();

  static void describe(engine::OperationTable<ConnectionSettings>& ops);

 protected:
  void onCreated() override;
  void onStart() override;

 private:
  // Each takes the stored password as read once by its caller (FtpPassword). An unusable one is
  // logged when `reportRefusal` (once, at creation).
  static void ApplyToClients(const std::string& password, bool reportRefusal = false);
  static std::string PasswordState(const std::string& password);
  void ShowStored(const std::string& password);
  static bool WritePassword(const std::string& password);

  // A password typed since the last Set.
  std::optional<std::string> typedPassword_;
};
