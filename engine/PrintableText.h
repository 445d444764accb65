#pragma once
// Text from outside (a file name, a typed value, a server's reply) as it may appear in a log line
// or an error message: control characters are shown as '?', so that a hostile text cannot break
// a line or steer a terminal, and a long text is cut to its first kQuotedBytes bytes (never inside
// a UTF-8 character) followed by its full size, so that a 10 MB line read or typed does not become
// a 10 MB message.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kQuotedBytes = 200;

namespace printable_detail {

inline std::string controlsShown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

// The text's first `limit` bytes at most, moved back so as not to end inside a character.
inline std::string_view leading(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  // A character is at most four bytes long: past that, the bytes are no UTF-8 and are cut as bytes.
  for (std::size_t back = 0; back < 3 && end > 0 && continuation(end); ++back) --end;
  if (continuation(end)) end = limit;
  return text.substr(0, end);
}

}  // namespace printable_detail

// A text known by its start only, the rest of it not read: the start, bounded as above, then
// `size`, what is known of the whole ("more than 255 bytes").
inline std::string printableStart(std::string_view start, std::string_view size) {
  std::string out = printable_detail::controlsShown(printable_detail::leading(start, kQuotedBytes));
  out += "... (";
  out += size;
  out += ")";
  return out;
}

inline std::string printable(std::string_view text) {
  if (text.size() <= kQuotedBytes) return printable_detail::controlsShown(text);
  return printableStart(text, std::to_string(text.size()) + " bytes");
}

}  // namespace engine
