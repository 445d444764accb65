#pragma once
// Persistent key-value preferences (text, whole number, number), kept as a JSON file in the data
// folder. Every change is written at once through a temporary file renamed over the old one, so a
// crash leaves either the old or the new file, never half of one.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
 public:
  static std::string getString(std::string_view key, std::string_view fallback = "");
  static int getInt(std::string_view key, int fallback = 0);
  static float getFloat(std::string_view key, float fallback = 0.0f);
  static bool hasKey(std::string_view key);
  static void setString(std::string_view key, std::string_view value);
  static void setInt(std::string_view key, int value);
  static void setFloat(std::string_view key, float value);
  static void deleteKey(std::string_view key);
  static void deleteAll();
  // Writes now (every set already does); false and a logged error when the file cannot be written.
  static bool save();

  // Forgets what was loaded, so that the next access reads the file of the current data folder.
  static void reload();
  static std::filesystem::path file();
};

}  // namespace engine
