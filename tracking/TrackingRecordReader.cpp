#include "tracking/TrackingRecordReader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tracking/TrackingFrameMembers.h"

namespace {

constexpr int kMaxDepth = 64;

// A byte that may stand in a plain string: printable ASCII (and DEL) but the quote and the
// backslash. Control bytes are refused by JSON; escapes and other bytes are left to FromJson.
bool plainByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
}

// The first byte from `p` on that is not plain, eight bytes at a time.
const char* plainEnd(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // The lowest flagged byte of each of these is exact; bytes above it may be flagged falsely.
    const auto zeroBytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    for (; end - p >= 8; p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t hit = zeroBytes(w ^ (ones * '"')) | zeroBytes(w ^ (ones * '\\')) |
                                ((w - ones * 0x20) & ~w & highs) | (w & highs);
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
    }
  }
  while (p < end && plainByte(*p)) ++p;
  return p;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One pass over the text; every operation gives false when the text is declined.
class Parser {
 public:
  Parser(const char* begin, const char* end, TrackingRecordReader::ListSizes& sizes)
      : begin_(begin), p_(begin), end_(end), sizes_(sizes) {}

  bool Root(TrackingMainData& r) {
    return open('{') && members([&](std::string_view k) { return TrackingFrameMembers::Visit(r, k, *this); });
  }

  std::size_t length() const { return static_cast<std::size_t>(p_ - begin_); }
  std::size_t lineBreaks() const { return lineBreaks_; }

  // ---- values into fields (TrackingFrameMembers calls these). null keeps what the field holds; a
  // value of another kind is refused by FromJson, and declined here.

  // A part of the record: an object read member by member into it, or null.
  template <class Part>
  bool group(Part& part) {
    if (null()) return true;
    return open('{') && members([&](std::string_view k) { return TrackingFrameMembers::Visit(part, k, *this); });
  }

  // A list of parts: emptied, then one new part per entry, read from an object or left as made for
  // null. Null for the whole list keeps it.
  template <class Part>
  bool list(std::vector<Part>& parts) {
    if (null()) return true;
    if (!open('[')) return false;
    std::size_t& lastSize = listSize<Part>();
    parts.clear();
    parts.reserve(lastSize);
    const bool read = entries([&] {
      Part& part = parts.emplace_back();
      if (null()) return true;
      return open('{') && members([&](std::string_view k) { return TrackingFrameMembers::Visit(part, k, *this); });
    });
    lastSize = parts.size();
    return read;
  }

  // A string as it stands, or a number as its own text (a whole number as its value writes it,
  // which differs from the text only for "-0").
  bool text(std::string& field) {
    if (null()) return true;
    std::string_view s;
    if (p_ < end_ && *p_ == '"') {
      if (!string(s)) return false;
    } else {
      double value = 0;
      if (!number(s, value)) return false;
      if (s == "-0") s = "0";
    }
    field.assign(s.data(), s.size());
    return true;
  }

  bool flag(bool& field) {
    if (null()) return true;
    if (literal("true")) field = true;
    else if (literal("false")) field = false;
    else return false;
    return true;
  }

  bool real(float& field) {
    if (null()) return true;
    double value = 0;
    if (!numberValue(value)) return false;
    field = static_cast<float>(value);
    return true;
  }

  // A decimal number is cut towards zero; one outside the 32-bit range is refused.
  bool whole(std::int32_t& field) {
    if (null()) return true;
    double value = 0;
    if (!numberValue(value) || !(std::fabs(value) < 2147483648.0)) return false;
    field = static_cast<std::int32_t>(value);
    return true;
  }

  // A member no field stands for: any JSON value, checked and passed over.
  bool unknown() { return skip(); }

 private:
  bool skip() {
    if (p_ >= end_) return false;
    switch (*p_) {
      case '{':
        ++p_;
        return members([&](std::string_view) { return skip(); });
      case '[':
        ++p_;
        return entries([&] { return skip(); });
      case '"': {
        std::string_view s;
        return string(s);
      }
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return numberValue(ignored_);
    }
  }

  // The size of the same list in the frame before.
  template <class Part>
  std::size_t& listSize() {
    if constexpr (std::is_same_v<Part, HandJoint>) return sizes_.handJoints;
    else if constexpr (std::is_same_v<Part, Joint>) return sizes_.bodyJoints;
    else return sizes_.motionJoints;
  }

  // ---- the grammar

  void space() {
    // A recording writes no white space inside a frame.
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
    for (; p_ < end_; ++p_) {
      const char c = *p_;
      if (c == '\n') ++lineBreaks_;
      else if (c != ' ' && c != '\t' && c != '\r') return;
    }
  }

  bool open(char bracket) {
    if (p_ >= end_ || *p_ != bracket) return false;
    ++p_;
    return true;
  }

  // The members of the object whose "{" was just read, each handed to `member` with its key and
  // the cursor on its value.
  template <class Member>
  bool members(Member&& member) {
    return sequence('}', [&] {
      std::string_view k;
      if (p_ >= end_ || *p_ != '"' || !string(k)) return false;
      space();
      if (p_ >= end_ || *p_ != ':') return false;
      ++p_;
      space();
      return member(k);
    });
  }

  // The entries of the array whose "[" was just read, each handed to `entry` with the cursor on it.
  template <class Entry>
  bool entries(Entry&& entry) {
    return sequence(']', entry);
  }

  // Items separated by commas up to `close`, one level deeper.
  template <class Item>
  bool sequence(char close, Item&& item) {
    if (++depth_ > kMaxDepth) return false;
    space();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      --depth_;
      return true;
    }
    while (true) {
      space();
      if (!item()) return false;
      space();
      if (p_ >= end_) return false;
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ != close) return false;
      ++p_;
      --depth_;
      return true;
    }
  }

  // A plain string at the cursor (its quote); `s` is its content.
  bool string(std::string_view& s) {
    const char* start = p_ + 1;
    const char* stop = plainEnd(start, end_);
    if (stop >= end_ || *stop != '"') return false;
    s = std::string_view(start, static_cast<std::size_t>(stop - start));
    p_ = stop + 1;
    return true;
  }

  bool null() { return p_ < end_ && *p_ == 'n' && literal("null"); }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  // A number's text at the cursor, as JSON writes numbers.
  bool numberToken(std::string_view& s) {
    const char* q = p_;
    if (q < end_ && *q == '-') ++q;
    if (q >= end_ || !isDigit(*q)) return false;
    if (*q == '0') ++q;
    else while (q < end_ && isDigit(*q)) ++q;
    if (q < end_ && *q == '.') {
      ++q;
      if (q >= end_ || !isDigit(*q)) return false;
      while (q < end_ && isDigit(*q)) ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q < end_ && (*q == '+' || *q == '-')) ++q;
      if (q >= end_ || !isDigit(*q)) return false;
      while (q < end_ && isDigit(*q)) ++q;
    }
    s = std::string_view(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    return true;
  }

  // A number at the cursor: its text and its value, rounded once to the nearest double. FromJson
  // refuses a number beyond the double range, anywhere in the text; one that rounds to zero from
  // below the smallest normal double is declined here. A whole number's sign is its value's, so
  // "-0" is zero.
  bool number(std::string_view& s, double& value) {
    if (!numberToken(s)) return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || ptr != s.data() + s.size()) return false;
    if (value == 0 && s.find_first_of(".eE") == std::string_view::npos) value = 0;
    return true;
  }
  bool numberValue(double& value) {
    std::string_view s;
    return number(s, value);
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::size_t lineBreaks_ = 0;
  int depth_ = 0;
  double ignored_ = 0;
  TrackingRecordReader::ListSizes& sizes_;
};

}  // namespace

std::optional<TrackingRecordReader::Extent> TrackingRecordReader::Read(std::string_view text, TrackingMainData& record) {
  Parser parser(text.data(), text.data() + text.size(), sizes_);
  if (!parser.Root(record)) return std::nullopt;
  return Extent{parser.length(), parser.lineBreaks()};
}
