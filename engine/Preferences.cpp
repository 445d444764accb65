#include "engine/Preferences.h"

#include <fstream>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"

namespace engine {
namespace {

struct PrefState {
  std::mutex mutex;
  std::optional<nlohmann::json> values;
};

PrefState& state() {
  static PrefState s;
  return s;
}

nlohmann::json& loaded() {
  auto& s = state();
  if (!s.values) {
    s.values = nlohmann::json::object();
    std::ifstream in(Preferences::file());
    if (in) {
      try {
        nlohmann::json parsed = nlohmann::json::parse(in);
        if (parsed.is_object()) s.values = std::move(parsed);
      } catch (const std::exception& e) {
        Log::warning(fmt::format("preferences unreadable, starting empty: {}", e.what()));
      }
    }
  }
  return *s.values;
}

bool writeLocked() {
  const auto target = Preferences::file();
  const auto temp = std::filesystem::path(target.string() + ".tmp");
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  {
    std::ofstream out(temp, std::ios::trunc);
    out << loaded().dump(2);
    out.flush();
    if (!out) {
      Log::error(fmt::format("cannot write preferences to {}", temp.string()));
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    Log::error(fmt::format("cannot replace preferences {}: {}", target.string(), ec.message()));
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

template <class T>
T get(std::string_view key, T fallback) {
  std::lock_guard lock(state().mutex);
  auto& values = loaded();
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const std::exception&) {
    return fallback;
  }
}

template <class T>
void set(std::string_view key, const T& value) {
  std::lock_guard lock(state().mutex);
  loaded()[std::string(key)] = value;
  writeLocked();
}

}  // namespace

std::filesystem::path Preferences::file() { return Paths::dataFolder() / "preferences.json"; }

std::string Preferences::getString(std::string_view key, std::string_view fallback) {
  return get<std::string>(key, std::string(fallback));
}
int Preferences::getInt(std::string_view key, int fallback) { return get<int>(key, fallback); }
float Preferences::getFloat(std::string_view key, float fallback) { return get<float>(key, fallback); }

bool Preferences::hasKey(std::string_view key) {
  std::lock_guard lock(state().mutex);
  return loaded().contains(key);
}

void Preferences::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }
void Preferences::setInt(std::string_view key, int value) { set(key, value); }
void Preferences::setFloat(std::string_view key, float value) { set(key, value); }

void Preferences::deleteKey(std::string_view key) {
  std::lock_guard lock(state().mutex);
  loaded().erase(std::string(key));
  writeLocked();
}

void Preferences::deleteAll() {
  std::lock_guard lock(state().mutex);
  loaded() = nlohmann::json::object();
  writeLocked();
}

bool Preferences::save() {
  std::lock_guard lock(state().mutex);
  return writeLocked();
}

void Preferences::reload() {
  std::lock_guard lock(state().mutex);
  state().values.reset();
}

}  // namespace engine
