// The fragmented MP4 file on its own: what it refuses to open, and how a storage that fills up
// shows: every write from the failing one on throws with the system's reason, the finish throws,
// nothing hangs or crashes on the way out, and the fragments written before still play. (The
// encoder runs threads of its own.)
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CameraTestPattern.h"
#include "tests/support/TempDir.h"
#include "tests/tracking/FileSizeLimit.h"
#include "tests/tracking/OpenCVRecorderReadBack.h"
#include "platform/FragmentedMp4Writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 64, kH = 48, kFps = 30;

std::vector<std::uint8_t> greyFrame(int i) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(kW) * kH * 4, static_cast<std::uint8_t>(40 + i * 5));
}

// The message of what `write` threw, or empty when it wrote.
std::string writeError(FragmentedMp4Writer& writer, int i) {
  try {
    writer.write(greyFrame(i).data());
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(FragmentedMp4WriterThreaded, RefusesWhatItCannotOpenAndLeavesNoFile) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "taken.mp4");
  struct Case {
    const char* name;
    std::string path;
    int width, height, fps;
  };
  const Case cases[] = {
      {"no path", "", kW, kH, kFps},
      {"an odd width", (dir / "odd.mp4").string(), 65, kH, kFps},
      {"an odd height", (dir / "odd.mp4").string(), kW, 47, kFps},
      {"no frame rate", (dir / "still.mp4").string(), kW, kH, 0},
      {"a folder that does not exist", (dir / "none" / "x.mp4").string(), kW, kH, kFps},
      {"a folder in the way of the file", (dir / "taken.mp4").string(), kW, kH, kFps},
      {"a storage that takes no byte, not even the header", "/dev/full", kW, kH, kFps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(FragmentedMp4Writer(c.path, c.width, c.height, c.fps), std::runtime_error);
  }
  EXPECT_FALSE(fs::exists(dir / "odd.mp4"));
  EXPECT_FALSE(fs::exists(dir / "still.mp4"));
  EXPECT_TRUE(fs::is_directory(dir / "taken.mp4"));
}

TEST(FragmentedMp4WriterThreaded, AStorageThatFillsUpFailsEveryWriteFromThenOnAndTheFinishButKeepsTheFragmentsBefore) {
  // The file may grow to 12 KiB, which the moving pattern fills within about 4 s of frames; the
  // test writes 10 s.
  constexpr int w = 320, h = 240;
  constexpr rlim_t kLimit = 12 * 1024;
  testing_support::TempDir dir;
  const std::string path = (dir / "full.mp4").string();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 4);
  std::vector<std::string> errors;
  int firstFailure = -1;
  {
    testing_support::FileSizeLimit full(kLimit);
    ASSERT_TRUE(full.ok());
    FragmentedMp4Writer writer(path, w, h, kFps);
    for (int i = 0; i < 10 * kFps; ++i) {
      CameraTestPattern::draw(frame.data(), w, h, static_cast<std::uint64_t>(i));
      std::string error;
      try {
        writer.write(frame.data());
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
      if (!error.empty() && firstFailure < 0) firstFailure = i;
      if (firstFailure >= 0) {
        EXPECT_FALSE(error.empty()) << "frame " << i << " after the failure at " << firstFailure << " was taken";
        errors.push_back(error);
      }
    }
    ASSERT_GE(firstFailure, 0) << "no write failed";
    EXPECT_EQ(errors.front(), "FragmentedMp4Writer: cannot write the file: File too large");
    EXPECT_THROW(writer.finish(), std::runtime_error);
    EXPECT_NO_THROW(writer.finish()) << "a second finish does nothing";
    EXPECT_THROW(writer.write(frame.data()), std::runtime_error) << "the file is finished";
  }
  EXPECT_LE(fs::file_size(path), kLimit);
  // What reached the storage plays: every whole fragment before the failure, in order.
  const auto kept = testing_support::readBackVideo(path);
  ASSERT_GE(kept.frames.size(), static_cast<std::size_t>(kFps / 2)) << "not even the first fragment";
  EXPECT_LT(kept.frames.size(), static_cast<std::size_t>(firstFailure));
  for (std::size_t i = 0; i < kept.frames.size(); ++i) {
    const cv::Mat& f = kept.frames[i];
    ASSERT_EQ(CameraTestPattern::read(f.data, f.cols, f.rows, 3, f.step), std::optional<std::uint32_t>(static_cast<std::uint32_t>(i)));
  }

  // A writer that fails and is dropped without its finish ends quietly as well.
  {
    testing_support::FileSizeLimit full(kLimit);
    FragmentedMp4Writer writer((dir / "dropped.mp4").string(), w, h, kFps);
    for (int i = 0; i < 10 * kFps; ++i) {
      CameraTestPattern::draw(frame.data(), w, h, static_cast<std::uint64_t>(i));
      try {
        writer.write(frame.data());
      } catch (const std::runtime_error&) {
      }
    }
  }
}

TEST(FragmentedMp4WriterThreaded, AFinishedFileHoldsEveryFrameWritten) {
  testing_support::TempDir dir;
  const std::string path = (dir / "whole.mp4").string();
  {
    FragmentedMp4Writer writer(path, kW, kH, kFps);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(writeError(writer, i), "") << "frame " << i;
    EXPECT_EQ(writer.framesWritten(), 40);
    writer.finish();
  }
  EXPECT_EQ(testing_support::readBackVideo(path).frames.size(), 40u);
}

}  // namespace
