// The FTP client against a real FTP server on loopback (with users of its own): byte-exact uploads, remote folders, downloads,
// sizes and deletes, and the failures that concern the client itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "storage/FtpConnection.h"
#include "storage/UpLoadFiles.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PyFtpServer.h"
#include "tests/support/ScriptedFtpServer.h"

using namespace testing_support;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;

namespace {

std::string allByteValues(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

std::string randomBytes(std::size_t length, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i + 8 <= length; i += 8) {
    const auto word = generator();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

class FtpUploadTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    startServer(options());
    // libcurl counts the login in the connect time-out, and a refused login takes the server's
    // failure delay (2-3 s): generous limits, so that a loaded machine still gets the answers.
    UpLoadFiles::SetLimits({30000, 30, 1024, 30});
  }
  void TearDown() override {
    server.reset();
    UpLoadFiles::FTPCONSTR.set("");
    UpLoadFiles::FTPUSERNAME.set("user");
    UpLoadFiles::FTPPASSWORD.set("");
    UpLoadFiles::SetLimits({});
    EngineFixture::TearDown();
  }
  virtual PyFtpServer::Options options() { return {}; }
  // A server in place of the one before, and the client's login to it.
  void startServer(PyFtpServer::Options options) {
    server = std::make_unique<PyFtpServer>(options);
    server->start();
    UpLoadFiles::FTPCONSTR.set(server->rootUrl());
    UpLoadFiles::FTPUSERNAME.set(server->user());
    UpLoadFiles::FTPPASSWORD.set(server->password());
  }

  fs::path local(const std::string& name, const std::string& bytes) {
    const fs::path file = temp_ / "local" / name;
    writeFile(file, bytes);
    return file;
  }
  bool errorLogged(const std::string& part) { return loggedContains(part, engine::LogType::Error); }
  bool secretLogged() {
    for (const auto& m : logged())
      if (m.text.find(server->password()) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<PyFtpServer> server;
  std::atomic<float> progress{-1.0f};
  std::atomic<bool> done{true};
};

TEST_F(FtpUploadTest, UploadsArriveByteExactWithTheirProgress) {
  struct Case {
    std::string name;
    std::string bytes;
    float finalProgress;
  };
  const Case cases[] = {
      // Longer than one read chunk of any size in use, and not a multiple of one.
      {"trackingData_2026-01-02-03-04-05.txt", allByteValues(3 * 65536 + 2048 + 17), 100.0f},
      // Nothing to send: the percentage stays 0 and is never the result of 0 / 0.
      {"AudioRecord_2026-01-02-03-04-05.wav", "", 0.0f},
      {"CameraRecord_2026-01-02-03-04-05.mp4", randomBytes(48 * 1024 * 1024, 7), 100.0f},
  };
  const std::string folder = "Task7/2026-01-02-03-04-05-SN1/";
  // The upload makes the recording's folder; the task folder is made before, as its caller does.
  ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "Task7"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    const fs::path file = local(c.name, c.bytes);
    ASSERT_TRUE(UpLoadFiles::UploadFiles(folder, file.string(), c.name, progress, done));
    EXPECT_TRUE(done);
    EXPECT_FALSE(std::isnan(progress.load()) || std::isinf(progress.load()));
    EXPECT_FLOAT_EQ(progress, c.finalProgress);
    EXPECT_LE(UpLoadFiles::uploadProgress.load(), 100.0f);
    EXPECT_TRUE(errorLogged("Upload " + c.name + " Finish"));

    const fs::path arrived = server->home() / folder / c.name;
    ASSERT_TRUE(fs::exists(arrived));
    EXPECT_EQ(fs::file_size(arrived), c.bytes.size());
    EXPECT_TRUE(readFile(arrived) == c.bytes) << "the server's copy differs from the local file";
    EXPECT_EQ(UpLoadFiles::GetFileSize(server->rootUrl() + folder + c.name), static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_TRUE(fs::exists(file)) << "the client never deletes the local file";
  }
  // The first upload made the folders; the later ones found them by listing.
  EXPECT_TRUE(loggedContains("已存在", engine::LogType::Info));
  const std::string protocol = server->protocolLog();
  EXPECT_NE(protocol.find("\"TYPE I\""), std::string::npos);
  EXPECT_NE(protocol.find("\"STOR CameraRecord_2026-01-02-03-04-05.mp4\""), std::string::npos);
  EXPECT_FALSE(secretLogged());
}

TEST_F(FtpUploadTest, PathsAreRelativeToTheLoginFolderWhateverTheSlashes) {
  const std::string name = "a b#1%2 数据.txt";
  const fs::path file = local("plain.txt", "content");
  // The folder made by the upload's own MakeDir, named as the upload's callers join it.
  ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "Other/2026-01-02-03-04-05-SN1"));
  ASSERT_TRUE(UpLoadFiles::UploadFiles("Other/2026-01-02-03-04-05-SN1/", file.string(), name, progress, done));
  EXPECT_EQ(readFile(server->home() / "Other" / "2026-01-02-03-04-05-SN1" / name), "content");
  ASSERT_TRUE(UpLoadFiles::UploadFiles("//Other//2026-01-02-03-04-05-SN1//", file.string(), "second.txt", progress, done));
  EXPECT_TRUE(fs::exists(server->home() / "Other" / "2026-01-02-03-04-05-SN1" / "second.txt"));
  EXPECT_FALSE(fs::exists("/Other")) << "a doubled slash is not the server's root folder";
}

TEST_F(FtpUploadTest, LineBreaksAndParentFoldersInPathsAreRefusedBeforeAnythingIsSent) {
  const fs::path file = local("plain.txt", "content");
  clearLog();
  EXPECT_FALSE(UpLoadFiles::MakeDir("x\r\nDELE victim"));
  EXPECT_TRUE(errorLogged("Cannot upload due to: "));
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "y\nRMD victim"));
  EXPECT_TRUE(errorLogged("Error occurred while creating folder: "));
  EXPECT_FALSE(UpLoadFiles::MakeDir("../escape"));
  EXPECT_THROW(UpLoadFiles::UploadFiles("ok/", file.string(), std::string("z") + '\0' + "x", progress, done),
               std::exception);
  EXPECT_FALSE(UpLoadFiles::DeleteFtpFile("victim\r\nDELE other"));

  const std::string protocol = server->protocolLog();
  EXPECT_EQ(protocol.find("DELE"), std::string::npos);
  EXPECT_EQ(protocol.find("RMD"), std::string::npos);
  EXPECT_FALSE(fs::exists(server->home().parent_path() / "escape"));
  EXPECT_FALSE(fs::exists(server->home() / "ok" / "z"));
}

// A shared connection that a request left in a folder: the next requests' paths still start at
// the login folder, and the login happened once.
TEST_F(FtpUploadTest, OverOneConnectionPathsStayRelativeToTheLoginFolder) {
  const fs::path file = local("plain.txt", "content");
  {
    UpLoad::FtpConnection connection;
    const UpLoad::FtpConnection::Scope scope(connection);
    ASSERT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "A"));
    ASSERT_TRUE(UpLoadFiles::UploadFiles("A/B/", file.string(), "one.txt", progress, done));
    EXPECT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "C"));
    EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "A")) << "there already";
    ASSERT_TRUE(UpLoadFiles::UploadFiles("A/B/", file.string(), "two.txt", progress, done));
    EXPECT_TRUE(UpLoadFiles::MakeDir("D"));
    EXPECT_TRUE(UpLoadFiles::DeleteFtpFile("A/B/one.txt"));
    EXPECT_EQ(UpLoadFiles::GetFileSize(server->rootUrl() + "A/B/two.txt"), 7);
    EXPECT_TRUE(UpLoadFiles::CreateFolderOnFTP("/", "E"));
  }
  for (const char* folder : {"A/B", "C", "D", "E"}) EXPECT_TRUE(fs::is_directory(server->home() / folder)) << folder;
  for (const char* stray : {"A/B/C", "A/B/D", "A/B/E", "A/B/A"}) EXPECT_FALSE(fs::exists(server->home() / stray)) << stray;
  EXPECT_FALSE(fs::exists(server->home() / "A" / "B" / "one.txt"));
  EXPECT_EQ(readFile(server->home() / "A" / "B" / "two.txt"), "content");
  const std::string protocol = server->protocolLog();
  std::size_t logins = 0;
  for (auto at = protocol.find("\"USER "); at != std::string::npos; at = protocol.find("\"USER ", at + 1)) ++logins;
  EXPECT_EQ(logins, 1u) << protocol;
}

TEST_F(FtpUploadTest, FolderChecksDoNotTrustAListingOfAMissingFolder) {
  const std::string root = server->rootUrl();
  // Some servers answer "LIST missing" with 150 and 226; the check must still see it as missing.
  EXPECT_FALSE(UpLoadFiles::DirectoryIsExist(root + "missing/"));
  EXPECT_FALSE(UpLoadFiles::GetFileList(root + "missing/").has_value());
  fs::create_directories(server->home() / "empty");
  EXPECT_TRUE(UpLoadFiles::DirectoryIsExist(root + "empty/"));
  EXPECT_EQ(UpLoadFiles::GetFileList(root + "empty/"), std::vector<std::string>{""});
  writeFile(server->home() / "full" / "one.txt", "1");
  writeFile(server->home() / "full" / "two.txt", "22");
  const auto lines = UpLoadFiles::GetFileList(root + "full//");
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_NE((*lines)[0].find("one.txt"), std::string::npos);
  EXPECT_EQ((*lines)[0].find('\r'), std::string::npos);
  EXPECT_EQ(lines->back(), "");
  // A file is not a folder.
  EXPECT_FALSE(UpLoadFiles::DirectoryIsExist(root + "full/one.txt"));
}

TEST_F(FtpUploadTest, MakingFoldersThatAreThereOrCannotBeMade) {
  clearLog();
  EXPECT_TRUE(UpLoadFiles::MakeDir("made"));
  EXPECT_TRUE(fs::is_directory(server->home() / "made"));
  EXPECT_FALSE(loggedContains("已存在"));
  EXPECT_TRUE(UpLoadFiles::MakeDir("made/"));
  EXPECT_TRUE(loggedContains("已存在", engine::LogType::Info));

  clearLog();
  // 550 for a folder that is there and for one whose parent is missing: false, no log line.
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "made"));
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "nowhere/child"));
  EXPECT_FALSE(errorLogged("FTP error"));
  // MakeDir makes one level only and says why it could not.
  EXPECT_FALSE(UpLoadFiles::MakeDir("nowhere/child"));
  EXPECT_TRUE(errorLogged("Cannot upload due to: "));
  EXPECT_TRUE(errorLogged("550"));
  EXPECT_FALSE(fs::exists(server->home() / "nowhere"));
}

TEST_F(FtpUploadTest, TheRootNotSetYetMakesEveryRequestFail) {
  UpLoadFiles::FTPCONSTR.set("");
  const fs::path file = local("plain.txt", "content");
  clearLog();
  EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Other"));
  EXPECT_TRUE(errorLogged("Error occurred while creating folder: "));
  EXPECT_FALSE(UpLoadFiles::UploadFiles("Other/T/", file.string(), "plain.txt", progress, done));
  EXPECT_TRUE(errorLogged("Cannot upload due to: "));
  EXPECT_TRUE(errorLogged("Upload plain.txt failed: "));
  EXPECT_FALSE(done);
  EXPECT_EQ(UpLoadFiles::GetFileSize("/plain.txt"), 0);
}

TEST_F(FtpUploadTest, TheDefaultLoginWithAnEmptyPasswordWorks) {
  UpLoadFiles::FTPUSERNAME.set(server->openUser());
  UpLoadFiles::FTPPASSWORD.set("");
  const fs::path file = local("plain.txt", "content");
  ASSERT_TRUE(UpLoadFiles::UploadFiles("Other/", file.string(), "plain.txt", progress, done));
  EXPECT_EQ(readFile(server->openHome() / "Other" / "plain.txt"), "content");
}

TEST_F(FtpUploadTest, FailuresKeepTheLocalFileAndSayWhy) {
  struct Row {
    std::string name;
    std::function<void()> arrange;
    std::string folder;
    bool sent;
    std::string logged;  // an error-level line holding this, or empty for none
  };
  const std::string bytes = allByteValues(100000);
  const Row rows[] = {
      {"server down", [&] { server->stop(); }, "Task/T1/", false, "(Connection refused)"},
      {"wrong password", [&] { UpLoadFiles::FTPPASSWORD.set("not-" + server->password()); }, "Task/T2/", false,
       "530"},
      {"folder already there",
       [&] { server->putUserFile("Task/T3/earlier.txt", "earlier"); }, "Task/T3/", true, ""},
      {"STOR refused",
       [&] {
         // The login's user may list this folder but not write into it.
         server->makeReadOnly("locked");
       },
       // The server's own words, not those of its answer to the QUIT after the failure.
       "locked/", false, "(550 Not enough privileges.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server->start();
    UpLoadFiles::FTPPASSWORD.set(server->password());
    UpLoadFiles::FTPCONSTR.set(server->rootUrl());
    const fs::path file = local("upload.bin", bytes);
    server->makeUserFolder("Task");
    row.arrange();
    clearLog();
    const bool sent = UpLoadFiles::UploadFiles(row.folder, file.string(), "upload.bin", progress, done);
    EXPECT_EQ(sent, row.sent);
    EXPECT_EQ(done.load(), row.sent);
    EXPECT_TRUE(readFile(file) == bytes) << "the local file is untouched";
    const fs::path arrived = server->home() / row.folder / "upload.bin";
    if (row.sent) {
      EXPECT_TRUE(readFile(arrived) == bytes);
      EXPECT_EQ(readFile(server->home() / row.folder / "earlier.txt"), "earlier");
      EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", row.folder)) << "already there";
      EXPECT_FALSE(errorLogged("FTP error"));
    } else {
      EXPECT_FALSE(fs::exists(arrived));
      EXPECT_FALSE(errorLogged("Finish"));
      // Each failed file by its name and the reason, in words of the upload.
      EXPECT_TRUE(errorLogged("Upload upload.bin failed: "));
      EXPECT_FALSE(errorLogged("download"));
    }
    if (!row.logged.empty()) {
      EXPECT_TRUE(errorLogged(row.logged));
    }
    EXPECT_FALSE(secretLogged());
  }
}

TEST_F(FtpUploadTest, DownloadsSizesAndDeletes) {
  const std::string bytes = allByteValues(70000);
  server->putUserFile("files/testFTP.txt", bytes);
  server->putUserFile("files/empty.txt", "");
  const fs::path into = temp_ / "downloads";
  fs::create_directories(into);
  writeFile(into / "testFTP.txt", "stale");

  ASSERT_TRUE(UpLoadFiles::Download("/files\\testFTP.txt", into.string(), "remote/testFTP.txt"));
  EXPECT_TRUE(readFile(into / "testFTP.txt") == bytes);
  EXPECT_FLOAT_EQ(UpLoadFiles::downloadProgress, 100.0f);
  ASSERT_TRUE(UpLoadFiles::Download("files/empty.txt", "我的电脑\\" + into.string(), "empty.txt"));
  EXPECT_TRUE(fs::exists(into / "empty.txt"));
  EXPECT_EQ(fs::file_size(into / "empty.txt"), 0u);

  clearLog();
  writeFile(into / "gone.txt", "old copy");
  EXPECT_FALSE(UpLoadFiles::Download("files/gone.txt", into.string(), "gone.txt"));
  EXPECT_TRUE(errorLogged("Cannot download due to: {0}"));
  EXPECT_FALSE(fs::exists(into / "gone.txt"));

  // A local failure names the system's reason.
  clearLog();
  writeFile(temp_ / "not-a-folder", "");
  EXPECT_FALSE(UpLoadFiles::Download("files/testFTP.txt", (temp_ / "not-a-folder").string(), "testFTP.txt"));
  EXPECT_TRUE(errorLogged("Cannot download due to: {0}the local file could not be made: Not a directory"));

  const std::string root = server->rootUrl();
  EXPECT_EQ(UpLoadFiles::GetFileSize(root + "files/testFTP.txt"), 70000);
  clearLog();
  EXPECT_EQ(UpLoadFiles::GetFileSize(root + "files/gone.txt"), 0);
  EXPECT_TRUE(errorLogged("")) << "a failed size request is logged";

  EXPECT_TRUE(UpLoadFiles::DeleteFtpFile("/files/testFTP.txt"));
  EXPECT_FALSE(fs::exists(server->home() / "files" / "testFTP.txt"));
  EXPECT_FALSE(UpLoadFiles::DeleteFtpFile("/files/testFTP.txt"));
}

// A server that is busy or out of space answers MKD and DELE with a 4xx reply: a folder not made and
// a file not deleted, whether the request has a connection of its own or shares one.
class FtpRefusalTest : public EngineFixture {
 protected:
  void TearDown() override {
    UpLoadFiles::FTPCONSTR.set("");
    UpLoadFiles::SetLimits({});
    EngineFixture::TearDown();
  }
};

TEST_F(FtpRefusalTest, ATransientRefusalOfMkdOrDeleIsAFailure) {
  for (const char* refusal : {"450 busy, try later", "452 no space left on the device", "550 not allowed"}) {
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(refusal) + (shared ? ", one connection" : ", a connection each"));
      clearLog();
      ScriptedFtpServer server({.refusal = refusal});
      UpLoadFiles::FTPCONSTR.set(server.rootUrl());
      UpLoadFiles::SetLimits({30000, 30, 1024, 30});
      std::optional<UpLoad::FtpConnection> connection;
      std::optional<UpLoad::FtpConnection::Scope> scope;
      if (shared) {
        connection.emplace();
        scope.emplace(*connection);
      }
      EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Task"));
      EXPECT_FALSE(UpLoadFiles::MakeDir("Other"));
      EXPECT_FALSE(UpLoadFiles::DeleteFtpFile("Other/a.txt"));
      EXPECT_FALSE(server.hasFolder("Task"));
      EXPECT_TRUE(loggedContains("Cannot upload due to: ")) << "MakeDir says why";
      if (std::string(refusal).rfind("550", 0) != 0) {
        EXPECT_TRUE(loggedContains(std::string("FTP error: ")));
        EXPECT_TRUE(loggedContains(refusal)) << "the server's own words";
      }
    }
  }
}

// The client's own check, whatever its callers let through: libcurl sends a password as it is, so
// "p\r\nDELE x" would reach the server as two commands.
TEST_F(FtpRefusalTest, ALoginWithALineBreakNeverReachesTheServer) {
  const fs::path file = temp_ / "a.txt";
  writeFile(file, "a");
  for (const auto& [user, password] : {std::pair<std::string, std::string>{"user", "p\r\nDELE victim"},
                                       {"user", "p\nDELE victim"}, {"user", "p\rDELE victim"},
                                       {"user\r\nDELE victim", ""}, {"user", std::string("p\0x", 3)}}) {
    SCOPED_TRACE(testing::PrintToString(user + "/" + password));
    ScriptedFtpServer server({});
    UpLoadFiles::FTPCONSTR.set(server.rootUrl());
    UpLoadFiles::FTPUSERNAME.set(user);
    UpLoadFiles::FTPPASSWORD.set(password);
    UpLoadFiles::SetLimits({30000, 30, 1024, 30});
    clearLog();
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    EXPECT_FALSE(UpLoadFiles::CreateFolderOnFTP("/", "Task"));
    EXPECT_FALSE(UpLoadFiles::UploadFiles("Task/", file.string(), "a.txt", progress, done));
    EXPECT_FALSE(UpLoadFiles::DeleteFtpFile("Task/a.txt"));
    EXPECT_TRUE(loggedContains("holds a CR, LF or NUL character"));
    EXPECT_FALSE(loggedContains("victim"));
    for (const auto& command : server.commands()) {
      EXPECT_EQ(command.find("DELE"), std::string::npos) << command;
      EXPECT_NE(command.rfind("PASS", 0), 0u) << "no login was tried";
    }
  }
  UpLoadFiles::FTPUSERNAME.set("user");
  UpLoadFiles::FTPPASSWORD.set("");
}

// Each case starts a throttled server of its own.
class FtpThrottledThreaded : public FtpUploadTest {};

// Killed while the client still writes the file (a large one), or once all of it sits in the
// connection's buffers and the client waits for the server's reply (a small one): either way the
// upload fails soon, and the reason given is what happened, not a stale error number.
TEST_F(FtpThrottledThreaded, AServerKilledDuringATransferFailsTheUploadWithoutHanging) {
  struct Case {
    std::size_t size;
    long rate;
    std::size_t strikeAt;  // bytes on the server's disk
    const char* cause;
  };
  for (const Case c : {Case{24 * 1024 * 1024, 256 * 1024, 256 * 1024, "Connection reset by peer"},
                       Case{200 * 1000, 16 * 1024, 16 * 1024, "the server closed the connection before its reply"}}) {
    SCOPED_TRACE(c.size);
    startServer({.maxRateBytesPerSecond = c.rate});
    clearLog();
    const std::string bytes = randomBytes(c.size, 3);
    const fs::path file = local("CameraRecord.mp4", bytes);
    server->makeUserFolder("Task");
    const fs::path arrived = server->home() / "Task" / "T" / "CameraRecord.mp4";
    std::error_code ignored;
    fs::remove(arrived, ignored);
    auto upload = std::async(std::launch::async, [&] {
      return UpLoadFiles::UploadFiles("Task/T/", file.string(), "CameraRecord.mp4", progress, done);
    });
    // Wait until the throttled transfer is under way on the server's side.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && (!fs::exists(arrived) || fs::file_size(arrived) < c.strikeAt))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(arrived));
    const auto killedAt = std::chrono::steady_clock::now();
    server->stop();
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, std::chrono::seconds(12));
    EXPECT_FALSE(upload.get());
    EXPECT_FALSE(done);
    EXPECT_LE(progress.load(), UpLoadFiles::kBeforeConfirmation) << "the percentage reached stays, short of 100";
    EXPECT_TRUE(errorLogged("Upload CameraRecord.mp4 failed: "));
    EXPECT_TRUE(errorLogged(c.cause));
    EXPECT_FALSE(loggedContains("errno")) << "a stale error number names no cause";
    EXPECT_LT(fs::file_size(arrived), bytes.size());
    EXPECT_TRUE(readFile(file) == bytes);
    EXPECT_FALSE(errorLogged("Finish"));
  }
}

// Links slower than the server's reply limit allows for a whole file: a file that needs several
// times the limits arrives, the percentage never counts more than the server holds, and after a
// failure it shows what the server kept where the server can tell.
class FtpSlowLinkThreaded : public FtpUploadTest {
 protected:
  // A server of the test's own in place of the fixture's, with the upload's task folder.
  void startServerWithTask(PyFtpServer::Options options) {
    startServer(options);
    server->makeUserFolder("Task");
  }
  // What the server has written of the file so far.
  std::int64_t onDisk() const {
    std::error_code error;
    const auto size = fs::file_size(server->home() / "Task" / "T" / "AudioRecord.wav", error);
    return error ? 0 : static_cast<std::int64_t>(size);
  }
  // The upload on a thread of its own; meanwhile, every few milliseconds, the percentage shown is
  // checked against what the server's side holds: its disk, the piece it may hold before writing,
  // and what its host has taken in but the server has not read (each read after the percentage, so
  // never behind it). `strikeAt` (when given) ends the server once it has written that many bytes;
  // it is frozen first, so that what its host had taken in can be counted before it is lost.
  bool uploadWatched(const std::string& bytes, std::int64_t strikeAt = -1) {
    const fs::path file = temp_ / "local" / "AudioRecord.wav";
    writeFile(file, bytes);
    const auto total = static_cast<std::int64_t>(bytes.size());
    auto upload = std::async(std::launch::async, [&] {
      return UpLoadFiles::UploadFiles("Task/T/", file.string(), "AudioRecord.wav", progress, done);
    });
    std::int64_t queuedAtStrike = 0;
    while (upload.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      const float shown = progress.load();
      const std::int64_t queued = server->running() ? server->receiveQueueBytes() : queuedAtStrike;
      const std::int64_t written = onDisk();
      if (shown > UpLoadFiles::Percentage(written + PyFtpServer::kUnwrittenPieceBytes + queued, total)) {
        ++overstated;
        mostAhead = std::max(mostAhead, static_cast<double>(shown) - UpLoadFiles::Percentage(written, total));
      }
      if (strikeAt >= 0 && written >= strikeAt && server->running()) {
        queuedAtStrike = server->freezeAndSettle();
        server->stop();
      }
    }
    held = onDisk() + PyFtpServer::kUnwrittenPieceBytes + queuedAtStrike;
    return upload.get();
  }
  int overstated = 0;
  double mostAhead = 0;  // percent, over what the server had written
  std::int64_t held = 0;  // after the upload: the most the server's side can have had of it
};

TEST_F(FtpSlowLinkThreaded, AFileNeedingSeveralTimesTheLimitsArrivesWhole) {
  startServerWithTask({.maxRateBytesPerSecond = 64 * 1024});
  // Limits of 3 s for a file of 16 s: the reply to its end comes long after the last byte left.
  UpLoadFiles::SetLimits({30000, 3, 1024, 3});
  const std::string bytes = randomBytes(1024 * 1024, 11);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(uploadWatched(bytes)) << (logged().empty() ? std::string() : logged().back().text);
  EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9)) << "the link was not slow";
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(progress, 100.0f);
  EXPECT_TRUE(readFile(server->home() / "Task" / "T" / "AudioRecord.wav") == bytes);
  EXPECT_EQ(overstated, 0) << "the percentage ran ahead of what the server held, by up to " << mostAhead << " %";
}

TEST_F(FtpSlowLinkThreaded, ThePercentageNeverRunsAheadOfTheServerThatFails) {
  // A recording's audio file of ten seconds (900 KB), which fits whole into the client's send
  // buffer: what was written to it tells nothing of what the server took. (A file the server's
  // receive buffer could take whole as well would leave nothing here to check.)
  const std::string bytes = randomBytes(900 * 1000, 12);
  const auto total = static_cast<std::int64_t>(bytes.size());
  UpLoadFiles::SetLimits({30000, 30, 1024, 30});
  {
    SCOPED_TRACE("killed");
    startServerWithTask({.maxRateBytesPerSecond = 64 * 1024});
    clearLog();
    EXPECT_FALSE(uploadWatched(bytes, total / 2));
    EXPECT_FALSE(done);
    EXPECT_EQ(overstated, 0);
    // A server that is gone cannot tell what it kept: what it was believed to hold stays.
    EXPECT_LE(progress.load(), UpLoadFiles::Percentage(held, total));
    EXPECT_TRUE(loggedContains("Upload AudioRecord.wav failed: "));
  }
  {
    SCOPED_TRACE("disk full");
    constexpr long kRoom = 200000;  // 22.2 %
    startServerWithTask({.maxRateBytesPerSecond = 64 * 1024, .diskSpaceBytes = kRoom});
    clearLog();
    overstated = 0;
    EXPECT_FALSE(uploadWatched(bytes));
    EXPECT_FALSE(done);
    EXPECT_EQ(overstated, 0);
    ASSERT_EQ(onDisk(), kRoom);
    // The server still answers and tells what it kept.
    EXPECT_FLOAT_EQ(progress.load(), UpLoadFiles::Percentage(kRoom, total));
    EXPECT_TRUE(loggedContains("(426 "));
  }
}

class FtpDosListingTest : public FtpUploadTest {
 protected:
  PyFtpServer::Options options() override { return {.dosListing = true}; }
};

TEST_F(FtpDosListingTest, TheListingParsersTakeFolderAndFileNamesFromADosStyleListing) {
  server->makeUserFolder("Task/Other");
  server->makeUserFolder("Task/with space");
  server->putUserFile("Task/a.txt", "1");
  server->putUserFile("Task/big file.mp4", std::string(123456, 'x'));
  std::vector<std::string> folders = UpLoadFiles::GetFtpDirctory("Task/");
  std::vector<std::string> files = UpLoadFiles::GetFtpFiles("Task/");
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"Other", "with space"}));
  EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "big file.mp4"}));
  // A folder that cannot be listed gives no names.
  EXPECT_TRUE(UpLoadFiles::GetFtpDirctory("missing/").empty());
  EXPECT_TRUE(UpLoadFiles::GetFtpFiles("missing/").empty());
}

}  // namespace
