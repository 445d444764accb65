#pragma once
// A real FTP server for the upload benchmark: vsftpd in the foreground on its own loopback address
// (127.0.0.x) and a high port, with a passive port range next to it and its protocol log on. It
// changes no account of the machine: the login is vsftpd's anonymous one ("anonymous", no
// password), confined to a login folder of the benchmark's own, under the unprivileged account
// the vsftpd package made for it ("ftp"); the login may write in the folders made with
// makeUserFolder, not in the login folder itself. What arrived can be read back from
// disk. The server runs in a process group of its own, all of which ends at stop(). Needs root
// (vsftpd's confinement of the login) and the "ftp" account.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace testing_support {

class VsftpdServer {
 public:
  struct Options {
    // Bytes per second for each transfer (vsftpd's anon_max_rate); 0 for no limit.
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

  // The login, whose password is empty.
  static constexpr const char* kUser = "anonymous";
  const std::filesystem::path& home() const { return home_; }

  // A folder (with its missing parents) or a file in the login folder, owned by the login's account
  // as if it had arrived by FTP; `relative` is taken from the login folder.
  void makeUserFolder(const std::filesystem::path& relative) const;
  void putUserFile(const std::filesystem::path& relative, const std::string& bytes) const;

  // What vsftpd wrote to its protocol log so far.
  std::string protocolLog() const;

 private:
  bool launch(std::string& failure);
  void writeConfig() const;
  void giveToLogin(const std::filesystem::path& path) const;

  Options options_;
  TempDir dir_;
  std::filesystem::path config_;
  std::filesystem::path log_;
  std::filesystem::path errors_;
  std::filesystem::path home_;
  std::string address_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testing_support
