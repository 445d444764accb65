#pragma once
// The network-time test panel: one query at start through an NtpClient, shown every frame as UTC
// and as local time.
#include <string>

#include "engine/Scene.h"
#include "engine/panels/Text.h"
#include "timesync/DateTicks.h"

class TestScript : public engine::Component {
  ENGINE_COMPONENT(TestScript)
 public:
  engine::Text* NetworkTimeText = nullptr;
  std::string server = "127.0.0.1";
  std::string serverIP = "127.0.0.1";
  std::int32_t serverPort = 6666;

  // One query now, as the one at start: the panel shows its time, or keeps the last one when it
  // fails (the failure is logged).
  void Query();

  DateTicks::Ticks dt() const { return dt_; }

 protected:
  void onStart() override;
  void onFrame() override;

 private:
  DateTicks::Ticks dt_ = 0;
};
