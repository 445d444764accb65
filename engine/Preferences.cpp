#include "engine/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PrintableText.h"
#include "engine/ReadableFile.h"
#include "engine/Utf8.h"

namespace engine {
namespace {

using Json = nlohmann::json;

struct PrefState {
  std::mutex mutex;
  std::optional<Json> values;
  // Keys whose stored value was found unusable since the file was read: each is warned about once.
  std::set<std::string, std::less<>> warned;
};

PrefState& state() {
  static PrefState s;
  return s;
}

// --- Reading the file -------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// The end of the JSON string that starts at text[i] (just past its closing quote), or npos.
std::size_t stringEnd(std::string_view text, std::size_t i) {
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\') {
      ++j;
    } else if (text[j] == '"') {
      return j + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at text[i]: the first ',' or '}' outside strings and brackets.
std::size_t valueEnd(std::string_view text, std::size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = stringEnd(text, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (depth == 0 && (c == ',' || c == '}')) return i;
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
    ++i;
  }
  return std::string_view::npos;
}

struct RawEntry {
  std::string_view key;
  std::string_view value;
};

// The entries of a flat JSON object as the texts of their keys and values, so that one value
// that does not parse costs that value only; none when the text is no object at all.
std::optional<std::vector<RawEntry>> rawEntries(std::string_view text) {
  std::vector<RawEntry> entries;
  std::size_t i = skipBlanks(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  i = skipBlanks(text, i + 1);
  if (i < text.size() && text[i] == '}') return skipBlanks(text, i + 1) == text.size() ? std::optional(entries) : std::nullopt;
  while (true) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    const std::size_t keyEnd = stringEnd(text, i);
    if (keyEnd == std::string_view::npos) return std::nullopt;
    const std::string_view key = text.substr(i, keyEnd - i);
    i = skipBlanks(text, keyEnd);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skipBlanks(text, i + 1);
    const std::size_t end = valueEnd(text, i);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(i, end - i);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    entries.push_back({key, value});
    i = end + 1;
    if (text[end] == '}') return skipBlanks(text, i) == text.size() ? std::optional(entries) : std::nullopt;
    i = skipBlanks(text, i);
  }
}

Json parseFile(const std::string& text) {
  try {
    Json parsed = Json::parse(text);
    if (parsed.is_object()) return parsed;
    Log::warning(fmt::format("preferences {} hold no object, starting empty", Preferences::file().string()));
    return Json::object();
  } catch (const std::exception& whole) {
    const auto entries = rawEntries(text);
    if (!entries) {
      Log::warning(fmt::format("preferences unreadable, starting empty: {}", whole.what()));
      return Json::object();
    }
    // Only some values are bad: each is dropped alone, the others are kept.
    Json values = Json::object();
    for (const RawEntry& entry : *entries) {
      std::string key;
      try {
        key = Json::parse(entry.key).get<std::string>();
      } catch (const std::exception& e) {
        Log::warning(fmt::format("preference {} dropped: its name does not read: {}", printable(entry.key), e.what()));
        continue;
      }
      try {
        values[key] = Json::parse(entry.value);
      } catch (const std::exception& e) {
        Log::warning(fmt::format("preference \"{}\" dropped: its value {} does not read: {}", printable(key),
                                 printable(entry.value), e.what()));
      }
    }
    return values;
  }
}

Json& loaded() {
  auto& s = state();
  if (!s.values) {
    s.warned.clear();
    s.values = Json::object();
    try {
      s.values = parseFile(ReadableFile::contents(Preferences::file()));
    } catch (const std::exception& e) {
      // No file yet is the usual first start.
      if (!ReadableFile::isMissing(e)) Log::error(fmt::format("preferences not read, starting empty: {}", e.what()));
    }
  }
  return *s.values;
}

// --- Reading one value ------------------------------------------------------------------------

// The stored value of `key` when there is one and it passes `usable`; otherwise none, with one
// warning per key that names it and what was wrong.
template <class T, class Usable>
std::optional<T> usableValue(std::string_view key, const char* kind, Usable usable) {
  auto& values = loaded();
  const auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  std::string why;
  if (std::optional<T> value = usable(*it, why)) return value;
  if (state().warned.emplace(key).second)
    Log::warning(fmt::format("preference \"{}\" holds {}, {}; its default is used", printable(key),
                             printable(it->dump(-1, ' ', false, Json::error_handler_t::replace)),
                             why.empty() ? fmt::format("which is no {}", kind) : why));
  return std::nullopt;
}

std::optional<int> intOf(const Json& value, long long lowest, long long highest, std::string& why) {
  const auto outOfRange = [&]() -> std::optional<int> {
    why = fmt::format("out of range for this setting ({} to {})", lowest, highest);
    return std::nullopt;
  };
  long long whole = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return outOfRange();
    whole = static_cast<long long>(u);
  } else if (value.is_number_integer()) {
    whole = value.get<long long>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (d != std::floor(d) || !std::isfinite(d)) return std::nullopt;
    if (d < static_cast<double>(lowest) || d > static_cast<double>(highest)) return outOfRange();
    whole = static_cast<long long>(d);
  } else {
    return std::nullopt;
  }
  if (whole < lowest || whole > highest) return outOfRange();
  return static_cast<int>(whole);
}

// --- Writing the file -------------------------------------------------------------------------

// Writes `values` as the whole file: into a temporary file beside it, flushed, then renamed over
// the old one. `what` names what is being stored, for the error.
bool writeFile(const Json& values, const std::string& what) {
  std::string text;
  try {
    text = values.dump(2);
  } catch (const std::exception& e) {
    Log::error(fmt::format("{} not stored: {}", what, e.what()));
    return false;
  }
  const auto target = Preferences::file();
  const auto temp = std::filesystem::path(target.string() + ".tmp");
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  const auto fail = [&](const std::string& step) {
    const int error = errno;
    Log::error(fmt::format("{} not stored: cannot {} {}: {}", what, step, temp.string(), std::strerror(error)));
    std::filesystem::remove(temp, ec);
    return false;
  };
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail("create");
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return fail("write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return fail("flush");
  }
  if (::close(fd) != 0) return fail("close");
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    Log::error(fmt::format("{} not stored: cannot replace {}: {}", what, target.string(), ec.message()));
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// The preferences in memory keep a change only once the file holds it: what the file cannot hold
// is never kept, so that it cannot stop every later change from being stored. The one entry
// changed is put back when the write fails, rather than copying every value for each change.
// `value` none removes the entry.
bool store(std::string_view key, std::optional<Json> value, const std::string& what) {
  auto& values = loaded();
  const auto it = values.find(key);
  // A value in memory is one the file holds: storing it again (the time client does after every
  // sync) writes nothing. A removal always writes: the file may hold a value dropped on reading.
  if (value && it != values.end() && *it == *value) return true;
  std::optional<Json> before;
  if (it != values.end()) before = std::move(*it);
  if (value) {
    values[std::string(key)] = std::move(*value);
  } else {
    values.erase(std::string(key));
  }
  if (writeFile(values, what)) return true;
  if (before) {
    values[std::string(key)] = std::move(*before);
  } else {
    values.erase(std::string(key));
  }
  return false;
}

bool set(std::string_view key, Json value) {
  const std::string what = fmt::format("setting \"{}\"", printable(key));
  if (invalidUtf8At(key) != std::string_view::npos) {
    Log::error(what + " not stored: its name is not UTF-8 text");
    return false;
  }
  std::lock_guard lock(state().mutex);
  if (!store(key, std::move(value), what)) return false;
  state().warned.erase(std::string(key));
  return true;
}

}  // namespace

std::filesystem::path Preferences::file() { return Paths::dataFolder() / "preferences.json"; }

std::string Preferences::getString(std::string_view key, std::string_view fallback) {
  std::lock_guard lock(state().mutex);
  const auto value = usableValue<std::string>(key, "text", [](const Json& v, std::string&) -> std::optional<std::string> {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
  });
  return value ? *value : std::string(fallback);
}

int Preferences::getInt(std::string_view key, int fallback) {
  return getInt(key, fallback, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

int Preferences::getInt(std::string_view key, int fallback, int lowest, int highest) {
  std::lock_guard lock(state().mutex);
  const auto value = usableValue<int>(key, "whole number", [&](const Json& v, std::string& why) {
    return intOf(v, lowest, highest, why);
  });
  return value ? *value : fallback;
}

float Preferences::getFloat(std::string_view key, float fallback) {
  std::lock_guard lock(state().mutex);
  const auto value = usableValue<float>(key, "number", [](const Json& v, std::string& why) -> std::optional<float> {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
      why = "out of range for this setting";
      return std::nullopt;
    }
    return static_cast<float>(d);
  });
  return value ? *value : fallback;
}

bool Preferences::hasKey(std::string_view key) {
  std::lock_guard lock(state().mutex);
  return loaded().contains(key);
}

bool Preferences::setString(std::string_view key, std::string_view value) {
  if (const std::size_t at = invalidUtf8At(value); at != std::string_view::npos) {
    Log::error(fmt::format("setting \"{}\" not stored: its text is not UTF-8 (byte {} of {})", printable(key), at + 1,
                           value.size()));
    return false;
  }
  return set(key, std::string(value));
}

bool Preferences::setInt(std::string_view key, int value) { return set(key, value); }

bool Preferences::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    // The file would hold null for it.
    Log::error(fmt::format("setting \"{}\" not stored: {} is no finite number", printable(key), value));
    return false;
  }
  return set(key, value);
}

bool Preferences::deleteKey(std::string_view key) {
  std::lock_guard lock(state().mutex);
  return store(key, std::nullopt, fmt::format("removal of setting \"{}\"", printable(key)));
}

bool Preferences::deleteAll() {
  std::lock_guard lock(state().mutex);
  Json none = Json::object();
  if (!writeFile(none, "removal of every setting")) return false;
  loaded() = std::move(none);
  return true;
}

bool Preferences::save() {
  std::lock_guard lock(state().mutex);
  return writeFile(loaded(), "the settings");
}

void Preferences::reload() {
  std::lock_guard lock(state().mutex);
  state().values.reset();
}

}  // namespace engine
