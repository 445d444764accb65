#include "tracking/TrackingJsonSplitter.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

void warnStray(std::string& stray) {
  if (stray.empty()) return;
  engine::Log::warning("无法解析JSON对象: " + stray);
  stray.clear();
}

}  // namespace

void TrackingJsonSplitter::ForEachObject(std::string_view text,
                                         const std::function<void(std::string_view, std::size_t)>& object) {
  bool inString = false;
  bool escaped = false;
  int depth = 0;
  std::size_t start = 0;
  std::size_t line = 1;
  std::size_t startLine = 1;
  std::string stray;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (depth == 0) {
      // Between objects only white space and the next opening brace belong.
      if (c == '{') {
        warnStray(stray);
        start = i;
        startLine = line;
        depth = 1;
      } else if (c == '\n') {
        ++line;
      } else if (!isSpace(c)) {
        stray += c;
      }
      continue;
    }
    if (c == '\n') ++line;
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      const std::string_view found = trimmed(text.substr(start, i + 1 - start));
      if (!found.empty()) object(found, startLine);
    }
  }
  warnStray(stray);
}

bool TrackingJsonSplitter::ReadRecord(std::string_view text, TrackingMainData& record) {
  try {
    if (TrackingMainData::FromJson(text, record)) return true;
    engine::Log::warning("无法解析JSON对象: " + std::string(text));
  } catch (const std::exception& e) {
    engine::Log::warning("解析JSON时出错: " + std::string(e.what()) + ". JSON内容: " + std::string(text));
  }
  return false;
}

std::size_t TrackingJsonSplitter::Split(std::string_view text, const Sink& sink) {
  std::size_t read = 0;
  ForEachObject(text, [&](std::string_view object, std::size_t line) {
    TrackingMainData record;
    if (!ReadRecord(object, record)) return;
    sink(std::move(record), line);
    ++read;
  });
  return read;
}
