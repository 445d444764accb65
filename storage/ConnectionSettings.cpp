#include "storage/ConnectionSettings.h"
#include "engine/PrintableText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/ReadableFile.h"
#include "engine/Utf8.h"
#include "storage/ApiManager.h"
#include "storage/FtpUrl.h"
#include "storage/ServerAddress.h"
#include "storage/SqlNames.h"
#include "storage/UpLoadFiles.h"
#include "storage/WriteDataToSqlite.h"

namespace fs = std::filesystem;

namespace {

// "http://" or "https://", a bare host and an optional port; no path, no trailing "/".
bool UsableBaseUrl(const std::string& url) {
  std::string rest;
  for (const char* scheme : {"http://", "https://"})
    if (url.rfind(scheme, 0) == 0) rest = url.substr(std::string(scheme).size());
  if (rest.empty()) return false;
  const auto colon = rest.find(':');
  if (colon != std::string::npos && !ServerAddress::portOf(rest.substr(colon + 1))) return false;
  return ServerAddress::isBareHost(rest.substr(0, colon));
}

fs::path PasswordPath() { return engine::Paths::dataFolder() / ConnectionSettings::kPasswordFile; }

}  // namespace

void ConnectionSettings::describe(engine::OperationTable<ConnectionSettings>& ops) {
  ops.add("Store", &ConnectionSettings::Store);
}

std::string ConnectionSettings::FtpUser() { return engine::Preferences::getString(kUserKey, kDefaultUser); }

std::string ConnectionSettings::FtpPassword() {
  try {
    return engine::ReadableFile::contents(PasswordPath());
  } catch (const std::exception& e) {
    // No file is the empty password; anything else is said, the password not shown.
    if (!engine::ReadableFile::isMissing(e))
      engine::Log::error(fmt::format("[ConnectionSettings] The FTP password is not read, an empty one is used: {}", e.what()));
    return "";
  }
}

int ConnectionSettings::FtpPort() {
  return engine::Preferences::getInt(kFtpPortKey, kDefaultFtpPort, 1, 65535);
}

int ConnectionSettings::TaskListPort() {
  return engine::Preferences::getInt(kTaskListPortKey, kDefaultTaskListPort, 1, 65535);
}

std::string ConnectionSettings::ApiBaseUrl() {
  const std::string url = engine::Preferences::getString(kApiBaseUrlKey, kDefaultApiBaseUrl);
  // A value another program put there is checked like a typed one.
  return UsableBaseUrl(url) ? url : kDefaultApiBaseUrl;
}

bool ConnectionSettings::WritePassword(const std::string& password) {
  const fs::path file = PasswordPath();
  const fs::path temporary = file.string() + ".new";
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // Owner-only from its creation: the text is never readable by others, not even for a moment.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t written = 0;
  while (ok && written < password.size()) {
    const ssize_t n = ::write(fd, password.data() + written, password.size() - written);
    if (n <= 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) fs::rename(temporary, file, error);
  if (!ok || error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

void ConnectionSettings::ApplyToClients(const std::string& password, bool reportRefusal) {
  UpLoad::UpLoadFiles::FTPUSERNAME.set(FtpUser());
  // A line break would end the PASS command and start another: such a text never reaches the
  // client (a file written by hand may well end in one).
  const bool refused = UpLoad::FtpUrl::HasLineBreakOrNul(password);
  if (refused && reportRefusal)
    engine::Log::error(std::string("[ConnectionSettings] The stored FTP password holds a line break or NUL and is not "
                                   "used (its text is not shown); set it again in the data folder's ") +
                       kPasswordFile + " or on the panel");
  UpLoad::UpLoadFiles::FTPPASSWORD.set(refused ? "" : password);
  if (WriteDataToSqlite::ins) WriteDataToSqlite::ins->DeriveAddresses();
  if (ApiManager::Instance) ApiManager::Instance->baseUrl = ApiBaseUrl();
}

void ConnectionSettings::onCreated() {
  // The password field never keeps what is typed into it.
  if (ftpPassword)
    ftpPassword->onValueChanged().addListener([this](const std::string& text) {
      if (text.empty()) return;
      typedPassword_ = text;
      if (ftpPassword) ftpPassword->setTextWithoutNotify("");
      if (ftpPasswordState) ftpPasswordState->setText("typed, not stored yet");
    });
  if (setButton) setButton->onClick().addListener([this] { Store(); });
  const std::string stored = FtpPassword();
  ShowStored(stored);
  ApplyToClients(stored, true);
}

void ConnectionSettings::onStart() {
  // The other clients may have been made after this component.
  ApplyToClients(FtpPassword());
}

void ConnectionSettings::ShowStored(const std::string& password) {
  if (ftpUser) ftpUser->setTextWithoutNotify(FtpUser());
  if (ftpPort) ftpPort->setTextWithoutNotify(std::to_string(FtpPort()));
  if (taskListPort) taskListPort->setTextWithoutNotify(std::to_string(TaskListPort()));
  if (apiBaseUrl) apiBaseUrl->setTextWithoutNotify(ApiBaseUrl());
  if (ftpPassword) ftpPassword->setTextWithoutNotify("");
  if (ftpPasswordState) ftpPasswordState->setText(PasswordState(password));
}

std::string ConnectionSettings::PasswordState(const std::string& password) {
  if (UpLoad::FtpUrl::HasLineBreakOrNul(password)) return kRefusedPasswordState;
  return password.empty() ? "empty" : "set";
}

void ConnectionSettings::Store() {
  const std::string user = ftpUser ? ftpUser->text() : FtpUser();
  const std::string ftpPortText = ftpPort ? ftpPort->text() : std::to_string(FtpPort());
  const std::string listPortText = taskListPort ? taskListPort->text() : std::to_string(TaskListPort());
  const std::string baseUrl = apiBaseUrl ? apiBaseUrl->text() : ApiBaseUrl();
  std::vector<std::string> refused;
  // A line break in the login would end the FTP command that carries it and start another.
  if (user.empty() || UpLoad::FtpUrl::HasLineBreakOrNul(user) || engine::invalidUtf8At(user) != std::string::npos)
    refused.push_back(fmt::format("FTP user name \"{}\"", engine::printable(user)));
  if (typedPassword_ && UpLoad::FtpUrl::HasLineBreakOrNul(*typedPassword_))
    refused.push_back("FTP password (it holds a line break or NUL; its text is not shown)");
  const auto ftpPortValue = ServerAddress::portOf(ftpPortText);
  if (!ftpPortValue) refused.push_back(fmt::format("FTP port \"{}\"", engine::printable(ftpPortText)));
  const auto listPortValue = ServerAddress::portOf(listPortText);
  if (!listPortValue) refused.push_back(fmt::format("task list port \"{}\"", engine::printable(listPortText)));
  if (!UsableBaseUrl(baseUrl))
    refused.push_back(fmt::format("REST base address \"{}\" (http:// or https://, a bare host, an optional port)",
                                  engine::printable(baseUrl)));
  if (!refused.empty()) {
    std::string list;
    for (const auto& item : refused) list += (list.empty() ? "" : "; ") + item;
    engine::Log::warning("[ConnectionSettings] Not stored: " + list + ". The settings in use stay");
    typedPassword_.reset();
    ShowStored(FtpPassword());
    return;
  }
  if (typedPassword_ && !WritePassword(*typedPassword_)) {
    engine::Log::error("[ConnectionSettings] The FTP password could not be stored in the data folder; nothing changed");
    typedPassword_.reset();
    ShowStored(FtpPassword());
    return;
  }
  typedPassword_.reset();
  engine::Preferences::setString(kUserKey, user);
  engine::Preferences::setInt(kFtpPortKey, *ftpPortValue);
  engine::Preferences::setInt(kTaskListPortKey, *listPortValue);
  engine::Preferences::setString(kApiBaseUrlKey, baseUrl);
  const std::string stored = FtpPassword();
  ApplyToClients(stored);
  ShowStored(stored);
  engine::Log::info(fmt::format(
      "[ConnectionSettings] Stored: FTP user \"{}\", password {}, FTP port {}, task list port {}, REST base {}",
      engine::printable(user), PasswordState(stored), *ftpPortValue, *listPortValue, baseUrl));
}
