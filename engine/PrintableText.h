#pragma once
// Text from outside (a file name, a typed value, a server's reply) as it may appear in a log line
// or an error message: control characters are shown as '?', so that a hostile text cannot break
// a line or steer a terminal.
#include <string>
#include <string_view>

namespace engine {

inline std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace engine
