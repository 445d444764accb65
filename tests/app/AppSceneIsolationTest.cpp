// Each test builds the application's scene anew in the same process, as each run of the program
// builds it once: what one scene left in the stand-ins of the headset and of the speech services
// must not reach the next.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "platform/HeadsetBackend.h"
#include "platform/SimulatedHeadset.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechService.h"
#include "tests/app/AppSceneFixture.h"
#include "tracking/RecordRGBMP4.h"

using namespace testing_support;

namespace {

class AppSceneIsolationThreaded : public AppSceneFixture {
 protected:
  // Ends this scene as the end of a test does and starts the next test's.
  void nextTest() {
    TearDown();
    SetUp();
    start();
  }
};

TEST_F(AppSceneIsolationThreaded, BodyDataLostInOneSceneArriveInTheNext) {
  start();
  console("press Canvas/Console/BodyTracker");
  console("sim body lost");
  frames(2);
  nextTest();
  auto* sim = dynamic_cast<SimulatedHeadset*>(&HeadsetBackend::current());
  ASSERT_NE(sim, nullptr);
  EXPECT_FALSE(sim->bodyDataLost());
  EXPECT_FALSE(sim->bodyTrackingRunning()) << "the new scene has not started body tracking";
  console("press Canvas/Console/BodyTracker");
  frames(10);
  const auto record = nlohmann::json::parse(RecordRGBMP4::Ins->lastRecord());
  EXPECT_TRUE(record.contains("Body")) << record.dump();
}

TEST_F(AppSceneIsolationThreaded, EachSceneInitialisesTheSpeechEngineAndChecksTheRecogniserAfresh) {
  start();
  frames(130);  // the start-up initialisation, and recognition 2 s later
  ASSERT_TRUE(SpeechService::isRecognising());
  nextTest();
  const auto calls = SpeechService::calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "InitAsrEngine"), 1) << "the new scene's start-up initialisation only";
  frames(130);
  EXPECT_TRUE(SpeechService::isRecognising());
  const auto checks = SpeechRecognizer::calls();
  EXPECT_EQ(std::count(checks.begin(), checks.end(), "isRecognitionAvailable"), 1) << "the new scene's check only";
}

}  // namespace
