// The recording upload's throughput against `curl -T` of the same files to the same vsftpd on
// loopback, in the same run, and the main thread's frames meanwhile: the upload runs on its worker
// while the frame loop steps at 60 Hz, and every frame's own time (what the main thread spends in
// it) is measured. Two loads: one 512 MiB video, and a typical recording (tracking file 1 MiB,
// video 20 MiB, audio 300 KiB) against one `curl -T "{a,b,c}"` that sends the three files over one
// connection.
//
// Needs root (vsftpd, with its anonymous login confined to a folder of the benchmark's own; no
// account of the machine is made or changed) and the curl command. Arguments are ignored, so that
// the benchmark runner's flags do no harm.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "storage/FTPManager.h"
#include "storage/UpLoadFiles.h"
// The test fixtures that start vsftpd; built into this program since the benchmarks link no test
// support library.
#include "tests/support/TempDir.cpp"
#include "bench/support/VsftpdServer.cpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uintmax_t kFileBytes = 512ull * 1024 * 1024;
constexpr int kRounds = 5;
constexpr double kFrame = 1.0 / 60.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::uintmax_t kTrackingBytes = 1024 * 1024;
constexpr std::uintmax_t kVideoBytes = 20 * 1024 * 1024;
constexpr std::uintmax_t kAudioBytes = 300 * 1024;

// `bytes` of random-looking bytes, written in blocks of at most 1 MiB.
void makeFile(const fs::path& file, std::uintmax_t bytes = kFileBytes) {
  fs::create_directories(file.parent_path());
  std::vector<char> block(1024 * 1024);
  std::mt19937_64 random(42);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + file.string());
  for (std::uintmax_t written = 0; written < bytes; written += block.size()) {
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      const auto word = random();
      std::memcpy(block.data() + i, &word, 8);
    }
    std::fwrite(block.data(), 1, std::min<std::uintmax_t>(block.size(), bytes - written), out);
  }
  std::fclose(out);
}

struct CurlRun {
  double seconds = 0;
  bool ok = false;
};

// `curl -T` of the file into "curl/" on the server; the login comes from a netrc file, not the
// command line.
CurlRun curlUpload(const std::string& files, const std::string& target, const testing_support::VsftpdServer& server,
                   const fs::path& scratch) {
  const fs::path netrc = scratch / "netrc";
  {
    std::ofstream out(netrc, std::ios::trunc);
    out << "machine " << server.address() << " login " << testing_support::VsftpdServer::kUser << "\n";
  }
  fs::permissions(netrc, fs::perms::owner_read | fs::perms::owner_write);
  const std::string command = fmt::format("curl -s -S --netrc-file '{}' --ftp-create-dirs -T '{}' '{}{}'",
                                          netrc.string(), files, server.rootUrl(), target);
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  CurlRun run;
  run.seconds = seconds(Clock::now() - start);
  run.ok = status == 0;
  return run;
}

struct OwnRun {
  double seconds = 0;
  // From the first byte read for the video to the server's confirmation of the whole file.
  double transferSeconds = 0;
  // Before the first byte: the two folder requests, the folder listing and the STOR's login; after
  // the confirmation: the size check and the deletion.
  double beforeSeconds = 0;
  double afterSeconds = 0;
  bool ok = false;
  double worstFrameWork = 0;      // the longest time the main thread spent in one frame
  double worstFrameInterval = 0;  // the longest time between two frame starts, at 60 Hz pacing
  int frames = 0;
};

// The upload of one recording through the upload control, while the frame loop runs at 60 Hz: the
// video alone (`typical` false) or the three files of a typical recording.
OwnRun ownUpload(const fs::path& storageRoot, const testing_support::VsftpdServer& server, int round, bool typical) {
  engine::Paths::setStorageRoot(storageRoot);
  UpLoad::UpLoadFiles::FTPCONSTR.set(server.rootUrl());
  UpLoad::UpLoadFiles::FTPUSERNAME.set(testing_support::VsftpdServer::kUser);
  UpLoad::UpLoadFiles::FTPPASSWORD.set("");

  engine::Engine engine;
  FTPManager& manager = engine.scene().create("Upload").addComponent<FTPManager>();
  manager.hooks.serialNumber = [] { return std::string("BENCH"); };
  const std::string time = fmt::format("2026-01-01-00-{:02}-{:02}", typical ? 1 : 0, round);
  manager.TimeFolder = time;
  manager.FolderPath = "/sdcard/Download/Other/" + time + "-BENCH/";
  manager.RecordCameraFile = "CameraRecord_" + time + ".mp4";
  manager.RecordCameraFilePath = manager.FolderPath + manager.RecordCameraFile;
  const fs::path local = engine::Paths::onStorage(manager.RecordCameraFilePath);
  makeFile(local, typical ? kVideoBytes : kFileBytes);
  if (typical) {
    manager.TrackerPointFile = "trackingData_" + time + ".txt";
    manager.TrackerPointFilePath = manager.FolderPath + manager.TrackerPointFile;
    manager.voiceFile = "AudioRecord_" + time + ".wav";
    manager.voiceFilePath = manager.FolderPath + manager.voiceFile;
    makeFile(engine::Paths::onStorage(manager.TrackerPointFilePath), kTrackingBytes);
    makeFile(engine::Paths::onStorage(manager.voiceFilePath), kAudioBytes);
  }
  engine.stepFrames(2, kFrame);

  OwnRun run;
  // Watches the worker's progress values (atomics) closely, for the transfer's own length.
  std::atomic<bool> watching{true};
  Clock::time_point firstByte{}, confirmed{};
  std::thread watcher([&] {
    while (watching.load()) {
      const auto now = Clock::now();
      if (firstByte == Clock::time_point{} && manager.upload_mp4.load() > 0.0f) firstByte = now;
      if (confirmed == Clock::time_point{} && manager.isUploading_mp4.load()) confirmed = now;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const auto start = Clock::now();
  manager.UpLoad();
  auto nextFrame = start;
  auto lastFrameStart = start;
  while (manager.uploadRunning()) {
    std::this_thread::sleep_until(nextFrame);
    const auto frameStart = Clock::now();
    engine.step(kFrame);
    const auto frameEnd = Clock::now();
    run.worstFrameWork = std::max(run.worstFrameWork, seconds(frameEnd - frameStart));
    if (run.frames > 0) run.worstFrameInterval = std::max(run.worstFrameInterval, seconds(frameStart - lastFrameStart));
    lastFrameStart = frameStart;
    ++run.frames;
    nextFrame += std::chrono::microseconds(16667);
  }
  const auto end = Clock::now();
  run.seconds = seconds(end - start);
  run.beforeSeconds = seconds(firstByte - start);
  watching = false;
  watcher.join();
  run.transferSeconds = seconds(confirmed - firstByte);
  run.afterSeconds = seconds(end - confirmed);
  run.ok = manager.isUploading_mp4.load() && !fs::exists(local) &&
           (!typical || (manager.isUploading_txt.load() && manager.isUploading_wav.load()));
  engine.shutdown();
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (geteuid() != 0) {
    std::puts("UploadBench: needs root (vsftpd confining its anonymous login); skipped");
    return 0;
  }
  engine::Log::setConsoleLevel(engine::LogType::Exception);
  testing_support::TempDir scratch;
  testing_support::VsftpdServer server;
  server.start();
  server.makeUserFolder("curl");
  server.makeUserFolder("curl3");
  // The uploads without a task go into "Other" (the login folder itself takes no new folder).
  server.makeUserFolder("Other");

  const fs::path curlFile = scratch / "curl" / "CameraRecord.mp4";
  makeFile(curlFile);
  const fs::path curl3 = scratch / "curl3";
  makeFile(curl3 / "trackingData.txt", kTrackingBytes);
  makeFile(curl3 / "CameraRecord.mp4", kVideoBytes);
  makeFile(curl3 / "AudioRecord.wav", kAudioBytes);
  const std::string curl3Files =
      "{" + (curl3 / "trackingData.txt").string() + "," + (curl3 / "CameraRecord.mp4").string() + "," +
      (curl3 / "AudioRecord.wav").string() + "}";

  std::vector<double> curlSeconds, ownSeconds, transferSeconds, beforeSeconds, afterSeconds, curl3Seconds, own3Seconds;
  double worstWork = 0, worstInterval = 0;
  int frames = 0;
  bool allOk = true;
  // Alternating, so that both see the same state of the machine.
  for (int round = 0; round < kRounds; ++round) {
    const CurlRun curl = curlUpload(curlFile.string(), "curl/CameraRecord.mp4", server, scratch.path());
    const OwnRun own = ownUpload(scratch / "sdcard", server, round, false);
    const CurlRun curlThree = curlUpload(curl3Files, "curl3/", server, scratch.path());
    const OwnRun ownThree = ownUpload(scratch / "sdcard", server, round, true);
    allOk = allOk && curl.ok && own.ok && curlThree.ok && ownThree.ok;
    curlSeconds.push_back(curl.seconds);
    ownSeconds.push_back(own.seconds);
    transferSeconds.push_back(own.transferSeconds);
    beforeSeconds.push_back(own.beforeSeconds);
    afterSeconds.push_back(own.afterSeconds);
    curl3Seconds.push_back(curlThree.seconds);
    own3Seconds.push_back(ownThree.seconds);
    for (const OwnRun* run : {&own, &ownThree}) {
      worstWork = std::max(worstWork, run->worstFrameWork);
      worstInterval = std::max(worstInterval, run->worstFrameInterval);
      frames += run->frames;
    }
    std::printf("round %d: curl -T %.3f s (%.0f MiB/s), upload %.3f s (%.0f MiB/s; %.3f s before the first byte, its"
                " transfer %.3f s, %.3f s after), worst frame %.3f ms; typical recording: curl -T {a,b,c} %.3f s, upload"
                " %.3f s\n",
                round, curl.seconds, 512.0 / curl.seconds, own.seconds, 512.0 / own.seconds, own.beforeSeconds,
                own.transferSeconds, own.afterSeconds, own.worstFrameWork * 1e3, curlThree.seconds, ownThree.seconds);
    // The server's copies go, so that the disk holds one of each at a time.
    std::error_code ignored;
    for (const auto& recording : fs::directory_iterator(server.home() / "Other", ignored))
      fs::remove_all(recording.path(), ignored);
    fs::remove(server.home() / "curl" / "CameraRecord.mp4", ignored);
    for (const char* name : {"trackingData.txt", "CameraRecord.mp4", "AudioRecord.wav"})
      fs::remove(server.home() / "curl3" / name, ignored);
  }
  const double curlMedian = median(curlSeconds);
  const double ownMedian = median(ownSeconds);
  const double transferMedian = median(transferSeconds);
  const double curl3Median = median(curl3Seconds);
  const double own3Median = median(own3Seconds);
  std::printf("UploadBench (to vsftpd on loopback, median of %d rounds)%s\n", kRounds,
              allOk ? "" : " -- A TRANSFER FAILED");
  std::printf("  512 MiB, curl -T:          %.3f s  %.0f MiB/s\n", curlMedian, 512.0 / curlMedian);
  std::printf("  512 MiB, upload (FTPManager): %.3f s  %.0f MiB/s\n", ownMedian, 512.0 / ownMedian);
  std::printf("  throughput ratio: %.2f (goal >= 0.9)\n", curlMedian / ownMedian);
  std::printf("  the upload's transfer alone (first byte to the server's 226): %.3f s  %.0f MiB/s, %.2f of curl -T's whole run\n",
              transferMedian, 512.0 / transferMedian, curlMedian / transferMedian);
  std::printf("  the upload's own requests: %.3f s before the first byte (folders, listing), %.3f s after the 226 (size check, deletion)\n",
              median(beforeSeconds), median(afterSeconds));
  std::printf("  typical recording (1 MiB + 20 MiB + 300 KiB): curl -T {a,b,c} %.3f s, upload %.3f s: %.2fx (goal <= 1.2x)\n",
              curl3Median, own3Median, own3Median / curl3Median);
  std::printf("  main thread, worst frame time: %.3f ms over %d frames (goal < 16.7 ms); worst frame interval %.3f ms\n",
              worstWork * 1e3, frames, worstInterval * 1e3);
  return allOk ? 0 : 1;
}
