#pragma once
// Persistent key-value preferences (text, whole number, number), kept as a JSON file in the data
// folder. Every change is written at once through a temporary file renamed over the old one, so a
// crash leaves either the old or the new file, never half of one; a value set again unchanged
// writes nothing. A change is kept in memory only once the file holds it: a value the file cannot
// hold (text that is not UTF-8, a number that is not finite) is refused, and a failed write leaves
// the preferences as they were; either is logged as an error naming the setting, and the setter
// returns false.
//
// Reading: a value that does not parse is dropped alone with a warning naming its key, the others
// are kept; a stored value of the wrong kind or out of range for its setting gives the default,
// with one warning per key.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
 public:
  static std::string getString(std::string_view key, std::string_view fallback = "");
  static int getInt(std::string_view key, int fallback = 0);
  // The same for a setting whose values run from `lowest` to `highest` (a port: 1 to 65535).
  static int getInt(std::string_view key, int fallback, int lowest, int highest);
  static float getFloat(std::string_view key, float fallback = 0.0f);
  static bool hasKey(std::string_view key);
  static bool setString(std::string_view key, std::string_view value);
  static bool setInt(std::string_view key, int value);
  static bool setFloat(std::string_view key, float value);
  static bool deleteKey(std::string_view key);
  static bool deleteAll();
  // Writes now (every set already does); false and a logged error when the file cannot be written.
  static bool save();

  // Forgets what was loaded, so that the next access reads the file of the current data folder.
  static void reload();
  static std::filesystem::path file();
};

}  // namespace engine
