#include "tracking/Utils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <vector>

#include "engine/Log.h"
#include "platform/HXR_EnterpriseCamera.h"
#include "platform/HXR_EnterprisePlugin.h"
#include "platform/HXR_Input.h"
#include "tracking/NumberText.h"

namespace Robot {

namespace {

Utils::TicksSource ticksSource = nullptr;

std::int64_t systemTicks() {
  using namespace std::chrono;
  // 100 ns units, as the clock the receivers were written against counts them.
  return duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(system_clock::now().time_since_epoch())
      .count();
}

// A TCP socket bound to `address`:`port` and listening; -1 when any step failed.
int listenOn(in_addr_t address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(address);
  where.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The numbers in the camera's scientific text, joined with ",". The invariant conventions hold
// whatever the device language: a comma decimal point would make the joined text unreadable.
std::string joinScientific(const std::vector<double>& numbers) {
  std::string text;
  char buffer[NumberText::kScientificMax];
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ',';
    text.append(buffer, NumberText::writeScientific(buffer, sizeof buffer, numbers[i]));
  }
  return text;
}

}  // namespace

std::int64_t Utils::TimestampFromTicks(std::int64_t ticks) {
  const double milliseconds = static_cast<double>(ticks) * 0.0001;
  return static_cast<std::int64_t>(milliseconds * 1000000.0);
}

void Utils::SetUtcTicksSource(TicksSource source) { ticksSource = source; }

std::int64_t Utils::UtcNowTicks() { return ticksSource ? ticksSource() : systemTicks(); }

std::int64_t Utils::GetCurrentTimestamp() { return TimestampFromTicks(UtcNowTicks()); }

std::string Utils::GetLocalIPv4() {
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return "Not found";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return "Not found";
  std::string text = "Not found";
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    char dotted[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted)) {
      text = dotted;
      break;
    }
  }
  ::freeaddrinfo(found);
  return text;
}

bool Utils::IsPortAvailable(int port) {
  if (port < 0 || port > 65535) return false;
  const int fd = listenOn(INADDR_ANY, port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int Utils::GetAvailablePort() {
  const int fd = listenOn(INADDR_LOOPBACK, 0);
  if (fd < 0) return 0;
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  int port = 0;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) port = ntohs(bound.sin_port);
  ::close(fd);
  return port;
}

std::string Utils::GetCameraIntrinsicsStrE(int width, int height) {
  // The fields of view are single-precision settings, widened as they are.
  return joinScientific(
      HXR_Enterprise::GetCameraIntrinsicsEx(width, height, static_cast<double>(76.35f), static_cast<double>(61.05f)));
}

std::string Utils::GetCameraExtrinsicsStrE() {
  return joinScientific(HXR_EnterprisePlugin::GetCameraExtrinsics(0)) + "|" +
         joinScientific(HXR_EnterprisePlugin::GetCameraExtrinsics(1));
}

bool Utils::IsHeadsetModelU() {
  return HXR_Input::GetControllerDeviceType() == hxr::ControllerDeviceType::HEADSET_MODEL_U;
}

void Utils::WriteLog(std::string_view tag, std::string_view msg) {
  std::string line = "[Velmora]\t";
  line.append(tag).append("\t").append(msg);
  engine::Log::info(line);
}

}  // namespace Robot
