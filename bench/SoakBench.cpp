// The soak: the application's own scene streams for a long stretch (ten minutes by default) to a
// UDP receiver on loopback, with a recording (tracking file, camera video, microphone audio)
// started every cycle (20 s by default) and closed 14 s later, all through the operator console,
// while the frame loop runs at 60 Hz in real time on this program's main thread.
//
// It reports the ticks that reached the receiver per second (minimum and median), the ticks lost
// (not sent because a frame stalled, and sent but not received), the main thread's longest frame
// overall and around each video start and stop, the datagram gaps while recording and while only
// streaming, whether every recording's ticks are contiguous in its tracking file and all present on
// the receiver, the resident memory at the start and end of each cycle, and the CPU used.
//
// Beside the StopRecord press, which hands the recording's row to the database's own writer, the
// same row's commit is timed at every stop on a thread of the soak's own, into a database of the
// same schema in the same folder: what that press's frame waited for when it committed the row
// itself. The two come out side by side.
//
//   bench_SoakBench [--minutes M] [--cycle SECONDS]      (scripts/bench --soak [...] runs it)
//
// Other arguments are ignored, so that the benchmark runner's flags do no harm.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "app/AppOptions.h"
#include "app/SceneAssembly.h"
#include "bench/support/AppFolders.h"
#include "bench/support/SceneConsole.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/OrderedWorker.h"
#include "storage/SqliteHelper.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point origin, Clock::time_point at) { return std::chrono::duration<double>(at - origin).count(); }

// The frameSeq of a record, or -1.
long long frameSeqOf(const char* text, std::size_t size) {
  static constexpr char kKey[] = "\"frameSeq\":";
  const std::string_view view(text, size);
  const std::size_t at = view.find(kKey);
  if (at == std::string_view::npos) return -1;
  return std::strtoll(text + at + sizeof kKey - 1, nullptr, 10);
}

// Every datagram on a loopback port, with its arrival time.
class Receiver {
 public:
  struct Datagram {
    Clock::time_point at;
    long long frameSeq;
  };

  Receiver() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("the receiver's socket cannot be bound");
    const int buffer = 8 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    timeval timeout{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    received_.reserve(1 << 17);
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::vector<Datagram> taken() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void run() {
    std::vector<char> buffer(1 << 16);
    while (!stop_) {
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
      if (n <= 0) continue;
      const auto at = Clock::now();
      const long long seq = frameSeqOf(buffer.data(), static_cast<std::size_t>(n));
      std::lock_guard lock(mutex_);
      received_.push_back({at, seq});
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Datagram> received_;
  std::thread thread_;
};

double rssMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Commits one recording row at each request, on its own thread, and times it.
class CommitProbe {
 public:
  explicit CommitProbe(const fs::path& file) : helper_("Data Source = " + file.string()) {
    helper_.Create_Table("Table_RecordData", {"UniqueID", "DateTime", "DurationTime"}, {"TEXT PRIMARY KEY", "TEXT", "TEXT"});
  }
  void request() { worker_.add(++requested_); }
  // Once every requested row is committed.
  std::vector<double> timesMs() {
    worker_.waitUntilDone();
    return times_;
  }

 private:
  void commit(int row) {  // on the worker's thread
    const auto start = Clock::now();
    helper_.InsertValues("Table_RecordData", {fmt::format("SN-{}", row), "20250307", "14"});
    times_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  SqliteHelper helper_;
  std::vector<double> times_;  // the worker's until it is done
  int requested_ = 0;
  engine::OrderedWorker<int> worker_{[this](const int& row) { commit(row); }};  // last: ends first
};

struct Frame {
  Clock::time_point start;
  double ms;
};

struct Cycle {
  Clock::time_point start, stop;
  double rssStart = 0, rssEnd = 0;
  double cpuStart = 0, cpuEnd = 0;
  Clock::time_point cpuStartAt, cpuEndAt;
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10;
  double cycleSeconds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--cycle") == 0) cycleSeconds = std::atof(argv[++i]);
  }
  const double recordSeconds = cycleSeconds * 0.7;
  const double warmUp = 3.0;

  const bench_support::AppFolders folders("hc-soak");
  engine::Log::setConsoleEnabled(false);

  Receiver receiver;
  CommitProbe probe(folders.data() / "CommitProbe.db");
  std::vector<Frame> frames;
  frames.reserve(static_cast<std::size_t>((minutes * 60 + warmUp + 10) * 61));
  std::vector<Cycle> cycles;
  std::vector<std::string> trackingFiles;

  {
    engine::Engine engine;
    engine.time().targetFrameRate = 60;
    AppOptions options;
    options.readStdin = false;
    SceneAssembly::build(engine.scene(), options);
    bench_support::SceneConsole command(engine.scene(), "soak");
    if (!command) {
      std::fprintf(stderr, "soak: the scene has no operator console\n");
      return 1;
    }

    const auto origin = Clock::now();
    const double total = warmUp + minutes * 60.0;
    auto last = origin;
    auto nextFrame = origin;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    // The operator's presses, one a frame, each counted as part of the frame it comes in (as the
    // console's own would be); the frame each one came in is kept by its label.
    std::vector<std::pair<std::string, std::string>> pending;  // label, command
    std::vector<std::pair<std::string, double>> pressFrames;   // label, that frame's time
    int cycleIndex = -1;
    bool recording = false;
    std::size_t frameCount = 0;
    while (since(origin, Clock::now()) < total || recording || !pending.empty()) {
      const auto start = Clock::now();
      const double t = since(origin, start);
      if (frameCount == 2) {
        // After the first frames: the console's controls attach their handlers when they start.
        pending.push_back({"", "type Canvas/Console/IP 127.0.0.1"});
        pending.push_back({"", "type Canvas/Console/Port " + std::to_string(receiver.port())});
        pending.push_back({"", "press Canvas/Console/Connect"});
      }
      if (t >= warmUp && pending.empty()) {
        const int due = static_cast<int>((t - warmUp) / cycleSeconds);
        const double inCycle = t - warmUp - due * cycleSeconds;
        if (!recording && due > cycleIndex && t + recordSeconds < total) {
          cycleIndex = due;
          Cycle c;
          c.rssStart = rssMiB();
          c.cpuStart = cpuSeconds();
          c.cpuStartAt = start;
          c.start = start;
          cycles.push_back(c);
          pending.push_back({"recording start (StartCollect)", "press Canvas/Collect/StartCollect"});
          pending.push_back({"video start (StartVideo)", "press Canvas/Collect/StartVideo"});
          pending.push_back({"audio start (Audio/Start)", "press Canvas/Audio/Start"});
          recording = true;
        } else if (recording && (inCycle >= recordSeconds || due > cycleIndex)) {
          pending.push_back({"session stop (StartCollect)", "press Canvas/Collect/StartCollect"});
          pending.push_back({"audio save (Audio/StopAndSave)", "press Canvas/Audio/StopAndSave"});
          pending.push_back({"video stop and close (StopRecord)", "press Canvas/Collect/StopRecord"});
          cycles.back().stop = start + 2 * period;
          recording = false;
        } else if (!recording && cycleIndex >= 0 && !cycles.empty() && cycles.back().rssEnd == 0 &&
                   inCycle >= cycleSeconds - 0.5) {
          cycles.back().rssEnd = rssMiB();
          cycles.back().cpuEnd = cpuSeconds();
          cycles.back().cpuEndAt = start;
        }
      }
      std::string label;
      if (!pending.empty()) {
        label = pending.front().first;
        command(pending.front().second);
        if (pending.front().second == "press Canvas/Collect/StopRecord") probe.request();
        pending.erase(pending.begin());
      }
      const double delta = std::chrono::duration<double>(start - last).count();
      last = start;
      engine.step(delta);
      const auto end = Clock::now();
      const double ms = std::chrono::duration<double, std::milli>(end - start).count();
      frames.push_back({start, ms});
      if (!label.empty()) pressFrames.push_back({label, ms});
      ++frameCount;

      nextFrame += period;
      if (nextFrame < end - period) nextFrame = end;
      std::this_thread::sleep_until(nextFrame);
    }
    const auto loopEnd = Clock::now();
    if (!cycles.empty() && cycles.back().rssEnd == 0) {
      cycles.back().rssEnd = rssMiB();
      cycles.back().cpuEnd = cpuSeconds();
      cycles.back().cpuEndAt = Clock::now();
    }
    // The last video finishes on its writer's thread.
    for (int i = 0; i < 120; ++i) {
      engine.step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    engine.shutdown();
    for (const auto& entry : fs::recursive_directory_iterator(folders.storage() / "Download"))
      if (entry.path().filename().string().rfind("trackingData_", 0) == 0) trackingFiles.push_back(entry.path().string());
    std::sort(trackingFiles.begin(), trackingFiles.end());

    const auto wallEnd = Clock::now();
    // What arrived while the frames ran in real time: the frames that let the last video finish
    // step a fixed 1/60 s each and are not measured.
    std::vector<Receiver::Datagram> got = receiver.taken();
    std::erase_if(got, [&](const Receiver::Datagram& d) { return d.at > loopEnd; });
    const double wall = since(origin, wallEnd);
    const double cpu = cpuSeconds();

    // Ticks per whole second of the soak after the warm-up, as received.
    std::vector<double> perSecond(static_cast<std::size_t>(total - warmUp), 0.0);
    for (const auto& d : got) {
      const double at = since(origin, d.at) - warmUp;
      if (at >= 0 && at < static_cast<double>(perSecond.size())) perSecond[static_cast<std::size_t>(at)] += 1;
    }
    // Sent: the frameSeq advance; due: 60 a second of the run.
    long long lastSeq = -1, gapsInReceived = 0;
    std::unordered_set<long long> seen;
    seen.reserve(got.size() * 2);
    for (const auto& d : got) {
      if (d.frameSeq < 0) continue;
      if (lastSeq >= 0 && d.frameSeq != lastSeq + 1) gapsInReceived += std::max(0LL, d.frameSeq - lastSeq - 1);
      lastSeq = std::max(lastSeq, d.frameSeq);
      seen.insert(d.frameSeq);
    }
    const long long firstReceived = got.empty() ? 0 : got.front().frameSeq;
    const double streamed = got.empty() ? 0 : since(got.front().at, got.back().at);
    const long long sent = lastSeq - firstReceived + 1;
    const long long due = static_cast<long long>(streamed * 60.0 + 0.5) + 1;

    // Datagram gaps, while a recording is open and while only streaming.
    const auto inRecording = [&](Clock::time_point at) {
      for (const Cycle& c : cycles)
        if (at >= c.start && at <= c.stop) return true;
      return false;
    };
    std::vector<double> gapsRecording, gapsStreaming;
    for (std::size_t i = 1; i < got.size(); ++i) {
      if (since(origin, got[i - 1].at) < warmUp) continue;
      const double gap = std::chrono::duration<double, std::milli>(got[i].at - got[i - 1].at).count();
      (inRecording(got[i - 1].at) && inRecording(got[i].at) ? gapsRecording : gapsStreaming).push_back(gap);
    }

    // The main thread's frames: all, and the second after each video start and each stop.
    double longest = 0, longestStart = 0, longestStop = 0;
    std::vector<double> frameMs;
    for (const Frame& f : frames) {
      if (since(origin, f.start) < warmUp) continue;
      frameMs.push_back(f.ms);
      longest = std::max(longest, f.ms);
      for (const Cycle& c : cycles) {
        if (f.start >= c.start + period && f.start < c.start + period + std::chrono::seconds(1))
          longestStart = std::max(longestStart, f.ms);
        if (f.start >= c.stop && f.start < c.stop + std::chrono::seconds(1)) longestStop = std::max(longestStop, f.ms);
      }
    }

    // Every recording's ticks: contiguous in its file and each on the receiver.
    int contiguous = 0, complete = 0;
    long long lines = 0, missing = 0;
    for (const std::string& file : trackingFiles) {
      std::ifstream in(file);
      std::string line;
      std::getline(in, line);  // the header
      long long previous = -1, missingHere = 0;
      bool ok = true;
      while (std::getline(in, line)) {
        const long long seq = frameSeqOf(line.data(), line.size());
        ++lines;
        if (previous >= 0 && seq != previous + 1) ok = false;
        previous = seq;
        if (!seen.count(seq)) ++missingHere;
      }
      contiguous += ok ? 1 : 0;
      complete += missingHere == 0 ? 1 : 0;
      missing += missingHere;
    }

    std::printf("Soak: %.1f min of streaming at 60 Hz, a recording every %.0f s (%.0f s long), %zu recordings\n",
                minutes, cycleSeconds, recordSeconds, cycles.size());
    std::printf("machine: %ld cores\n\n", sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("| measure | result |\n|---|---|\n");
    std::printf("| ticks received per second, min / median | %.0f / %.0f |\n",
                *std::min_element(perSecond.begin(), perSecond.end()), percentile(perSecond, 0.5));
    std::printf("| ticks due / sent / received | %lld / %lld / %zu |\n", due, sent, seen.size());
    std::printf("| lost ticks: not sent (stalled frames) / sent but not received | %lld / %lld |\n",
                std::max(0LL, due - sent), gapsInReceived);
    std::printf("| main-thread frame: median / p99 / longest | %.2f / %.2f / %.2f ms |\n", percentile(frameMs, 0.5),
                percentile(frameMs, 0.99), longest);
    std::printf("| longest main-thread frame within 1 s of a video start / stop | %.2f / %.2f ms |\n", longestStart,
                longestStop);
    std::vector<std::string> labels;
    for (const auto& [label, ms] : pressFrames)
      if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    for (const std::string& label : labels) {
      std::vector<double> these;
      for (const auto& [l, ms] : pressFrames)
        if (l == label) these.push_back(ms);
      std::printf("| frame of the %s press: median / longest | %.2f / %.2f ms |\n", label.c_str(), percentile(these, 0.5),
                  *std::max_element(these.begin(), these.end()));
    }
    const std::vector<double> commits = probe.timesMs();
    std::printf("| the same row committed at each stop, as that press did before: median / longest | %.2f / %.2f ms |\n",
                percentile(commits, 0.5), commits.empty() ? 0.0 : *std::max_element(commits.begin(), commits.end()));
    std::printf("| datagram gap while recording: p50 / p99 / max | %.2f / %.2f / %.2f ms |\n",
                percentile(gapsRecording, 0.5), percentile(gapsRecording, 0.99),
                gapsRecording.empty() ? 0.0 : *std::max_element(gapsRecording.begin(), gapsRecording.end()));
    std::printf("| datagram gap while only streaming: p50 / p99 / max | %.2f / %.2f / %.2f ms |\n",
                percentile(gapsStreaming, 0.5), percentile(gapsStreaming, 0.99),
                gapsStreaming.empty() ? 0.0 : *std::max_element(gapsStreaming.begin(), gapsStreaming.end()));
    std::printf("| recordings with contiguous frameSeq / all ticks on the receiver | %d / %d of %zu (%lld lines, %lld missing) |\n",
                contiguous, complete, trackingFiles.size(), lines, missing);
    std::printf("| CPU, whole run | %.2f cores (%.0f %% of one core, %.1f %% of the machine) |\n", cpu / wall,
                100.0 * cpu / wall, 100.0 * cpu / wall / static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("\n| cycle | RSS at start | RSS at end | growth vs cycle 2 | CPU (cores) |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < cycles.size(); ++i) {
      const Cycle& c = cycles[i];
      const double base = cycles.size() > 1 ? cycles[1].rssStart : c.rssStart;
      const double span = std::chrono::duration<double>(c.cpuEndAt - c.cpuStartAt).count();
      std::printf("| %zu | %.1f MiB | %.1f MiB | %+.1f %% | %.2f |\n", i + 1, c.rssStart, c.rssEnd,
                  i >= 1 ? 100.0 * (c.rssEnd - base) / base : 0.0, span > 0 ? (c.cpuEnd - c.cpuStart) / span : 0.0);
    }
  }
  return 0;
}
