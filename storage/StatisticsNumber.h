#pragma once
// One day row of the statistics panel: the day, the number of recordings, their total and their
// average length in seconds. The labels are set in the row template.
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Text.h"

class StatisticsNumber : public engine::Component {
  ENGINE_COMPONENT(StatisticsNumber)
 public:
  engine::Ref<engine::Text> TheData;
  engine::Ref<engine::Text> AllNumber;
  engine::Ref<engine::Text> AllTime;
  engine::Ref<engine::Text> AverageTime;

  void SetValue(const std::string& thedata, const std::string& allnumber, const std::string& alltime,
                const std::string& averagetime);
};
