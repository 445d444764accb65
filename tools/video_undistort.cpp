// Removes lens distortion from a recorded video, offline: runs the application's undistortion
// component in an engine of its own, frame after frame as fast as it goes, until the output is
// written. Input and output are taken relative to the data folder, as the component takes them.
//
//   video-undistort --data-dir DIR [--input Videos/input.mp4] [--output Videos/output_undistorted.mp4]
//                   [--fx F --fy F --cx F --cy F --k1 K --k2 K --p1 P --p2 P --k3 K]
//                   [--speed N] [--no-debug-images] [--remap|--per-frame] [--quiet]
//
// Exits with 0 when the output file exists afterwards.
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "tracking/VideoUndistortProcessor.h"

int main(int argc, char** argv) {
  VideoUndistortProcessor defaults;
  std::string dataDir = ".";
  std::string input = defaults.inputVideoPath;
  std::string output = defaults.outputVideoPath;
  float fx = defaults.fx, fy = defaults.fy, cx = defaults.cx, cy = defaults.cy;
  float k1 = defaults.k1, k2 = defaults.k2, p1 = defaults.p1, p2 = defaults.p2, k3 = defaults.k3;
  int speed = 0;
  bool noDebugImages = false;
  bool perFrame = false;
  bool quiet = false;

  CLI::App cli{"Removes lens distortion from a recorded video (pinhole model, k1 k2 p1 p2 k3)."};
  cli.add_option("--data-dir", dataDir, "the folder that input and output are relative to")->check(CLI::ExistingDirectory);
  cli.add_option("--input", input, "the input video, relative to the data folder");
  cli.add_option("--output", output, "the output video, relative to the data folder");
  cli.add_option("--fx", fx, "focal length x, pixels");
  cli.add_option("--fy", fy, "focal length y, pixels");
  cli.add_option("--cx", cx, "principal point x, pixels");
  cli.add_option("--cy", cy, "principal point y, pixels");
  cli.add_option("--k1", k1, "radial coefficient 1");
  cli.add_option("--k2", k2, "radial coefficient 2");
  cli.add_option("--p1", p1, "tangential coefficient 1");
  cli.add_option("--p2", p2, "tangential coefficient 2");
  cli.add_option("--k3", k3, "radial coefficient 3");
  cli.add_option("--speed", speed, "frames per engine frame; 0 processes everything at once");
  cli.add_flag("--no-debug-images", noDebugImages, "write no debug images of the first frame");
  cli.add_flag("--per-frame", perFrame, "undistort every frame on its own instead of precomputed maps");
  cli.add_flag("--quiet", quiet, "only errors on the console");
  CLI11_PARSE(cli, argc, argv);

  engine::Paths::setAssetsFolder(std::filesystem::absolute(dataDir));
  engine::Log::setConsoleLevel(quiet ? engine::LogType::Error : engine::LogType::Info);

  engine::Engine engine;
  engine::SceneObject& object = engine.scene().create("VideoUndistortProcessor");
  object.setActive(false);
  auto& tool = object.addComponent<VideoUndistortProcessor>();
  tool.inputVideoPath = input;
  tool.outputVideoPath = output;
  tool.fx = fx;
  tool.fy = fy;
  tool.cx = cx;
  tool.cy = cy;
  tool.k1 = k1;
  tool.k2 = k2;
  tool.p1 = p1;
  tool.p2 = p2;
  tool.k3 = k3;
  tool.processingSpeed = speed;
  tool.saveDebugImages = !noDebugImages;
  tool.useReliableMapping = !perFrame;
  tool.verboseLogging = !quiet;
  tool.processOnStart = true;
  object.setActive(true);

  constexpr double kFrame = 1.0 / 60.0;
  engine.step(kFrame);  // the set-up before the first frame starts the run
  while (tool.isProcessing()) engine.step(kFrame);
  // The component reports on the output one second of game time after the run.
  engine.stepFrames(62, kFrame);
  engine.shutdown();

  const std::filesystem::path written = std::filesystem::absolute(dataDir) / output;
  return std::filesystem::exists(written) ? 0 : 1;
}
