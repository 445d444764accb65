#include "stream/LocalAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace ZEDStreaming {

namespace {

std::mutex lookupMutex;
std::function<std::string()> lookupOverride;

std::string socketLookup() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return {};
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(65530);
  ::inet_pton(AF_INET, "8.8.8.8", &target.sin_addr);
  std::string address;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) && local.sin_addr.s_addr != 0)
      address = text;
  }
  ::close(fd);
  return address;
}

}  // namespace

std::string LocalAddress::Find() {
  std::function<std::string()> lookup;
  {
    std::lock_guard lock(lookupMutex);
    lookup = lookupOverride;
  }
  return lookup ? lookup() : socketLookup();
}

void LocalAddress::SetLookup(std::function<std::string()> lookup) {
  std::lock_guard lock(lookupMutex);
  lookupOverride = std::move(lookup);
}

}  // namespace ZEDStreaming
