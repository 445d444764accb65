#pragma once
// The collection server's address as the user types it goes into an FTP and an HTTP URL, so only a
// bare host is taken: a dotted IPv4 address or a host name (letters, digits and hyphens in dot-
// separated labels). Anything that could carry a scheme, a port, a login, a path, a query, a
// fragment or white space into the URL is refused, and so is a name that the resolver would read
// as a numeric address in another form (hexadecimal or octal parts, a single number).
#include <optional>
#include <string_view>

class ServerAddress {
 public:
  static bool isBareHost(std::string_view text);
  static bool isIPv4(std::string_view text);
  // A port is the whole text, a number from 1 to 65535: "6666x" or " 6666" is no port.
  static std::optional<int> portOf(std::string_view text);
};
