#pragma once
// A debugging component: at start it loads one fixed tracking file from the packaged assets,
// converts its pose texts, and then logs the body joints of one record per rendered frame (the
// file's header line first, as a record with no joints).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "tracking/TrackingMainData.h"

class TrackingDataManager : public engine::Component {
  ENGINE_COMPONENT(TrackingDataManager)
 public:
  static constexpr const char* kFileName = "trackingData_20251230_115031.txt";

  std::vector<TrackingMainData> trackingDataList;
  std::int32_t currentDataIndex = 0;
  bool isProcessing = false;
  engine::Vector3 tempPosition{0, 0, 0};
  engine::Quaternion tempRotation{0, 0, 0, 1};

  static void describe(engine::OperationTable<TrackingDataManager>& ops);

  // Fills trackingDataList with the records of `text`, in order, and logs how many were kept.
  void ParseJsonObjects(const std::string& text);
  // Logging starts over from the first record, when records are loaded.
  void ResetProcessing();

 protected:
  void onStart() override;
  void onFrame() override;

 private:
  engine::Routine LoadAndConvert();
  void LogRecord(const TrackingMainData& record);

  // The file line of each record, for the message when its conversion fails.
  std::vector<std::size_t> recordLines_;
};
