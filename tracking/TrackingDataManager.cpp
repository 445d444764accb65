/*
 * Replays a recorded tracking file into the log, one record per frame. Starting the component
 * launches a coroutine that reads and splits the file, waits a frame, converts the pose texts in
 * place and only then sets isProcessing. From there the per-frame step logs the record at
 * currentDataIndex and advances it until the list ends. ResetProcessing rewinds the same index and
 * flag without reading or converting again.
 */
#include "tracking/TrackingDataManager.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Time.h"
#include "tracking/TrackingJsonSplitter.h"

void TrackingDataManager::describe(engine::OperationTable<TrackingDataManager>& ops) {
  ops.add("ResetProcessing", &TrackingDataManager::ResetProcessing);
}

void TrackingDataManager::onStart() { startRoutine(LoadAndConvert()); }

void TrackingDataManager::ParseJsonObjects(const std::string& text) {
  trackingDataList.clear();
  recordLines_.clear();
  // Both vectors grow together, so one index finds a record and its file line; LoadAndConvert
  // relies on this for its error message.
  TrackingJsonSplitter::Split(text, [this](TrackingMainData&& record, std::size_t line) {
    trackingDataList.push_back(std::move(record));
    recordLines_.push_back(line);
  });
  engine::Log::info(fmt::format("成功加载 {0} 个JSON对象", trackingDataList.size()));
}

engine::Routine TrackingDataManager::LoadAndConvert() {
  const std::filesystem::path path = engine::Paths::assetsFolder() / kFileName;
  std::error_code ec;
  // The error_code overload does not throw: a missing file and a failed query both give false and
  // end the routine with isProcessing untouched.
  if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::error("No Find File: " + path.string());
    co_return;
  }
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  engine::Log::info("JSON数据已加载，开始解析...");
  ParseJsonObjects(text);
  co_await engine::nextFrame();

  // Record 0 is the file's header line. The motion joints are not converted.
  for (std::size_t i = 1; i < trackingDataList.size(); ++i) {
    TrackingMainData& record = trackingDataList[i];
    try {
      record.Head.ParseRawData();
      record.Controller.ParseRawData();
      record.Hand.ParseRawData();
      record.Body.ParseRawData();
    } catch (const std::exception& e) {
      // Nothing is logged per frame from a file that does not convert.
      engine::Log::error(fmt::format("[TrackingDataManager] the record on line {} of {} does not convert: {}",
                                     i < recordLines_.size() ? recordLines_[i] : 0, kFileName, e.what()));
      // One bad record ends the whole routine before isProcessing is set.
      co_return;
    }
  }
  engine::Log::info(fmt::format("成功解析 {0} 帧数据", trackingDataList.size()));
  isProcessing = true;
  co_await engine::nextFrame();
}

void TrackingDataManager::onFrame() {
  const auto n = static_cast<std::int32_t>(trackingDataList.size());
  // A frame with zero time step logs nothing and keeps the index, and an empty list stops here
  // because 0 >= 0.
  if (!isProcessing || currentDataIndex >= n || !(engine::Time::unscaledDelta() > 0)) return;
  LogRecord(trackingDataList[static_cast<std::size_t>(currentDataIndex)]);
  // With 3 records, indices 0, 1 and 2 are logged, then the index becomes 3 and the flag drops in
  // that same frame.
  ++currentDataIndex;
  if (currentDataIndex >= n) {
    isProcessing = false;
    engine::Log::info("所有跟踪数据已处理完毕");
  }
}

void TrackingDataManager::LogRecord(const TrackingMainData& record) {
  const std::vector<Joint>& joints = record.Body.joints;
  std::string text = fmt::format("帧 {0} - 处理 {1} 个关节:\n", engine::Time::frameCount(), joints.size());
  // The heading gives the full joint count but at most ten rows follow: 24 joints print rows 0 to
  // 9.
  for (std::size_t i = 0; i < joints.size() && i < 10; ++i) {
    tempPosition = joints[i].position;
    tempRotation = joints[i].rotation;
    text += fmt::format("关节{0}: Pos=({1:.3f},{2:.3f},{3:.3f}) Rot=({4:.3f},{5:.3f},{6:.3f},{7:.3f})\n", i,
                        tempPosition.x, tempPosition.y, tempPosition.z, tempRotation.x, tempRotation.y,
                        tempRotation.z, tempRotation.w);
  }
  engine::Log::info(text);
}

void TrackingDataManager::ResetProcessing() {
  currentDataIndex = 0;
  isProcessing = !trackingDataList.empty();
}
