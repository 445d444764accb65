#pragma once
// The headset's own IPv4 address as the system would use it towards the wider network: a UDP
// socket connected to a public resolver address (connecting a UDP socket sends nothing) tells
// which local address it was bound to.
#include <functional>
#include <string>

namespace ZEDStreaming {

class LocalAddress {
 public:
  // Dotted text, or "" when there is none or the attempt fails.
  static std::string Find();
  // Tests replace the lookup; an empty function restores the socket one.
  static void SetLookup(std::function<std::string()> lookup);
};

}  // namespace ZEDStreaming
