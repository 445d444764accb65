// The recording upload against real FTP servers on loopback: a sound server with users of its own,
// and a scripted server for what one does only on request (stall, or report a size that differs
// from the copy it holds). The worker runs on its own thread; the tests drive frames meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/Routine.h"
#include "tests/storage/RecordingUploadFixture.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/PyFtpServer.h"

using namespace storage_testing;
using testing_support::readFile;
using testing_support::writeFile;
using testing_support::ScriptedFtpServer;
using testing_support::PyFtpServer;
using UpLoad::UpLoadFiles;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A wait of game time, then the call: what the app's scene runs for the hand-off's wait.
engine::Routine waitThenCall(float seconds, std::function<void()> callback) {
  co_await engine::waitSeconds(static_cast<double>(seconds));
  callback();
}

std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// One of the servers a test talks to, and what it holds.
struct Peer {
  std::unique_ptr<PyFtpServer> ftpd;
  std::unique_ptr<ScriptedFtpServer> scripted;

  static Peer real(PyFtpServer::Options options = {}) {
    Peer p;
    p.ftpd = std::make_unique<PyFtpServer>(options);
    p.ftpd->start();
    return p;
  }
  static Peer fake(ScriptedFtpServer::Options options) {
    Peer p;
    p.scripted = std::make_unique<ScriptedFtpServer>(options);
    return p;
  }
  std::string root() const { return ftpd ? ftpd->rootUrl() : scripted->rootUrl(); }
  // The file at `path` (from the login folder) as the server holds it, or none.
  std::optional<std::string> remote(const std::string& path) const {
    if (ftpd) {
      const fs::path file = ftpd->home() / path;
      if (!fs::is_regular_file(file)) return std::nullopt;
      return readFile(file);
    }
    if (!scripted->hasFile(path)) return std::nullopt;
    return scripted->file(path);
  }
  // How much of the file at `path` the real server has written so far (0 before it exists).
  std::uintmax_t written(const std::string& path) const {
    std::error_code error;
    const auto size = fs::file_size(ftpd->home() / path, error);
    return error ? 0 : size;
  }
};

class RecordingUploadThreaded : public RecordingUploadFixture {
 protected:
  void useServer(const Peer& peer, const std::string& user = {}, const std::string& password = {}) {
    UpLoadFiles::FTPCONSTR.set(peer.root());
    if (peer.ftpd) {
      UpLoadFiles::FTPUSERNAME.set(user.empty() ? peer.ftpd->user() : user);
      UpLoadFiles::FTPPASSWORD.set(password.empty() ? peer.ftpd->password() : password);
    }
  }
  bool logLine(const std::string& part) {
    for (const auto& m : logged())
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Frames until `condition` holds or the worker ends.
  void framesUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!condition() && manager->uploadRunning() && Clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Frames until the real server has written more than `share` of `bytes` at `path`: a moment in
  // the middle of the file, told by the server's disk rather than by the client's percentage,
  // which is cautious and may still read a few percent when the whole file has arrived.
  void framesUntilWritten(const Peer& peer, const std::string& path, const std::string& bytes, double share) {
    framesUntil([&] { return static_cast<double>(peer.written(path)) > share * static_cast<double>(bytes.size()); });
  }
};

TEST_F(RecordingUploadThreaded, FilesArriveByteExactAndEachLocalFileGoesOnlyOnceTheServerHoldsIt) {
  Peer peer = Peer::real();
  useServer(peer);
  manager->TaskFolder = "7";
  // Longer than any read chunk in use and no multiple of one; a large one; an empty one.
  const Recording r = record("2026-01-02-03-04-05", allByteValues(3 * 65536 + 2048 + 17),
                             randomBytes(64 * 1024 * 1024 + 5, 11), std::string());
  const std::string folder = r.remoteFolder("7");
  // The hand-off's wait as the app's scene runs it, with the game time at which the worker's
  // request for it reached the main thread: how many frames pass between that and the worker's end
  // depends on the machine.
  double askedAt = -1.0;
  float askedFor = 0.0f;
  manager->hooks.waitTimeTodo = [this, &askedAt, &askedFor](std::function<void()> callback, float seconds) {
    askedAt = eng().time().gameTime;
    askedFor = seconds;
    manager->startRoutine(waitThenCall(seconds, std::move(callback)));
  };

  // Watches the local files while the worker runs: once one is gone, the server must hold all of it.
  std::atomic<bool> watching{true};
  std::mutex mutex;
  std::vector<std::string> goneEarly;
  std::thread watcher([&] {
    std::set<std::string> seenGone;
    while (watching.load()) {
      for (const auto* file : {&r.tracking, &r.video, &r.audio}) {
        if (seenGone.count(*file) || fs::exists(r.local(*file))) continue;
        seenGone.insert(*file);
        std::error_code error;
        const std::string expected = *file == r.tracking ? r.trackingBytes : *file == r.video ? r.videoBytes : r.audioBytes;
        const auto size = fs::file_size(peer.ftpd->home() / folder / *file, error);
        if (error || size != expected.size()) {
          std::lock_guard lock(mutex);
          goneEarly.push_back(*file);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  manager->UpLoad();
  EXPECT_TRUE(manager->uploadRunning());
  const bool ended = untilUploadEnds();
  watching = false;
  watcher.join();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(goneEarly.empty()) << "a local file went before the server held all of it: " << goneEarly.front();

  EXPECT_EQ(manager->TaskTimeAndSN, r.time + "-SN1");
  for (const auto& [name, bytes] : std::map<std::string, std::string>{
           {r.tracking, r.trackingBytes}, {r.video, r.videoBytes}, {r.audio, r.audioBytes}}) {
    SCOPED_TRACE(name);
    const auto arrived = peer.remote(folder + "/" + name);
    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(arrived->size(), bytes.size());
    EXPECT_EQ(checksum(*arrived), checksum(bytes));
    EXPECT_FALSE(fs::exists(r.local(name)));
    EXPECT_TRUE(logLine("Upload " + name + " Finish"));
  }
  EXPECT_TRUE(manager->isUploading_txt && manager->isUploading_mp4 && manager->isUploading_wav);

  // The hand-off comes half a second of game time after the worker passed it on, not before.
  ASSERT_GE(askedAt, 0.0) << "the worker passed the hand-off on";
  EXPECT_FLOAT_EQ(askedFor, 0.5f);
  while (judged == 0 && eng().time().gameTime - askedAt < 2.0) frames(1);
  EXPECT_EQ(judged, 1);
  EXPECT_GE(judgedAt - askedAt, 0.5 - 1e-9);
  EXPECT_LE(judgedAt - askedAt, 0.5 + 1.0 / 60 + 1e-9);
  EXPECT_FALSE(txt.object->activeSelf());
  EXPECT_FALSE(mp4.object->activeSelf());
  EXPECT_FALSE(wav.object->activeSelf());
  EXPECT_EQ(txt.value->text(), "100%");
  EXPECT_EQ(mp4.value->text(), "100%");
  EXPECT_EQ(wav.value->text(), "0%");
  EXPECT_FLOAT_EQ(mp4.slider->value(), 100.0f);
  EXPECT_FALSE(logLine(peer.ftpd->password()));
}

struct FailureCase {
  const char* name;
  std::string task;
  // Makes the server; may prepare it for the recording `r`.
  std::function<Peer(const RecordingUploadFixture::Recording& r)> arrange;
  // Called while the worker runs, once per frame.
  std::function<void(Peer&, const RecordingUploadFixture::Recording& r)> during = nullptr;
  std::set<std::string> onServer = {};     // "txt", "mp4", "wav": complete on the server
  std::set<std::string> keptLocally = {};  // the local files still there
  // "{tracking}", "{video}" and "{audio}" stand for the files' names.
  std::vector<std::string> logged = {};
  std::vector<std::string> notLogged = {};
  // The files whose panel label says that their upload failed.
  std::set<std::string> failed = {};
  bool handOff = false;
  // Whether the tracking file's panel is left up (the sending began and that file was not sent).
  bool txtPanelLeft = true;
  std::string wrongPassword = {};
  // Generous, so that a loaded machine still gets every answer a server gives (libcurl counts the
  // login in the connect time-out, and a refused login takes the server's failure delay, 2-3 s);
  // the rows where the server never answers set short ones, so that their stalls end soon.
  UpLoad::FtpRequest::Limits limits = {30000, 30, 1024, 30};
};

TEST_F(RecordingUploadThreaded, FailuresKeepTheLocalFilesAndEndWithoutAHandOff) {
  const std::string badPassword = "not-the-password-Zq9";
  const std::set<std::string> all{"txt", "mp4", "wav"};
  const FailureCase cases[] = {
      {.name = "server down",
       .task = "",
       .arrange = [](const Recording&) {
         Peer p = Peer::real();
         p.ftpd->stop();
         return p;
       },
       .keptLocally = all,
       .logged = {"FTP error: ", "Cannot upload due to: ", "Upload {tracking} failed: ", "Upload {video} failed: ",
                  "Upload {audio} failed: "},
       .notLogged = {"Finish", "download"},
       .failed = all},
      {.name = "wrong password",
       .task = "7",
       .arrange = [](const Recording&) { return Peer::real(); },
       .keptLocally = all,
       .logged = {"FTP error: ", "530", "login refused"},
       .notLogged = {"Finish", badPassword},
       .failed = all,
       .wrongPassword = badPassword},
      {.name = "recording folder already there under a task (an earlier try)",
       .task = "7",
       .arrange = [](const Recording& r) {
         Peer p = Peer::real();
         p.ftpd->putUserFile(r.remoteFolder("7") + "/" + r.tracking, "partial");
         return p;
       },
       .onServer = all,
       .logged = {"is on the server already", "{tracking} on the server is partial (7 of 70000 bytes)"},
       .notLogged = {"{video} on the server is partial"},
       .handOff = true,
       .txtPanelLeft = false},
      {.name = "\"Other\" chosen, its folders there",
       .task = "Other",
       .arrange = [](const Recording& r) {
         Peer p = Peer::real();
         p.ftpd->makeUserFolder(r.remoteFolder("Other"));
         return p;
       },
       .onServer = all,
       .notLogged = {"is on the server already", "partial"},
       .handOff = true,
       .txtPanelLeft = false},
      {.name = "STOR refused",
       .task = "7",
       .arrange = [](const Recording& r) {
         Peer p = Peer::real();
         p.ftpd->makeReadOnly(r.remoteFolder("7"));
         return p;
       },
       .keptLocally = all,
       .logged = {"Upload {tracking} failed: ", "Upload {video} failed: ", "Upload {audio} failed: ", "550"},
       .notLogged = {"Finish"},
       .failed = all},
      {.name = "server killed in the middle of a throttled transfer",
       .task = "",
       .arrange = [](const Recording&) { return Peer::real({.maxRateBytesPerSecond = 2 * 1024 * 1024}); },
       // Struck by what the server's disk shows, not by the client's cautious percentage, which
       // may still read 10 % when the whole file is there.
       .during = [](Peer& p, const RecordingUploadFixture::Recording& r) {
         if (p.ftpd->running() && p.written(r.remoteFolder("Other") + "/" + r.video) * 10 > r.videoBytes.size())
           p.ftpd->stop();
       },
       .onServer = {"txt"},
       .keptLocally = {"mp4", "wav"},
       .logged = {"Finish", "Upload {video} failed: ", "Upload {audio} failed: "},
       .notLogged = {"{video} Finish"},
       .failed = {"mp4", "wav"},
       .txtPanelLeft = false},
      {.name = "server stalls in the data transfer",
       .task = "",
       .arrange = [](const Recording&) { return Peer::fake({0, true, false}); },
       .keptLocally = all,
       .logged = {"Upload {tracking} failed: "},
       .notLogged = {"Finish"},
       .failed = all,
       .limits = {2000, 1, 1024, 1}},
      {.name = "server never answers",
       .task = "",
       .arrange = [](const Recording&) { return Peer::fake({0, false, true}); },
       .keptLocally = all,
       .logged = {"FTP error: ", "Upload {tracking} failed: "},
       .notLogged = {"Finish"},
       .failed = all,
       .limits = {2000, 1, 1024, 1}},
      {.name = "server reports another size than the local file's",
       .task = "",
       .arrange = [](const Recording&) { return Peer::fake({-1, false, false}); },
       .onServer = all,
       .keptLocally = all,
       .logged = {"is kept: the server holds"},
       .failed = all},
  };
  int second = 0;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    judged = 0;
    // Each row its own recording, so that no row finds what another left.
    const std::string time = "2026-02-01-00-00-0" + std::to_string(second++);
    manager->TaskFolder = c.task;
    const Recording r = record(time, allByteValues(70000), randomBytes(8 * 1024 * 1024, 3), randomBytes(100000, 5));
    Peer peer = c.arrange(r);
    useServer(peer, {}, c.wrongPassword);
    UpLoadFiles::SetLimits(c.limits);

    manager->UpLoad();
    const auto started = Clock::now();
    while (manager->uploadRunning() && Clock::now() - started < std::chrono::seconds(60)) {
      if (c.during) c.during(peer, r);
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(manager->uploadRunning());
    frames(41);

    const std::string task = c.task.empty() ? "Other" : c.task;
    const std::map<std::string, std::pair<std::string, std::string>> files{
        {"txt", {r.tracking, r.trackingBytes}}, {"mp4", {r.video, r.videoBytes}}, {"wav", {r.audio, r.audioBytes}}};
    for (const auto& [kind, file] : files) {
      SCOPED_TRACE(kind);
      const auto arrived = peer.remote(r.remoteFolder(task) + "/" + file.first);
      EXPECT_EQ(arrived == file.second, c.onServer.count(kind) == 1);
      const bool kept = fs::exists(r.local(file.first));
      EXPECT_EQ(kept, c.keptLocally.count(kind) == 1);
      if (kept) {
        EXPECT_TRUE(readFile(r.local(file.first)) == file.second) << "a kept file must be the whole file";
      }
    }
    const auto named = [&r](std::string part) {
      for (const auto& [mark, name] : {std::pair{"{tracking}", &r.tracking}, std::pair{"{video}", &r.video},
                                       std::pair{"{audio}", &r.audio}})
        if (const auto at = part.find(mark); at != std::string::npos) part.replace(at, std::strlen(mark), *name);
      return part;
    };
    for (const auto& part : c.logged) EXPECT_TRUE(logLine(named(part))) << "missing log line: " << named(part);
    for (const auto& part : c.notLogged) EXPECT_FALSE(logLine(named(part))) << "unexpected log line: " << named(part);
    const std::map<std::string, std::pair<const Panel*, float>> panels{
        {"txt", {&txt, manager->upload_txt.load()}}, {"mp4", {&mp4, manager->upload_mp4.load()}},
        {"wav", {&wav, manager->upload_wav.load()}}};
    for (const auto& [kind, shown] : panels) {
      SCOPED_TRACE(kind);
      const std::string label = shown.first->value->text();
      EXPECT_EQ(label.find(FTPManager::kFailedText) != std::string::npos, c.failed.count(kind) == 1) << label;
      // Short of the server's confirmation, a file never shows as complete.
      if (c.failed.count(kind) && !c.onServer.count(kind)) {
        EXPECT_LE(shown.second, UpLoadFiles::kBeforeConfirmation);
      }
    }
    if (peer.ftpd) {
      EXPECT_FALSE(logLine(peer.ftpd->password()));
    }
    EXPECT_EQ(judged, c.handOff ? 1 : 0);
    // A file that was not sent leaves its panel up with the percentage it reached.
    EXPECT_EQ(txt.object->activeSelf(), c.txtPanelLeft);
    if (c.handOff) {
      EXPECT_FALSE(wav.object->activeSelf());
    }
    txt.object->setActive(false);
    mp4.object->setActive(false);
    wav.object->setActive(false);
  }
}

// A refused login is not tried again: another try gets the same answer, and a server may hold each
// refusal for seconds (vsftpd's PAM takes 2-3 s), so that the panels sat at 0 % for half a minute.
TEST_F(RecordingUploadThreaded, ARefusedLoginEndsTheUploadAtOnceWithoutTryingAgain) {
  int second = 0;
  for (const std::string task : {"", "7"}) {
    SCOPED_TRACE("task \"" + task + "\"");
    clearLog();
    judged = 0;
    manager->TaskFolder = task;
    Peer peer = Peer::real();
    useServer(peer, {}, "not-the-password-Zq9");
    const Recording r = record("2026-02-03-00-00-0" + std::to_string(second++), allByteValues(7000),
                               randomBytes(30000, 3), randomBytes(10000, 5));
    ASSERT_TRUE(upload());
    EXPECT_EQ(countOf(peer.ftpd->protocolLog(), "FTP command: \"USER "), 1u) << peer.ftpd->protocolLog();
    EXPECT_TRUE(loggedContains("[FTPManager] The upload of " + r.time + "-SN1 ended: login refused (530",
                               engine::LogType::Error));
    EXPECT_TRUE(txt.object->activeSelf());
    EXPECT_EQ(txt.value->text(), std::string("0%") + FTPManager::kFailedText + FTPManager::kLoginRefusedText);
    EXPECT_FALSE(mp4.object->activeSelf());
    EXPECT_EQ(judged, 0);
    for (const std::string& name : {r.tracking, r.video, r.audio}) EXPECT_TRUE(fs::exists(r.local(name))) << name;
    EXPECT_FALSE(logLine("not-the-password-Zq9"));
    txt.object->setActive(false);
  }
}

// A tracking file that fits whole into the connection's buffers: the bytes read from it are no
// measure of what the server took.
TEST_F(RecordingUploadThreaded, AServerKilledOrFrozenMidFileFailsItVisiblyShortOfAHundredPercent) {
  // Each strike freezes the server first and counts what its host has taken in but the server has
  // not read: a killed server loses that, a frozen one holds it unread.
  struct Case {
    const char* name;
    std::function<std::int64_t(PyFtpServer&)> strike;
  };
  const Case cases[] = {
      {"killed",
       [](PyFtpServer& server) {
         const std::int64_t queued = server.freezeAndSettle();
         server.stop();
         return queued;
       }},
      {"frozen", [](PyFtpServer& server) { return server.freezeAndSettle(); }},
  };
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    judged = 0;
    Peer peer = Peer::real({.maxRateBytesPerSecond = 64 * 1024});
    useServer(peer);
    // The frozen server is given up once nothing moved for 2 s and the time to read its buffer at
    // 256 KiB/s.
    UpLoadFiles::SetLimits({3000, 5, 256 * 1024, 2});
    const Recording r = record("2026-02-02-00-00-0" + std::to_string(second++), randomBytes(917685, 17),
                               randomBytes(300000, 18), randomBytes(50000, 19));
    manager->UpLoad();
    // Struck once the server holds part of the file.
    const fs::path arriving = peer.ftpd->home() / r.remoteFolder("Other") / r.tracking;
    framesUntil([&] {
      std::error_code error;
      return fs::file_size(arriving, error) >= 128 * 1024 && !error;
    });
    ASSERT_TRUE(manager->uploadRunning());
    const std::int64_t unread = c.strike(*peer.ftpd);
    ASSERT_TRUE(untilUploadEnds());
    frames(41);
    peer.ftpd->thaw();

    EXPECT_TRUE(logLine("Upload " + r.tracking + " failed: ")) << "the failed file by its name";
    EXPECT_FALSE(logLine("Upload " + r.tracking + " Finish"));
    EXPECT_LE(manager->upload_txt.load(), UpLoadFiles::kBeforeConfirmation);
    // No more than the server's side held: its disk, a piece it read but had not written yet, and
    // what its host had taken in unread.
    std::error_code error;
    const auto kept = static_cast<std::int64_t>(fs::file_size(arriving, error));
    EXPECT_LE(manager->upload_txt.load(),
              UpLoadFiles::Percentage(kept + PyFtpServer::kUnwrittenPieceBytes + unread,
                                      static_cast<std::int64_t>(r.trackingBytes.size())));
    EXPECT_NE(txt.value->text().find(FTPManager::kFailedText), std::string::npos) << txt.value->text();
    EXPECT_NE(txt.value->text().rfind("100%", 0), 0u) << txt.value->text();
    EXPECT_TRUE(txt.object->activeSelf());
    EXPECT_TRUE(readFile(r.local(r.tracking)) == r.trackingBytes);
    EXPECT_EQ(judged, 0);
    txt.object->setActive(false);
  }
}

// A server that keeps a partial copy under the file's own name after a failure, and a second take
// written under the names of a recording that was uploaded whole.
TEST_F(RecordingUploadThreaded, ARetryNamesThePartialCopiesAndACompleteRecordingIsNotUploadedAgain) {
  Peer peer = Peer::real({.maxRateBytesPerSecond = 2 * 1024 * 1024});
  useServer(peer);
  const Recording r = record("2026-03-01-11-00-00", allByteValues(70000), randomBytes(8 * 1024 * 1024, 29),
                             randomBytes(50000, 30));
  const std::string folder = r.remoteFolder("Other");
  manager->UpLoad();
  framesUntilWritten(peer, folder + "/" + r.video, r.videoBytes, 0.1);
  peer.ftpd->stop();
  ASSERT_TRUE(untilUploadEnds());
  frames(40);
  const auto partial = peer.remote(folder + "/" + r.video);
  ASSERT_TRUE(partial.has_value());
  ASSERT_LT(partial->size(), r.videoBytes.size());

  peer.ftpd->start();
  useServer(peer);
  clearLog();
  ASSERT_TRUE(upload());
  EXPECT_TRUE(logLine(fmt::format("{} on the server is partial ({} of {} bytes)", r.video, partial->size(),
                                  r.videoBytes.size())));
  EXPECT_FALSE(logLine(r.audio + " on the server is partial"));
  EXPECT_TRUE(peer.remote(folder + "/" + r.video) == r.videoBytes);
  EXPECT_TRUE(peer.remote(folder + "/" + r.audio) == r.audioBytes);
  EXPECT_EQ(judged, 1);

  // A stray take under the closed recording's names: the server's copies stay as they are.
  writeFile(r.local(r.video), "a second take");
  clearLog();
  const std::size_t storesBefore = countOf(peer.ftpd->protocolLog(), "\"STOR ");
  manager->UpLoad();
  EXPECT_FALSE(manager->uploadRunning());
  EXPECT_TRUE(loggedContains("[FTPManager] Upload refused: already uploaded", engine::LogType::Warning));
  frames(40);
  EXPECT_EQ(countOf(peer.ftpd->protocolLog(), "\"STOR "), storesBefore);
  EXPECT_TRUE(peer.remote(folder + "/" + r.video) == r.videoBytes);
  EXPECT_EQ(judged, 1);
}

TEST_F(RecordingUploadThreaded, ARetryAfterAPartialFailureUnderATaskSendsTheRestIntoTheSameFolder) {
  Peer peer = Peer::real({.maxRateBytesPerSecond = 2 * 1024 * 1024});
  useServer(peer);
  manager->TaskFolder = "12";
  const Recording r = record("2026-03-01-10-00-00", allByteValues(70000), randomBytes(8 * 1024 * 1024, 9),
                             randomBytes(50000, 10));
  const std::string folder = r.remoteFolder("12");
  manager->UpLoad();
  framesUntilWritten(peer, folder + "/" + r.video, r.videoBytes, 0.1);
  peer.ftpd->stop();
  ASSERT_TRUE(untilUploadEnds());
  frames(40);
  ASSERT_TRUE(peer.remote(folder + "/" + r.tracking) == r.trackingBytes);
  ASSERT_FALSE(fs::exists(r.local(r.tracking)));
  ASSERT_TRUE(fs::exists(r.local(r.video)));
  EXPECT_EQ(judged, 0);

  // The server is back; the control is used again.
  peer.ftpd->start();
  useServer(peer);
  clearLog();
  ASSERT_TRUE(upload());
  EXPECT_TRUE(logLine("is on the server already"));
  EXPECT_TRUE(peer.remote(folder + "/" + r.video) == r.videoBytes);
  EXPECT_TRUE(peer.remote(folder + "/" + r.audio) == r.audioBytes);
  EXPECT_FALSE(fs::exists(r.local(r.video)));
  EXPECT_FALSE(fs::exists(r.local(r.audio)));
  // The tracking file, sent the first time, is gone here; the audio went, so the hand-off follows.
  EXPECT_EQ(judged, 1);
  // Each file reads as on the server, the one sent by the first try too, and no panel stays up.
  for (const Panel* panel : {&txt, &mp4, &wav}) {
    EXPECT_EQ(panel->value->text(), "100%");
    EXPECT_FLOAT_EQ(panel->slider->value(), 100.0f);
    EXPECT_FALSE(panel->object->activeSelf()) << panel->value->text();
  }
}

// Each request on a connection of its own would log in eleven times for one recording.
TEST_F(RecordingUploadThreaded, ARecordingGoesOverOneLoginInTheSameRequestsAndOrder) {
  Peer peer = Peer::real();
  useServer(peer);
  const Recording r = record("2026-03-01-12-00-00", allByteValues(70000), randomBytes(300000, 7), randomBytes(50000, 8));
  ASSERT_TRUE(upload());
  const std::string folder = r.remoteFolder("Other");
  ASSERT_TRUE(peer.remote(folder + "/" + r.audio) == r.audioBytes);

  std::vector<std::string> requests;
  std::size_t logins = 0;
  const std::string protocol = peer.ftpd->protocolLog();
  for (std::size_t at = 0; (at = protocol.find("FTP command: \"", at)) != std::string::npos;) {
    at += 14;
    const std::string line = protocol.substr(at, protocol.find("\"\n", at) - at);
    const std::string verb = line.substr(0, line.find(' '));
    if (verb == "USER") ++logins;
    if (verb == "MKD" || verb == "LIST" || verb == "STOR" || verb == "SIZE") requests.push_back(line);
  }
  EXPECT_EQ(logins, 1u);
  const std::vector<std::string> expected{
      "MKD Other", "MKD " + folder,
      "LIST", "STOR " + r.tracking, "SIZE " + r.tracking,
      "LIST", "STOR " + r.video, "SIZE " + r.video,
      "LIST", "STOR " + r.audio, "SIZE " + r.audio};
  EXPECT_EQ(requests, expected) << protocol;
}

// Nothing may be deleted unverified, but the upload is not a failure either.
TEST_F(RecordingUploadThreaded, AServerWithoutSizeGetsTheFilesAndTheLocalCopiesAreKept) {
  Peer peer = Peer::real({.withoutSize = true});
  useServer(peer);
  const Recording r = record("2026-03-01-13-00-00", allByteValues(70000), randomBytes(300000, 3), randomBytes(5000, 4));
  ASSERT_TRUE(upload());
  frames(10);
  const std::string folder = r.remoteFolder("Other");
  for (const auto& [name, bytes] : std::map<std::string, std::string>{
           {r.tracking, r.trackingBytes}, {r.video, r.videoBytes}, {r.audio, r.audioBytes}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(peer.remote(folder + "/" + name) == bytes);
    EXPECT_TRUE(readFile(r.local(name)) == bytes) << "kept whole";
    EXPECT_TRUE(loggedContains("[FTPManager] " + name + " is kept: the server confirmed it but tells no file sizes",
                               engine::LogType::Warning));
    EXPECT_TRUE(logLine("Upload " + name + " Finish"));
  }
  EXPECT_TRUE(manager->isUploading_txt && manager->isUploading_mp4 && manager->isUploading_wav);
  EXPECT_EQ(judged, 1) << "continue mode goes on";
  for (const Panel* panel : {&txt, &mp4, &wav}) {
    EXPECT_EQ(panel->value->text(), std::string("100%") + FTPManager::kKeptText);
    EXPECT_TRUE(panel->object->activeSelf());
  }
  EXPECT_FALSE(loggedContains("failed"));
  // On the server whole as far as it said: not sent again.
  manager->UpLoad();
  EXPECT_TRUE(loggedContains("[FTPManager] Upload refused: already uploaded", engine::LogType::Warning));
}

TEST_F(RecordingUploadThreaded, TheWorkerKeepsToTheDescriptorAndRootOfItsStart) {
  Peer peer = Peer::real({.maxRateBytesPerSecond = 4 * 1024 * 1024});
  useServer(peer);
  manager->TaskFolder = "3";
  const Recording r = record("2026-03-02-10-00-00", allByteValues(70000), randomBytes(8 * 1024 * 1024, 21),
                             randomBytes(20000, 22));
  manager->UpLoad();
  framesUntilWritten(peer, r.remoteFolder("3") + "/" + r.video, r.videoBytes, 0.05);
  ASSERT_TRUE(manager->uploadRunning());
  // Meanwhile a new recording starts, another task is chosen and the address is being edited.
  manager->TimeFolder = "2026-03-02-10-00-09";
  manager->TaskFolder = "4";
  manager->RecordCameraFile = "CameraRecord_2026-03-02-10-00-09.mp4";
  manager->voiceFile = "AudioRecord_2026-03-02-10-00-09.wav";
  manager->voiceFilePath = "/sdcard/elsewhere.wav";
  UpLoadFiles::FTPCONSTR.set("ftp://127.0.0.1:1/");
  ASSERT_TRUE(untilUploadEnds());
  frames(40);
  const std::string folder = r.remoteFolder("3");
  EXPECT_TRUE(peer.remote(folder + "/" + r.tracking) == r.trackingBytes);
  EXPECT_TRUE(peer.remote(folder + "/" + r.video) == r.videoBytes);
  EXPECT_TRUE(peer.remote(folder + "/" + r.audio) == r.audioBytes);
  EXPECT_FALSE(fs::exists(peer.ftpd->home() / "4"));
  EXPECT_EQ(judged, 1);
}

TEST_F(RecordingUploadThreaded, ASecondPressDuringAnUploadStartsNothing) {
  // The server's throttle lets the first second's worth through at once; at 1 MiB/s the 4 MiB
  // video still has seconds to go when the second press comes, however fast the machine.
  Peer peer = Peer::real({.maxRateBytesPerSecond = 1024 * 1024});
  useServer(peer);
  const Recording r = record("2026-03-03-10-00-00", allByteValues(70000), randomBytes(4 * 1024 * 1024, 31),
                             randomBytes(20000, 32));
  manager->UpLoad();
  framesUntilWritten(peer, r.remoteFolder("Other") + "/" + r.video, r.videoBytes, 0.05);
  ASSERT_TRUE(manager->uploadRunning());
  manager->UpLoad();
  EXPECT_TRUE(loggedContains("[FTPManager] Upload refused: an upload is running", engine::LogType::Warning));
  ASSERT_TRUE(untilUploadEnds());
  frames(40);
  EXPECT_EQ(judged, 1);
  const std::string protocol = peer.ftpd->protocolLog();
  std::size_t stores = 0;
  for (auto at = protocol.find("\"STOR "); at != std::string::npos; at = protocol.find("\"STOR ", at + 1)) ++stores;
  EXPECT_EQ(stores, 3u);
}

TEST_F(RecordingUploadThreaded, AnAudioFileOfAnEarlierRecordingIsNotSentWithALaterOne) {
  Peer peer = Peer::real();
  useServer(peer);
  const Recording first = record("2026-03-04-10-00-00", "t1", "v1", std::string("a1"));
  // The next recording starts, but its audio capture does not: the audio names stay the first's.
  const Recording second = record("2026-03-04-10-05-00", "t2", "v2", std::nullopt);
  ASSERT_EQ(manager->voiceFile, first.audio);
  ASSERT_TRUE(upload());
  const std::string folder = second.remoteFolder("Other");
  EXPECT_TRUE(peer.remote(folder + "/" + second.tracking) == "t2");
  EXPECT_TRUE(peer.remote(folder + "/" + second.video) == "v2");
  EXPECT_FALSE(peer.remote(folder + "/" + first.audio).has_value());
  EXPECT_FALSE(fs::exists(peer.ftpd->home() / first.remoteFolder("Other")));
  EXPECT_TRUE(fs::exists(first.local(first.audio)));
  EXPECT_TRUE(loggedContains("belongs to an earlier recording", engine::LogType::Error));
  EXPECT_EQ(judged, 0);
}

// An audio file of the recording's own name, but in another recording's folder (another task's
// recording made in the same second): it must be neither sent here nor deleted.
TEST_F(RecordingUploadThreaded, AnAudioFileOfTheSameNameInAnotherFolderIsNotSent) {
  Peer peer = Peer::real();
  useServer(peer);
  const Recording r = record("2026-03-04-11-00-00", "t", "v", std::nullopt);
  const std::string otherFolder = "/sdcard/Download/7/" + r.time + "-SN1/";
  const std::string audio = "AudioRecord_" + r.time + ".wav";
  testing_support::writeFile(engine::Paths::onStorage(otherFolder + audio), "other recording's audio");
  manager->voiceFile = audio;
  manager->voiceFilePath = otherFolder + audio;
  ASSERT_TRUE(upload());
  const std::string folder = r.remoteFolder("Other");
  EXPECT_TRUE(peer.remote(folder + "/" + r.tracking) == "t");
  EXPECT_FALSE(peer.remote(folder + "/" + audio).has_value());
  EXPECT_EQ(readFile(engine::Paths::onStorage(otherFolder + audio)), "other recording's audio");
  EXPECT_TRUE(loggedContains("belongs to an earlier recording", engine::LogType::Error));
  EXPECT_EQ(judged, 0);
}

TEST_F(RecordingUploadThreaded, UploadingAgainAfterACompleteUploadIsRefused) {
  for (const std::string task : {"", "7"}) {
    SCOPED_TRACE(task);
    Peer peer = Peer::real();
    useServer(peer);
    manager->TaskFolder = task;
    judged = 0;
    const Recording r = record(task.empty() ? "2026-03-05-10-00-00" : "2026-03-05-10-00-01", "t", "v", std::string("a"));
    ASSERT_TRUE(upload());
    ASSERT_EQ(judged, 1);
    clearLog();
    manager->UpLoad();
    EXPECT_FALSE(manager->uploadRunning());
    EXPECT_TRUE(loggedContains("[FTPManager] Upload refused: already uploaded", engine::LogType::Warning));
    frames(40);
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(countOf(peer.ftpd->protocolLog(), "\"STOR "), 3u);
    EXPECT_TRUE(peer.remote(r.remoteFolder(task.empty() ? "Other" : task) + "/" + r.audio) == "a");
  }
}

TEST_F(RecordingUploadThreaded, TheHandOffGoesThroughTheDelayedCallbacks) {
  Peer peer = Peer::real();
  useServer(peer);
  std::function<void()> pending;
  float delay = -1.0f;
  manager->hooks.waitTimeTodo = [&](std::function<void()> callback, float seconds) {
    pending = std::move(callback);
    delay = seconds;
  };
  record("2026-03-06-10-00-00", "t", "v", std::string("a"));
  ASSERT_TRUE(upload());
  ASSERT_TRUE(static_cast<bool>(pending));
  EXPECT_FLOAT_EQ(delay, 0.5f);
  EXPECT_EQ(judged, 0);
  wav.object->setActive(true);
  pending();
  EXPECT_EQ(judged, 1);
  EXPECT_FALSE(wav.object->activeSelf());
}

TEST_F(RecordingUploadThreaded, QuittingDuringAnUploadEndsAtOnceAndKeepsTheFile) {
  struct Case {
    const char* name;
    std::function<Peer()> make;
    std::function<bool(Peer&, const Recording&)> underWay;
  };
  const Case cases[] = {
      {"a throttled transfer", [] { return Peer::real({.maxRateBytesPerSecond = 1024 * 1024}); },
       [](Peer& p, const Recording& r) {
         return p.written(r.remoteFolder("Other") + "/" + r.video) * 50 > r.videoBytes.size();
       }},
      {"a stalled transfer", [] { return Peer::fake({0, true, false}); },
       [](Peer& p, const Recording&) { return p.scripted->dataStalled(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    buildScene();
    Peer peer = c.make();
    useServer(peer);
    // Limits far away: only the stop flag can end it soon.
    UpLoadFiles::SetLimits({10000, 60, 1, 60});
    const Recording r = record("2026-03-07-10-00-00", "t", randomBytes(16 * 1024 * 1024, 41), std::string("a"));
    manager->UpLoad();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!c.underWay(peer, r) && Clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(manager->uploadRunning());
    const auto quitAt = Clock::now();
    stop();
    // Far below the limits: the flag ended it.
    EXPECT_LT(Clock::now() - quitAt, std::chrono::seconds(20));
    EXPECT_TRUE(readFile(r.local(r.video)) == r.videoBytes);
    EXPECT_TRUE(fs::exists(r.local(r.audio)));
    EXPECT_EQ(judged, 0);
    manager = nullptr;
  }
  restart();
}

}  // namespace
