#pragma once
// A small FTP server on 127.0.0.1 for the cases a real one will not produce on request: it keeps
// folders and uploaded files in memory, speaks just enough of the protocol for the client (login,
// PWD, CWD, MKD, DELE, EPSV, TYPE, LIST, STOR, SIZE, REST, QUIT), and can misbehave on purpose:
//   sizeOffset   SIZE reports the stored size plus this (a server whose copy differs);
//   stallData    STOR's data connection is taken and never read (the client's sending stops);
//   silent       a connection is taken and never greeted;
//   refusal      MKD and DELE are answered with this reply (a busy or full server's "450 ..." or
//                "452 ..."), whatever they name.
// One connection at a time, on a thread of its own.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A listening TCP socket on 127.0.0.1 with a port of its own, or -1. `receiveBuffer`, when given,
// is set before listening, so that accepted connections offer a small window from the start.
int ListenOnLoopback(int backlog, int receiveBuffer = 0);
// The port a socket is bound to.
int PortOf(int fd);

class ScriptedFtpServer {
 public:
  struct Options {
    std::int64_t sizeOffset = 0;
    bool stallData = false;
    bool silent = false;
    std::string refusal = {};
  };

  explicit ScriptedFtpServer(Options options);
  ~ScriptedFtpServer();
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  std::string rootUrl() const;
  // A file that arrived complete ("Other/T/a.txt"), or nothing.
  bool hasFile(const std::string& path) const;
  std::string file(const std::string& path) const;
  bool hasFolder(const std::string& path) const;
  // Whether a STOR's data connection has been taken and left unread (stallData).
  bool dataStalled() const { return dataStalled_.load(); }
  // The commands received so far, one per entry, as sent.
  std::vector<std::string> commands() const;

 private:
  void serve();
  void converse(int control);
  bool waitReadable(int fd);
  bool readLine(int fd, std::string& line);
  void holdUntilClosed(int fd);
  std::string resolve(const std::string& cwd, const std::string& name) const;

  Options options_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> dataStalled_{false};
  mutable std::mutex mutex_;
  std::set<std::string> folders_{""};
  std::map<std::string, std::string> files_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace testing_support
