#pragma once
// An Android bundle as the speech recogniser fills it: named text lists and float arrays. Reading
// a key that is missing, or that holds the other kind, gives no value (Android answers null).
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class Bundle {
 public:
  void putStringArrayList(const std::string& key, std::vector<std::string> value) { values_[key] = std::move(value); }
  void putFloatArray(const std::string& key, std::vector<float> value) { values_[key] = std::move(value); }

  std::optional<std::vector<std::string>> getStringArrayList(const std::string& key) const {
    return get<std::vector<std::string>>(key);
  }
  std::optional<std::vector<float>> getFloatArray(const std::string& key) const { return get<std::vector<float>>(key); }
  bool containsKey(const std::string& key) const { return values_.count(key) != 0; }

 private:
  template <class T>
  std::optional<T> get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return std::nullopt;
  }

  std::map<std::string, std::variant<std::vector<std::string>, std::vector<float>>> values_;
};
