#pragma once
// The replay records: one tracking frame read back from its JSON text. Fields in declaration
// order; the JSON keys are the field names. Fields the text does not carry (or carries as null)
// keep the values they were made with. The pose texts ("x,y,z", "x,y,z,w") are kept as read and
// turned into numbers by ParseRawData, which throws std::invalid_argument on a piece that is not a
// number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

struct AppState {
  bool focus = false;
};

struct HeadData {
  std::string pos;
  std::string rot;
  std::int32_t status = 0;
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{0, 0, 0, 0};

  void ParseRawData();
};

struct LorR_Controller {
  float axisX = 0;
  float axisY = 0;
  bool axisClick = false;
  float grip = 0;
  float trigger = 0;
  bool primaryButton = false;
  bool secondaryButton = false;
  bool menuButton = false;
  std::string pos;
  std::string rot;
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{0, 0, 0, 0};

  void ParseRawData();
};

struct Controller {
  LorR_Controller left;
  LorR_Controller right;

  void ParseRawData();
};

struct HandJoint {
  std::string pos;
  std::string rot;
  std::int32_t s = 0;
  std::int32_t r = 0;
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{0, 0, 0, 0};

  void ParseRawData();
};

struct HandData_LR {
  std::int32_t isActive = 0;
  std::int32_t count = 0;
  // The frame carries a decimal number; it is cut towards zero.
  std::int32_t scale = 0;
  std::vector<HandJoint> HandJointLocations;
};

struct HandData {
  HandData_LR leftHand;
  HandData_LR rightHand;

  void ParseRawData();
};

struct Joint {
  std::string bone;
  std::string pos;
  std::string rot;
  std::int32_t t = 0;
  std::string va;   // velocity x, y, z, then acceleration x, y, z
  std::string wva;  // angular velocity x, y, z, then angular acceleration x, y, z
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{0, 0, 0, 0};
  engine::Vector3 velocity{0, 0, 0};
  engine::Vector3 acceleration{0, 0, 0};
  engine::Vector3 angularVelocity{0, 0, 0};
  engine::Vector3 angularAcceleration{0, 0, 0};

  void ParseRawData();
};

struct BodyData {
  std::vector<Joint> joints;

  void ParseRawData();
};

struct MotionJoint {
  std::string bone;
  std::string sn;
  std::string pos;
  std::string rot;
  bool isTracked = false;
  std::string va;
  std::string wva;
  engine::Vector3 position{0, 0, 0};
  engine::Quaternion rotation{0, 0, 0, 0};
  engine::Vector3 velocity{0, 0, 0};
  engine::Vector3 acceleration{0, 0, 0};
  engine::Vector3 angularVelocity{0, 0, 0};
  engine::Vector3 angularAcceleration{0, 0, 0};

  void ParseRawData();
};

struct MotionData {
  std::vector<MotionJoint> joints;

  void ParseRawData();
};

// One frame. Its "frameSeq" and the app state's "TrackingType" and "RobotType" have no field.
struct TrackingMainData {
  std::string predictTime;
  std::string TrackerState;
  std::string RGBcamera_Extrinsics;
  AppState appState;
  HeadData Head;
  ::Controller Controller;
  HandData Hand;
  BodyData Body;
  MotionData Motion;
  std::string timeStampNs;
  std::int32_t Input = 0;

  // One JSON object's text as a record. Throws std::exception (with the reader's message) when the
  // text is not JSON or a member has the wrong type; a JSON value that is not an object gives false.
  static bool FromJson(std::string_view text, TrackingMainData& record);
};

// A wrapper that no operation fills.
struct TrackingFrameArray {
  std::vector<TrackingMainData> frames;
};

namespace PoseText {

// The number a piece of a pose text denotes, read with "." as the decimal point and rounded once
// to the nearest float; spaces around it are allowed. Throws std::invalid_argument otherwise.
float ReadFloat(std::string_view piece);

}  // namespace PoseText
