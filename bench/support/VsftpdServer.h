#pragma once
// A real FTP server for the upload benchmark (the tests use pyftpdlib with virtual users, which
// touches no system account): vsftpd in the foreground on its own loopback address (127.0.0.x)
// and a high port, with a passive port range next to it, its protocol log on, and two local users
// made for it alone: one with a password, one whose password is empty (the default login's case).
// Each user's login folder is a folder of the test's own, so what arrived can be read back from
// disk. The server runs in a process group of its own, all of which ends at stop(); the users are
// removed when the fixture goes. Needs root (useradd, chpasswd, vsftpd).
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testing_support {

class VsftpdServer {
 public:
  struct Options {
    // Bytes per second for each transfer (vsftpd's local_max_rate); 0 for no limit.
    long maxRateBytesPerSecond = 0;
  };

  VsftpdServer() : VsftpdServer(Options{}) {}
  explicit VsftpdServer(Options options);
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  // Starts the server and waits for its greeting; throws with its own error text when it cannot.
  void start();
  // Ends the server and every session it has open, at once (as a crash would).
  void stop();
  bool running() const { return pid_ > 0; }

  const std::string& address() const { return address_; }
  int port() const { return port_; }
  // "ftp://127.0.0.x:port/": the client's root.
  std::string rootUrl() const;

  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // Logs in with an empty password.
  const std::string& openUser() const { return openUser_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& openHome() const { return openHome_; }

  // A folder (with its missing parents) or a file in the user's login folder, owned by the user as
  // if it had arrived by FTP; `relative` is taken from the login folder.
  void makeUserFolder(const std::filesystem::path& relative) const;
  void putUserFile(const std::filesystem::path& relative, const std::string& bytes) const;

  // What vsftpd wrote to its protocol log so far.
  std::string protocolLog() const;

 private:
  bool launch(std::string& failure);
  void writeConfig() const;
  void removeUsers();

  Options options_;
  TempDir dir_;
  std::filesystem::path config_;
  std::filesystem::path log_;
  std::filesystem::path errors_;
  std::filesystem::path home_;
  std::filesystem::path openHome_;
  std::string address_;
  int port_ = 0;
  std::string user_;
  std::string password_;
  std::string openUser_;
  bool usersMade_ = false;
  pid_t pid_ = -1;
};

}  // namespace testing_support
