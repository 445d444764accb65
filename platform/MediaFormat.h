#pragma once
// The description of a media stream that the codec and the muxer exchange: integer, text and byte
// values under the platform's key names ("mime", "width", "color-format", "csd-0", ...).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MediaFormat {
 public:
  static constexpr const char* MIMETYPE_VIDEO_AVC = "video/avc";
  static constexpr const char* KEY_MIME = "mime";
  static constexpr const char* KEY_WIDTH = "width";
  static constexpr const char* KEY_HEIGHT = "height";
  static constexpr const char* KEY_COLOR_FORMAT = "color-format";
  static constexpr const char* KEY_BIT_RATE = "bitrate";
  static constexpr const char* KEY_FRAME_RATE = "frame-rate";
  static constexpr const char* KEY_I_FRAME_INTERVAL = "i-frame-interval";
  // The codec's configuration data (parameter sets) in its output format.
  static constexpr const char* KEY_CSD_0 = "csd-0";
  // Semi-planar 4:2:0: the luma plane, then U and V interleaved, U first.
  static constexpr int COLOR_FormatYUV420SemiPlanar = 21;

  static MediaFormat createVideoFormat(const std::string& mime, int width, int height);

  void setInteger(const std::string& key, int value) { integers_[key] = value; }
  // Throws std::out_of_range for a key that holds no integer.
  int getInteger(const std::string& key) const;
  int getInteger(const std::string& key, int fallback) const;
  void setString(const std::string& key, std::string value) { strings_[key] = std::move(value); }
  std::string getString(const std::string& key) const;
  void setByteBuffer(const std::string& key, std::vector<std::uint8_t> bytes) { bytes_[key] = std::move(bytes); }
  const std::vector<std::uint8_t>* getByteBuffer(const std::string& key) const;
  bool containsKey(const std::string& key) const;

 private:
  std::map<std::string, int> integers_;
  std::map<std::string, std::string> strings_;
  std::map<std::string, std::vector<std::uint8_t>> bytes_;
};
