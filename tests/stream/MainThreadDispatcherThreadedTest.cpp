// The dispatcher's drain (64 a frame, in order, a failure ends the frame's drain) and the
// receiver's frame hand-off through it: coalesced to one waiting step that shows the newest frame,
// with frames reported from other threads (checked under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/MainThread.h"
#include "engine/RealTimeRunner.h"
#include "stream/LocalAddress.h"
#include "stream/MainThreadDispatcher.h"
#include "stream/ZEDStreamReceiver.h"
#include "tests/stream/ScriptedPeerConnection.h"
#include "tests/support/EachFrame.h"
#include "tests/support/EngineFixture.h"

using namespace ZEDStreaming;
using namespace stream_testing;

namespace {

class MainThreadDispatcherThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Start from an empty queue: it lives as long as the process.
    MainThreadDispatcher::Enqueue({});
    for (int i = 0; i < 100 && MainThreadDispatcher::PendingCount() > 0; ++i) frames(1);
    ASSERT_EQ(MainThreadDispatcher::PendingCount(), 0u);
  }
};

TEST_F(MainThreadDispatcherThreaded, AtMostSixtyFourActionsRunPerFrameInOrderAndAMissingOneCounts) {
  std::vector<int> ran;
  MainThreadDispatcher::Enqueue({});
  for (int i = 0; i < 100; ++i) MainThreadDispatcher::Enqueue([&ran, i] { ran.push_back(i); });
  frames(1);
  ASSERT_EQ(ran.size(), 63u);
  frames(1);
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

TEST_F(MainThreadDispatcherThreaded, AThrowingActionEndsTheFramesDrainAndTheRestRunNextFrame) {
  std::vector<int> ran;
  MainThreadDispatcher::Enqueue([&ran] { ran.push_back(1); });
  MainThreadDispatcher::Enqueue([] { throw std::runtime_error("action failed"); });
  MainThreadDispatcher::Enqueue([&ran] { ran.push_back(2); });
  frames(1);
  EXPECT_EQ(ran, std::vector<int>{1});
  EXPECT_TRUE(loggedContains("action failed", engine::LogType::Exception));
  frames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadDispatcherThreaded, TheDrainObjectIsMadeOnTheMainThreadEvenWhenAWorkerEnqueuesFirst) {
  restart();  // a fresh engine: no dispatcher object yet
  ASSERT_FALSE(MainThreadDispatcher::HasInstance());
  std::atomic<bool> ranOnMain{false};
  std::thread worker([&] { MainThreadDispatcher::Enqueue([&] { ranOnMain = engine::isMainThread(); }); });
  worker.join();
  EXPECT_FALSE(MainThreadDispatcher::HasInstance()) << "made on the worker";
  frames(3);
  EXPECT_TRUE(MainThreadDispatcher::HasInstance());
  EXPECT_TRUE(ranOnMain);
  ASSERT_NE(scene().find(MainThreadDispatcher::kObjectName), nullptr);
  EXPECT_TRUE(scene().find(MainThreadDispatcher::kObjectName)->keptAcrossReload());
}

class FrameHandOffThreaded : public MainThreadDispatcherThreaded {
 protected:
  void SetUp() override {
    MainThreadDispatcherThreaded::SetUp();
    LocalAddress::SetLookup([] { return std::string("10.0.0.2"); });
    auto& object = scene().create("Stream");
    client = &object.addComponent<SignalingClient>();
    receiver = &object.addComponent<ZEDStreamReceiver>();
    receiver->peerConnectionFactory = ScriptedPeerConnection::Factory(stack);
    receiver->OnVideoStarted.addListener([this](const VideoTexture& t) { shown.push_back(t->sequence); });
    frames(120);
    client->OnSenderConnected.invoke();
    ASSERT_NE(stack.current, nullptr);
    stack.current->OnTrack(RTCTrackEvent{"video", track});
  }
  void TearDown() override {
    LocalAddress::SetLookup({});
    MainThreadDispatcherThreaded::TearDown();
  }
  static VideoTexture frame(std::uint64_t sequence) {
    auto f = std::make_shared<VideoFrame>();
    f->width = 4;
    f->height = 2;
    f->rgba.assign(32, 0);
    f->sequence = sequence;
    return f;
  }

  StackLog stack;
  SignalingClient* client = nullptr;
  ZEDStreamReceiver* receiver = nullptr;
  std::shared_ptr<RemoteVideoTrack> track = std::make_shared<RemoteVideoTrack>();
  std::vector<std::uint64_t> shown;
};

TEST_F(FrameHandOffThreaded, ThreeFramesBeforeTheMainThreadRunsQueueOneStepThatShowsTheThird) {
  std::thread stackThread([this] {
    for (std::uint64_t i = 1; i <= 3; ++i) track->deliver(frame(i));
  });
  stackThread.join();
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 1u);
  frames(1);
  EXPECT_EQ(shown, std::vector<std::uint64_t>{3});
  EXPECT_EQ(receiver->CurrentTexture()->sequence, 3u);
  EXPECT_EQ(receiver->Counters().framesDecoded, 3u);
  frames(2);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(FrameHandOffThreaded, AFrameReportedWhileTheStepRunsGetsAStepOfItsOwn) {
  bool reported = false;
  receiver->OnVideoStarted.addListener([&](const VideoTexture&) {
    if (!reported) {
      reported = true;
      track->deliver(frame(2));  // the flag was cleared before this step read the frame
    }
  });
  track->deliver(frame(1));
  // The drain takes the new step in the same frame: it is within the 64.
  frames(1);
  EXPECT_EQ(shown, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
}

TEST_F(FrameHandOffThreaded, ManyReportingThreadsLeaveAtMostOneStepWaitingAndTheNewestIsShown) {
  constexpr int kThreads = 4, kFramesEach = 3000;
  std::atomic<std::uint64_t> next{1};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kFramesEach; ++i) track->deliver(frame(next.fetch_add(1)));
      running.fetch_sub(1);
    });
  std::size_t mostWaiting = 0;
  while (running.load() > 0) {
    mostWaiting = std::max(mostWaiting, MainThreadDispatcher::PendingCount());
    frames(1);
  }
  for (auto& t : threads) t.join();
  frames(2);
  EXPECT_LE(mostWaiting, 1u);
  EXPECT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), static_cast<std::size_t>(kThreads * kFramesEach)) << "nothing was coalesced";
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
  // The newest frame is what the panel ends on.
  track->deliver(frame(1000000));
  frames(1);
  EXPECT_EQ(receiver->CurrentTexture()->sequence, 1000000u);
  EXPECT_EQ(receiver->Counters().framesDecoded, static_cast<std::uint64_t>(kThreads * kFramesEach + 1));
}

TEST_F(FrameHandOffThreaded, UnderTheRealTimeLoopAPictureIsShownBeforeTheNextFrameStarts) {
  eng().time().targetFrameRate = 10;
  std::vector<long long> shownAfter;
  receiver->OnVideoStarted.addListener([&](const VideoTexture&) { shownAfter.push_back(engine::Time::frameCount()); });
  const long long first = engine::Time::frameCount() + 2;
  // Made after the receiver and the dispatcher: it runs after their calls in each frame.
  scene().create("Clock").addComponent<testing_support::EachFrame>().run = [&] {
    const long long now = engine::Time::frameCount();
    // Decoded while this frame runs, after the dispatcher's drain of it.
    if (now == first || now == first + 1) {
      std::thread decoder([&, now] { track->deliver(frame(static_cast<std::uint64_t>(now))); });
      decoder.join();
    }
    if (now == first + 3) engine::Engine::current().requestQuit();
  };
  engine::RealTimeRunner(eng()).run();
  // Shown in the pause after the frame it was decoded in, not a frame later.
  EXPECT_EQ(shownAfter, (std::vector<long long>{first, first + 1}));
}

}  // namespace
