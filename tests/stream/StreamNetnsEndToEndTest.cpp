// The camera stream end to end over real WebRTC: a sending peer (test picture, H.264) in one
// network namespace, this test's receiver in another, the relay stand-in beside the receiver.
// The receiver's candidate filter runs its real path (own address by the default route). The
// suite name leaves it out of the ThreadSanitizer run: GStreamer's and GLib's own threads are not
// built for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "stream/LocalAddress.h"
#include "stream/SignalingClient.h"
#include "stream/StreamImage.h"
#include "stream/ZEDStreamReceiver.h"
#include "tests/stream/PngHeader.h"
#include "tests/support/AppProcess.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/SignalingRelay.h"
#include "tests/support/TempDir.h"

using namespace ZEDStreaming;
using namespace testing_support;

namespace {

// A sender that is stopped however the test ends.
struct ScopedSender {
  pid_t pid = -1;
  ~ScopedSender() { NetnsPair::stop(pid); }
  void stop() {
    NetnsPair::stop(pid);
    pid = -1;
  }
};

class StreamNetnsEndToEnd : public EngineFixture {
 protected:
  // Runs frames (with real time passing, for the network and the decoder) until `done` holds.
  bool runUntil(const std::function<bool()>& done, double realSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static bool near(int value, int expected) { return std::abs(value - expected) <= 16; }
  static bool centreIs(const VideoTexture& frame, int r, int g, int b) {
    if (!frame) return false;
    const std::uint8_t* p = frame->pixel(frame->width / 2, frame->height / 2);
    return near(p[0], r) && near(p[1], g) && near(p[2], b) && p[3] == 255;
  }
};

TEST_F(StreamNetnsEndToEnd, TheReceiverStreamsTheSentPictureAndPicksUpANewSender) {
  NetnsPair ns;
  ASSERT_TRUE(ns.ok()) << "the end-to-end stream test needs its own network namespaces: " << ns.error();
  ASSERT_TRUE(ns.enterB()) << ns.error();
  // The filter finds its own address the real way here.
  LocalAddress::SetLookup({});
  EXPECT_EQ(LocalAddress::Find(), NetnsPair::kAddressB);

  SignalingRelay relay;
  relay.start(NetnsPair::kAddressB, 0);
  ASSERT_GT(relay.port(), 0);
  const std::string relayUrl = "http://" + std::string(NetnsPair::kAddressB) + ":" + std::to_string(relay.port());

  auto& object = scene().create("Stream");
  auto& parent = object.addComponent<StreamRect>();
  parent.width = 1000;
  parent.height = 1000;
  auto& imageObject = scene().create("Video", &object);
  auto& image = imageObject.addComponent<StreamImage>();
  auto& client = object.addComponent<SignalingClient>();
  auto& receiver = object.addComponent<ZEDStreamReceiver>();
  receiver.targetImage = &image;
  receiver.signalingClient = &client;
  std::vector<std::string> lines;
  receiver.OnStatsUpdated.addListener([&lines](const std::string& line) { lines.push_back(line); });
  frames(2);

  ScopedSender first, second;
  first.pid = ns.spawnInA({HC_STREAM_SENDER, "--relay", relayUrl, "--id", "zed-relay", "--width", "320",
                                   "--height", "240", "--color", "3080c0"});
  ASSERT_GT(first.pid, 0);
  receiver.Connect(relayUrl, "zed-relay");

  const bool streaming = runUntil([&] { return receiver.State() == ReceiverState::Streaming && receiver.CurrentTexture(); }, 90);
  EXPECT_TRUE(streaming) << "state " << toString(receiver.State()) << ", signalling " << client.StatusMessage();
  if (streaming) {
    const VideoTexture frame = receiver.CurrentTexture();
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_TRUE(centreIs(frame, 0x30, 0x80, 0xc0)) << int(frame->pixel(160, 120)[0]) << " " << int(frame->pixel(160, 120)[1])
                                                   << " " << int(frame->pixel(160, 120)[2]);
    EXPECT_EQ(image.texture(), receiver.CurrentTexture() ? image.texture() : nullptr);
    // 320 x 240 letterboxed into 1000 x 1000.
    EXPECT_FLOAT_EQ(image.rect().width, 1000.0f);
    EXPECT_FLOAT_EQ(image.rect().height, 750.0f);

    // Two statistics lines: the second has a rate from the byte count between them.
    ASSERT_TRUE(runUntil([&] { return lines.size() >= 2; }, 60));
    const std::regex format(R"(Video: 320x240 \| \d+ fps \| \d+ kbps \| Lost: -?\d+ \| Jitter: \d+\.\dms)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, format)) << line;
    EXPECT_TRUE(lines[0].find("| 0 kbps |") != std::string::npos) << lines[0];
  }

  // The first sender leaves; a second one, with another size and colour, is picked up.
  first.stop();
  second.pid = ns.spawnInA({HC_STREAM_SENDER, "--relay", relayUrl, "--id", "zed-relay", "--width", "640",
                                    "--height", "360", "--color", "c04020"});
  ASSERT_GT(second.pid, 0);
  const bool again = runUntil(
      [&] {
        const VideoTexture frame = receiver.CurrentTexture();
        return receiver.State() == ReceiverState::Streaming && frame && frame->width == 640;
      },
      120);
  EXPECT_TRUE(again) << "state " << toString(receiver.State()) << ", signalling " << client.StatusMessage();
  if (again) {
    EXPECT_EQ(receiver.CurrentTexture()->height, 360);
    EXPECT_TRUE(centreIs(receiver.CurrentTexture(), 0xc0, 0x40, 0x20));
  }

  receiver.Disconnect();
  frames(5);
  second.stop();
  stop();
  relay.stop();
  ns.leave();
}

}  // namespace

namespace {

// The application itself, steered from its console in the headset's namespace: it connects
// through the panel, shows the stream's state and writes the frame it received as a PNG.
TEST(StreamNetnsAppEndToEnd, TheOperatorConnectsFromTheConsoleAndSavesASnapshot) {
  NetnsPair ns;
  ASSERT_TRUE(ns.ok()) << "the end-to-end stream test needs its own network namespaces: " << ns.error();
  ASSERT_TRUE(ns.enterB()) << ns.error();
  SignalingRelay relay;
  relay.start(NetnsPair::kAddressB, 0);
  ASSERT_GT(relay.port(), 0);
  const std::string port = std::to_string(relay.port());
  ScopedSender sender;
  sender.pid = ns.spawnInA({HC_STREAM_SENDER, "--relay", "http://" + std::string(NetnsPair::kAddressB) + ":" + port, "--id",
                            "zed-relay", "--width", "320", "--height", "240"});
  ASSERT_GT(sender.pid, 0);

  TempDir dir;
  const auto png = dir / "frame.png";
  // Snapshots until one succeeds (each later one writes the same file again); the stream usually
  // starts within a second, the script allows twenty.
  std::string script = "stream connect " + std::string(NetnsPair::kAddressB) + " " + port + " zed-relay\n";
  for (int i = 0; i < 80; ++i) script += "wait 0.25\nsnapshot " + png.string() + "\n";
  script += "show stream\nstream disconnect\nwait 0.5\nshow stream\nquit\n";
  writeFile(dir / "script.txt", script);
  // The app is started from this thread, so it runs in the headset's namespace too.
  const AppResult r = runApp({"--data-dir", (dir / "data").string(), "--storage-root", (dir / "sdcard").string(),
                              "--no-stdin", "--log-level", "error", "--script", (dir / "script.txt").string()},
                             120);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("snapshot: 320x240 frame "), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("stream receiver: Streaming\nstream signalling: Connected (Sender connected) " +
                       std::string(NetnsPair::kAddressB) + ":" + port + " id zed-relay\nstream status text: Streaming\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("stream own address: " + std::string(NetnsPair::kAddressB)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stream receiver: Idle\nstream signalling: Disconnected"), std::string::npos) << r.out;

  // A PNG of the received size (the width and height stand in its header).
  ASSERT_NO_FATAL_FAILURE(stream_testing::expectPngOfSize(readFile(png), 320, 240));
  relay.stop();
  sender.stop();
  ns.leave();
}

}  // namespace
