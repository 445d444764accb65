// The microphone stand-in: a capture driven by the engine's unscaled clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Microphone.h"
#include "platform/RuntimePermissions.h"
#include "tests/support/EngineFixture.h"

namespace {

// Sample i is i itself, scaled, so order and gaps can be read off the clip.
class CountingSource : public MicrophoneSource {
 public:
  // A float holds whole numbers exactly up to 16777216, far above the largest index used here,
  // about 102249, so the samples can be compared for equality.
  float sample(std::int64_t index, int) override { return static_cast<float>(index); }
};

// The microphone and the permissions keep static state, so both are reset before and after each
// test to keep one test's devices or grants out of the next.
class MicrophoneTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Microphone::reset();
    RuntimePermissions::reset();
  }
  void TearDown() override {
    Microphone::reset();
    RuntimePermissions::reset();
    EngineFixture::TearDown();
  }
};

}  // namespace

TEST_F(MicrophoneTest, PositionFollowsTheEngineClockAndWrapsInALoop) {
  Microphone::setSource(std::make_shared<CountingSource>());
  auto clip = Microphone::Start("", true, 2, 1000);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 2000);
  EXPECT_EQ(Microphone::GetPosition(""), 0);
  frames(3, 0.25);
  // Three frames of 0.25 s at 1000 samples a second put the position at 750.
  EXPECT_EQ(Microphone::GetPosition(""), 750);
  frames(6, 0.25);  // 2.25 s: one wrap
  EXPECT_EQ(Microphone::GetPosition(""), 250);
  std::vector<float> data(2000);
  ASSERT_TRUE(clip->GetData(data, 0));
  EXPECT_EQ(data[0], 2000.0f) << "overwritten by the second lap";
  EXPECT_EQ(data[249], 2249.0f);
  EXPECT_EQ(data[250], 250.0f) << "not yet overwritten";

  // A long gap writes only the last clip-length of samples.
  frames(1, 100.0);
  // 102.25 s make 102250 samples, and 102250 modulo 2000 is 250. That slot holds the oldest sample
  // kept, 100250, and the slot before it the newest, 102249.
  EXPECT_EQ(Microphone::GetPosition(""), 250);
  ASSERT_TRUE(clip->GetData(data, 0));
  EXPECT_EQ(data[250], 102250.0f - 2000.0f);
  EXPECT_EQ(data[249], 102249.0f);
  EXPECT_TRUE(Microphone::IsRecording(""));
  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(MicrophoneTest, AOneShotCaptureStopsWhenFull) {
  auto clip = Microphone::Start("Headset Microphone", false, 1, 100);
  ASSERT_TRUE(clip);
  frames(1, 0.5);
  // The empty name reaches the capture that was started under the device's full name.
  EXPECT_EQ(Microphone::GetPosition(""), 50);
  // 2.5 s have passed for a clip of 1 s, so the capture has ended by itself without a call to End.
  frames(1, 2.0);
  EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(MicrophoneTest, RefusesWithoutPermissionOrDevice) {
  RuntimePermissions::setGranted(RuntimePermissions::RECORD_AUDIO, false);
  EXPECT_FALSE(Microphone::Start("", true, 1, 44100));
  // The permission is granted again, so the refusals below come from the unknown device and the
  // zero length alone.
  RuntimePermissions::reset();
  EXPECT_FALSE(Microphone::Start("Other Microphone", true, 1, 44100));
  EXPECT_FALSE(Microphone::Start("", true, 0, 44100));
  Microphone::setDevices({});
  EXPECT_TRUE(Microphone::devices().empty());
  EXPECT_FALSE(Microphone::Start("", true, 1, 44100));
}

TEST_F(MicrophoneTest, TheDefaultSoundIsASteadyTone) {
  auto clip = Microphone::Start("", true, 1, 44100);
  frames(1, 0.5);
  // Half a second at 44100 samples a second fills exactly these 22050 samples; reading more would
  // mix the unrecorded part into the level.
  std::vector<float> data(22050);
  ASSERT_TRUE(clip->GetData(data, 0));
  double sum = 0;
  float peak = 0;
  for (float s : data) {
    sum += double(s) * s;
    peak = std::max(peak, std::fabs(s));
  }
  // A sine with a peak of 0.25 has a root mean square of 0.25 / sqrt(2), about 0.177.
  EXPECT_NEAR(std::sqrt(sum / data.size()), 0.25 / std::sqrt(2.0), 0.005);
  EXPECT_LE(peak, 0.25f);
}

TEST_F(MicrophoneTest, ClipReadsWrapAroundItsEnd) {
  AudioClip clip("c", 4, 1, 10);
  const float in[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(clip.SetData(in, 1));  // 1, 2, 3 at 1..3, then 4 at 0 and 5 at 1: {4, 5, 2, 3}
  float out[6];
  // Six samples from offset 2 of a clip of four run past its end and start over: 2, 3, then 4, 5,
  // 2, 3.
  ASSERT_TRUE(clip.GetData(out, 2));
  const float want[] = {2, 3, 4, 5, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
  // The last valid offset is 3; one equal to the clip's length is refused.
  EXPECT_FALSE(clip.GetData(out, 4));
}

TEST(RuntimePermissions, GrantsBySettingAndKeepsEveryRequest) {
  RuntimePermissions::reset();
  EXPECT_TRUE(RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO));
  RuntimePermissions::setAllGranted(false);
  // A grant for a single permission takes precedence over the general refusal set just before it.
  RuntimePermissions::setGranted(RuntimePermissions::WRITE_EXTERNAL_STORAGE, true);
  EXPECT_FALSE(RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO));
  EXPECT_EQ(RuntimePermissions::checkSelfPermission(RuntimePermissions::RECORD_AUDIO), -1);
  EXPECT_EQ(RuntimePermissions::checkSelfPermission(RuntimePermissions::WRITE_EXTERNAL_STORAGE), 0);
  // Requests from both calls are recorded in one list, in order, and change no grant.
  RuntimePermissions::RequestUserPermission("a");
  RuntimePermissions::requestPermissions({"b", "c"}, 1);
  EXPECT_EQ(RuntimePermissions::requests(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(RuntimePermissions::HasUserAuthorizedPermission(RuntimePermissions::RECORD_AUDIO)) << "nobody answers";
  // From here on checks throw, until the reset below.
  RuntimePermissions::simulateActivityFailure("no activity");
  EXPECT_THROW(RuntimePermissions::checkSelfPermission("a"), std::runtime_error);
  RuntimePermissions::reset();
  EXPECT_TRUE(RuntimePermissions::requests().empty());
}
