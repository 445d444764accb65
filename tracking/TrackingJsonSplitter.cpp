#include "tracking/TrackingJsonSplitter.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "engine/Log.h"
#include "tracking/TrackingRecordReader.h"

namespace {

// How much of an outside text a warning quotes.
constexpr std::size_t kQuotedBytes = 200;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmedEnd(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// At most kQuotedBytes of `text`, cut at a character boundary, and its full size when cut.
std::string quoted(std::string_view text, std::size_t size) {
  if (size <= kQuotedBytes && text.size() == size) return std::string(text);
  std::size_t n = std::min(text.size(), kQuotedBytes);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return fmt::format("{}... ({} bytes)", text.substr(0, n), size);
}
std::string quoted(std::string_view text) { return quoted(text, text.size()); }

// The brace-depth cutter: one pass over the text, objects in order, stray text and broken-off
// objects warned about on the way.
class ObjectCutter {
 public:
  explicit ObjectCutter(std::string_view text) : text_(text) {}

  // Moves past white space and stray text to the next opening brace, warning about the stray text;
  // false at the end of the text.
  bool toObject() {
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '{') break;
      if (c == '\n') ++line_;
      else if (!isSpace(c)) addStray(c);
    }
    warnStray();
    return pos_ < text_.size();
  }

  // The object that starts at the opening brace under the cursor, with its first line; false (and
  // a warning) when it breaks off, the cursor then at the first place a new object may start.
  bool cut(std::string_view& object, std::size_t& firstLine) {
    const std::size_t start = pos_;
    const std::size_t startLine = line_;
    bool inString = false;
    bool escaped = false;
    bool lineStart = false;
    char last = '{';  // the last character outside white space
    std::size_t depth = 0;
    // The value just closed, when it began its own line: where a broken-off object gives back the
    // frame it swallowed.
    Open closed;
    for (std::size_t i = pos_; i < text_.size(); ++i) {
      const char c = text_[i];
      if (inString) {
        if (c == '\n') {
          // No JSON text holds a line break inside a string: the line was cut there.
          brokenOff(start, i, startLine);
          pos_ = i;
          return false;
        }
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') inString = false;
        continue;
      }
      if (c == '\n') {
        ++line_;
        lineStart = true;
        continue;
      }
      if (isSpace(c)) continue;
      const bool beginsLine = lineStart;
      lineStart = false;
      if (beginsLine && c == '{' && depth > 0 && last != ':' && last != ',' && last != '[') {
        resumeAfterBreak(start, i, startLine, closed);
        return false;
      }
      last = c;
      closed = {};
      if (c == '"') {
        inString = true;
      } else if (c == '{') {
        if (depth < opens_.size()) opens_[depth] = {i, line_, beginsLine && depth > 0};
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) {
          object = text_.substr(start, i + 1 - start);
          firstLine = startLine;
          pos_ = i + 1;
          return true;
        }
        if (depth < opens_.size() && opens_[depth].beginsLine) closed = opens_[depth];
      }
    }
    resumeAfterBreak(start, text_.size(), startLine, closed);
    return false;
  }

  std::size_t pos() const { return pos_; }
  std::size_t line() const { return line_; }
  // Moves the cursor past an object read elsewhere, which holds `lineBreaks` line breaks.
  void skipObject(std::size_t end, std::size_t lineBreaks) {
    pos_ = end;
    line_ += lineBreaks;
  }

 private:
  struct Open {
    std::size_t pos = std::string_view::npos;
    std::size_t line = 0;
    bool beginsLine = false;
  };

  // The object from `start` breaks off at `at`; a whole value that began its own line right
  // before `at` is cut out of it and read next.
  void resumeAfterBreak(std::size_t start, std::size_t at, std::size_t startLine, const Open& closed) {
    if (closed.beginsLine) {
      at = closed.pos;
      line_ = closed.line;
    }
    brokenOff(start, at, startLine);
    pos_ = at;
  }

  void brokenOff(std::size_t start, std::size_t end, std::size_t startLine) const {
    const std::string_view part = trimmedEnd(text_.substr(start, end - start));
    const auto endLine = startLine + static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    engine::Log::warning(endLine == startLine
                             ? fmt::format("无法解析JSON对象: {} (line {}, broken off)", quoted(part), startLine)
                             : fmt::format("无法解析JSON对象: {} (lines {}-{}, broken off)", quoted(part), startLine, endLine));
  }

  void addStray(char c) {
    if (strayBytes_ == 0) strayLine_ = line_;
    if (stray_.size() <= kQuotedBytes + 4) stray_ += c;
    ++strayBytes_;
  }
  void warnStray() {
    if (strayBytes_ == 0) return;
    engine::Log::warning(fmt::format("无法解析JSON对象: {} (line {})", quoted(stray_, strayBytes_), strayLine_));
    stray_.clear();
    strayBytes_ = 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  // The openings of the outer levels of the object being cut; a frame nests far less deep.
  std::array<Open, 64> opens_{};
  std::string stray_;
  std::size_t strayBytes_ = 0;
  std::size_t strayLine_ = 0;
};

}  // namespace

void TrackingJsonSplitter::ForEachObject(std::string_view text,
                                         const std::function<void(std::string_view, std::size_t)>& object) {
  ObjectCutter cutter(text);
  while (cutter.toObject()) {
    std::string_view found;
    std::size_t line = 0;
    if (cutter.cut(found, line)) object(found, line);
  }
}

bool TrackingJsonSplitter::ReadRecord(std::string_view text, std::size_t line, TrackingMainData& record) {
  try {
    if (TrackingMainData::FromJson(text, record)) return true;
    engine::Log::warning(fmt::format("无法解析JSON对象: {} (line {})", quoted(text), line));
  } catch (const std::exception& e) {
    engine::Log::warning(fmt::format("解析JSON时出错: {}. JSON内容: {} (line {})", e.what(), quoted(text), line));
  }
  return false;
}

std::size_t TrackingJsonSplitter::Split(std::string_view text, const Sink& sink) {
  // Each object is first offered to the quick reader, which finds its end as the cutter would;
  // what it declines is cut and read the thorough way, with the same warnings as ForEachObject.
  ObjectCutter cutter(text);
  TrackingRecordReader reader;
  std::size_t read = 0;
  while (cutter.toObject()) {
    const std::size_t line = cutter.line();
    TrackingMainData record;
    if (const auto extent = reader.Read(text.substr(cutter.pos()), record)) {
      cutter.skipObject(cutter.pos() + extent->length, extent->lineBreaks);
      sink(std::move(record), line);
      ++read;
      continue;
    }
    std::string_view object;
    std::size_t objectLine = 0;
    if (!cutter.cut(object, objectLine)) continue;
    TrackingMainData thorough;
    if (!ReadRecord(object, objectLine, thorough)) continue;
    sink(std::move(thorough), objectLine);
    ++read;
  }
  return read;
}
