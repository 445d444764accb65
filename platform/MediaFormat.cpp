/*
 * Builds and reads the format's three separate maps, one per value type. A getter searches just
 * the map of its own type, so a key set as an integer is absent to getString.
 */
#include "platform/MediaFormat.h"

#include <stdexcept>

MediaFormat MediaFormat::createVideoFormat(const std::string& mime, int width, int height) {
  MediaFormat format;
  format.setString(KEY_MIME, mime);
  format.setInteger(KEY_WIDTH, width);
  format.setInteger(KEY_HEIGHT, height);
  return format;
}

int MediaFormat::getInteger(const std::string& key) const {
  auto it = integers_.find(key);
  if (it == integers_.end()) throw std::out_of_range("MediaFormat has no integer \"" + key + "\"");
  return it->second;
}

int MediaFormat::getInteger(const std::string& key, int fallback) const {
  auto it = integers_.find(key);
  return it == integers_.end() ? fallback : it->second;
}

std::string MediaFormat::getString(const std::string& key) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? std::string() : it->second;
}

// The pointer leads into the map itself: it dies with the format, and a later setByteBuffer on the
// same key changes what it shows.
const std::vector<std::uint8_t>* MediaFormat::getByteBuffer(const std::string& key) const {
  auto it = bytes_.find(key);
  return it == bytes_.end() ? nullptr : &it->second;
}

bool MediaFormat::containsKey(const std::string& key) const {
  return integers_.contains(key) || strings_.contains(key) || bytes_.contains(key);
}
