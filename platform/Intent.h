/*
 * Extras sit in a vector searched linearly, which preserves their order; the putExtra overloads
 * all store through put, which keeps keys unique.
 */
#pragma once
// An Android intent as the app builds one for the speech recogniser: an action and its extras, in
// the order they were put.
#include <string>
#include <utility>
#include <variant>
#include <vector>

class Intent {
 public:
  using Extra = std::variant<std::string, bool, std::vector<std::string>>;

  explicit Intent(std::string action) : action_(std::move(action)) {}

  Intent& putExtra(const std::string& key, const std::string& value) { return put(key, value); }
  // Without this overload a string literal would convert to bool before std::string and be stored
  // as true.
  Intent& putExtra(const std::string& key, const char* value) { return put(key, std::string(value)); }
  Intent& putExtra(const std::string& key, bool value) { return put(key, value); }
  Intent& putExtra(const std::string& key, const std::vector<std::string>& value) { return put(key, value); }

  const std::string& action() const { return action_; }
  const std::vector<std::pair<std::string, Extra>>& extras() const { return extras_; }
  // The pointer refers into the vector, so adding another key may invalidate it.
  const Extra* extra(const std::string& key) const {
    for (const auto& [k, v] : extras_)
      if (k == key) return &v;
    return nullptr;
  }

 private:
  Intent& put(const std::string& key, Extra value) {
    for (auto& [k, v] : extras_) {
      if (k == key) {
        // Replacing in place keeps the key's position: putting a, b, then a again leaves a, b.
        v = std::move(value);
        return *this;
      }
    }
    extras_.emplace_back(key, std::move(value));
    return *this;
  }

  std::string action_;
  std::vector<std::pair<std::string, Extra>> extras_;
};
