/*
 * Lets the operator inspect and steer the time clients, and gives their panels the same text the
 * console prints. A command's words are checked first, then the client is looked up by name in the
 * scene and visitClient turns the generic component into its concrete type, so that overloads of
 * detailsOf, setServer, syncNow and setDiscovery do the part that differs. Nothing here keeps a
 * client between commands. An empty string from syncNow or setDiscovery means the client cannot do
 * what was asked. A command that succeeds ends by printing the client's state.
 */
#include "app/TimeSyncConsole.h"

#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/PrintableText.h"
#include "engine/SceneObject.h"
#include "storage/ServerAddress.h"
#include "timesync/FrameSyncTimeClient.h"
#include "timesync/FrameTimeSync.h"
#include "timesync/FrameTimeSync2.h"
#include "timesync/FrameTimeSync3.h"
#include "timesync/NTPClient.h"
#include "timesync/NtpTimeClient.h"
#include "timesync/NtpTimeManager.h"
#include "timesync/TestScript.h"
#include "timesync/UdpExchange.h"

namespace TimeSyncConsole {
namespace {

// Each entry is both the name of an object under TimeSync and the type name of the component on
// it, so findClient depends on the exact spelling. The order is the one in which the clients are
// listed.
const std::vector<std::string>& clientNames() {
  static const std::vector<std::string> names{"FrameSyncTimeClient", "FrameTimeSync2", "FrameTimeSync", "FrameTimeSync3",
                                              "NTPClient",           "NtpTimeClient",  "NtpTimeManager", "TestScript"};
  return names;
}

// Null means either that no such object exists or that it lacks a component of that type; callers
// treat both as no client.
engine::Component* findClient(const std::string& name) {
  engine::SceneObject* holder = engine::Engine::current().scene().find("TimeSync/" + name);
  if (holder == nullptr) return nullptr;
  return holder->getComponentByType(name);
}

std::string ms(DateTicks::Ticks ticks) { return fmt::format("{:.3f} ms", DateTicks::milliseconds(ticks)); }
// A client that has not run yet holds no time.
std::string when(DateTicks::Ticks t) { return t == 0 ? std::string("none") : DateTicks::format(t); }
// An offset means something only once the client is synced.
std::string offsetIf(bool synced, DateTicks::Ticks offset) { return synced ? ms(offset) : std::string("none"); }

// Runs `f` on the client as the type it is; what `f` returns for no time client is the fallback.
template <class F>
auto visitClient(engine::Component& client, F&& f) {
  using Result = decltype(f(std::declval<TestScript&>()));
  // The first cast that fits wins, so a class derived from another in this chain would have to
  // stand before its base. Each branch is compiled for every visitor, so a new client type needs a
  // line here and overloads for whatever the visitors call, all returning the same type.
  if (auto* c = dynamic_cast<FrameSyncTimeClient*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<FrameTimeSync2*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<FrameTimeSync*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<FrameTimeSync3*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<NTPClient*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<NtpTimeClient*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<NtpTimeManager*>(&client)) return f(*c);
  if (auto* c = dynamic_cast<TestScript*>(&client)) return f(*c);
  // The fallback is an empty string for the text visitors, false for the address check and nothing
  // for a visitor that returns void.
  return Result();
}

// A client's state after its name and switch.
std::string detailsOf(FrameSyncTimeClient& c) {
  // The text starts with a comma because stateOf puts it straight after "on" or "off".
  return fmt::format(", server {}:{}, {}\n  estimate {}, offset {}, last offset {}, last round trip {} ms, average {} ms, full syncs {}, quick adjusts {}",
                     engine::printable(c.currentServerIp()), c.serverPort, c.IsTimeSynced() ? "synced" : "not synced", when(c.GetServerTime()),
                     ms(c.GetTimeOffset()), ms(c.lastMeasuredOffset()), c.lastRoundTrip(), c.GetAverageNetworkDelay(), c.fullSyncsDone(),
                     c.quickAdjustsDone());
}
// The offset is worked out at print time as the estimate minus the local clock: an estimate 5 ms
// ahead prints as 5.000 ms, one behind as a negative number. Before a sync offsetIf drops the
// difference and prints "none".
std::string detailsOf(FrameTimeSync2& c) {
  return fmt::format(", server {}:{}, {}\n  estimate {}, offset {}, round trip {} ms, failures in a row {}", engine::printable(c.GetServerIP()),
                     c.serverPort, c.IsTimeSynced() ? "synced" : "not synced", when(c.GetServerTime()),
                     offsetIf(c.IsTimeSynced(), c.GetServerTime() - DateTicks::localNow()), c.GetNetworkDelay(), c.consecutiveFailureCount());
}
std::string detailsOf(FrameTimeSync& c) {
  return fmt::format(", server {}:{}, {}\n  estimate {}, offset {}, round trip {} ms", engine::printable(c.GetServerIP()), c.serverPort,
                     c.IsTimeSynced() ? "synced" : "not synced", when(c.GetServerTime()),
                     offsetIf(c.IsTimeSynced(), c.GetServerTime() - DateTicks::localNow()), c.GetNetworkDelay());
}
// Here GetServerTime is printed as a plain number of seconds, not as ticks, so it must not go
// through when or be subtracted from a clock.
std::string detailsOf(FrameTimeSync3& c) {
  return fmt::format(", server {}:{}, {}\n  seconds since the last sync {:.3f}, last error \"{}\"", engine::printable(c.serverIP), c.serverPort,
                     c.IsTimeSynced() ? "synced" : "not synced", c.GetServerTime(), engine::printable(c.lastErrorText()));
}
std::string detailsOf(NTPClient& c) {
  return fmt::format(", server {}:{}, {}\n  server time {}, offset {}", engine::printable(c.serverIp), c.serverPort, c.isSynced() ? "synced" : "not synced",
                     when(c.serverTime()), offsetIf(c.isSynced(), c.timeOffset()));
}
// This estimate is compared with UTC, unlike the clients compared with localNow. Taking the local
// clock here would shift the offset by the whole time zone difference.
std::string detailsOf(NtpTimeClient& c) {
  return fmt::format(", server {}:{}, {}\n  server time {}, offset {}", engine::printable(c.ntpServer), c.ntpPort, c.isSynced() ? "synced" : "not synced",
                     when(c.serverTime()), offsetIf(c.isSynced(), c.serverTime() - DateTicks::utcNow()));
}
std::string detailsOf(NtpTimeManager& c) {
  return fmt::format(", server {}:{}, {}\n  clock {}, offset {}", engine::printable(c.ntpServer), c.ntpPort, c.IsTimeSynced() ? "synced" : "not synced",
                     when(c.GetCurrentTime()), offsetIf(c.IsTimeSynced(), c.GetCurrentTime() - DateTicks::localNow()));
}
// No synced flag is shown for this one; a zero time, printed as "none", is the sign that it has no
// answer.
std::string detailsOf(TestScript& c) { return fmt::format(", server {}:{}\n  network time {}", engine::printable(c.serverIP), c.serverPort, when(c.dt())); }

// An object also counts as off when a parent is off. A component that visitClient does not know
// still gets its name and switch, with no details.
std::string stateOf(engine::Component& client) {
  return std::string(client.typeName()) + (client.object().activeInHierarchy() ? " on" : " off") +
         visitClient(client, [](auto& c) { return detailsOf(c); });
}

// The longest name a resolver looks up (a dotted name without its final dot).
constexpr std::size_t kLongestHostName = 253;

// The clients that look no names up: a name (or nothing) set for them could never be asked.
template <class Client>
constexpr bool kTakesAddressesOnly = std::is_same_v<Client, FrameSyncTimeClient> || std::is_same_v<Client, FrameTimeSync> ||
                                     std::is_same_v<Client, FrameTimeSync3> || std::is_same_v<Client, NTPClient>;

// Sets a client's server; a port of 0 keeps the current one. The worker clients take it through
// their setters, which hand it to the worker; the others read their fields on the main thread.
template <class Client>
void setServer(Client& c, const std::string& ip, int port) {
  // Clients without an overload of their own land here, since a matching non-template overload is
  // preferred. A port of 0 is passed on as it is, so the setter has to deal with it.
  c.SetServer(ip, port);
}
void setServer(NtpTimeClient& c, const std::string& ip, int port) {
  c.ntpServer = ip;
  if (port > 0) c.ntpPort = port;
}
void setServer(NtpTimeManager& c, const std::string& ip, int port) {
  c.ntpServer = ip;
  if (port > 0) c.ntpPort = port;
}
void setServer(TestScript& c, const std::string& ip, int port) {
  c.serverIP = ip;
  if (port > 0) c.serverPort = port;
}

// Starts or runs a sync and says which: the worker clients and the manager answer later, the
// others have their answer (or their failure) when this returns.
std::string syncNow(FrameSyncTimeClient& c) {
  c.ForceFullSync();
  return "full sync requested; the worker runs it now";
}
std::string syncNow(FrameTimeSync2& c) {
  c.ForceResync();
  return "resync requested; the worker runs it now";
}
std::string syncNow(FrameTimeSync& c) {
  c.RequestSync();
  return "sync requested; the worker runs it now";
}
std::string syncNow(FrameTimeSync3& c) {
  // Read before the request, because RequestSync may itself start a sync and the answer would then
  // no longer tell an earlier one from this one.
  const bool under = c.syncing();
  c.RequestSync();
  return under ? "a sync is under way; its reply is awaited over the next frames" : "sync sent; the reply is awaited over the next frames";
}
std::string syncNow(NTPClient& c) {
  c.SyncTimeWithServer();
  return "queried";
}
// "queried" says only that the call has returned; whether it worked shows in the state that handle
// prints next.
std::string syncNow(NtpTimeClient& c) {
  c.Query();
  return "queried";
}
std::string syncNow(NtpTimeManager& c) {
  c.ForceSync();
  return "query started off the main thread";
}
std::string syncNow(TestScript& c) {
  c.Query();
  return "queried";
}

// Switches discovery and says what it now does; empty for a client without discovery.
template <class Client>
std::string setDiscovery(Client&, bool, const std::string&) {
  // The unnamed parameters are ignored; handle turns the empty result into the "has no discovery"
  // error.
  return {};
}
std::string setDiscovery(FrameSyncTimeClient& c, bool on, const std::string& address) {
  // The address is empty when the command named none, so the reply reads the client's field
  // instead of echoing the argument.
  c.SetDiscovery(on, address);
  // Written on this thread only, so read here without the lock.
  return on ? "discovery on, at the start of every cycle, to " + engine::printable(c.discoveryAddress) : "discovery off";
}
std::string setDiscovery(FrameTimeSync2& c, bool on, const std::string& address) {
  // An empty address leaves the current one in place. A given address is stored even when
  // discovery is being switched off, and is there for the next time it goes on.
  c.autoDiscoverServer = on;
  if (!address.empty()) c.broadcastAddress = address;
  return on ? fmt::format("discovery on, after more than {} failed syncs in a row, to {}", c.maxRetries, engine::printable(c.broadcastAddress)) : "discovery off";
}

// Clients missing from the scene are skipped without a message.
void showAll(std::ostream& out) {
  for (const auto& name : clientNames())
    if (engine::Component* client = findClient(name)) out << stateOf(*client) << "\n";
}

// Returns true once the command is carried out, and false after writing one line to err. The first
// word is the command's own name, so at least one word is required; the verb is the second and the
// client the third.
bool handle(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.size() == 1) {
    showAll(out);
    return true;
  }
  const std::string& verb = words[1];
  // The client is asked for before the verb is judged, so an unknown verb on its own gets the list
  // of names, not the "unknown form" message.
  if (words.size() < 3) {
    err << "time: name a client (" << fmt::format("{}", fmt::join(clientNames(), ", ")) << ")\n";
    return false;
  }
  engine::Component* client = findClient(words[2]);
  if (client == nullptr) {
    // The unmatched name is raw input and goes through printable; later messages print it directly
    // because by then it has matched a client.
    err << "time: no client named " << engine::printable(words[2]) << "\n";
    return false;
  }
  if ((verb == "on" || verb == "off") && words.size() == 3) {
    client->object().setActive(verb == "on");
  } else if (verb == "server" && (words.size() == 4 || words.size() == 5)) {
    // 0 stands for no port given. A typed 0 cannot be mistaken for it, since the accepted range
    // starts at 1.
    int port = 0;
    if (words.size() == 5) {
      const auto parsed = ServerAddress::portOf(words[4]);
      if (!parsed) {
        err << "time: the port must be a whole number from 1 to 65535, not \"" << engine::printable(words[4]) << "\"\n";
        return false;
      }
      port = *parsed;
    }
    // Only the client's type matters here, so the lambda names it as a template parameter and
    // leaves the object unused.
    const bool addressesOnly = visitClient(*client, []<class Client>(Client&) { return kTakesAddressesOnly<Client>; });
    // The port 1 is just a filler: the result is tested for success and thrown away, so only the
    // address text is being checked.
    if (addressesOnly && !UdpPeer::fromLiteral(words[3], 1)) {
      err << "time: " << words[2] << " takes an IP address, not \"" << engine::printable(words[3]) << "\"\n";
      return false;
    }
    // A name of 253 bytes passes and one of 254 is refused.
    if (words[3].size() > kLongestHostName) {
      err << "time: a host name is at most " << kLongestHostName << " bytes, not \"" << engine::printable(words[3]) << "\"\n";
      return false;
    }
    // All checks come before this call, so a refused command leaves both address and port as they
    // were.
    visitClient(*client, [&](auto& c) { setServer(c, words[3], port); });
  } else if (verb == "sync" && words.size() == 3) {
    // The help text promises that a client that is off sends nothing, so the sync is refused and
    // the message gives the command that turns it on.
    if (!client->object().activeInHierarchy()) {
      err << "time: " << words[2] << " is off (time on " << words[2] << ")\n";
      return false;
    }
    const std::string done = visitClient(*client, [](auto& c) { return syncNow(c); });
    // Every syncNow returns some text, so an empty result can only be visitClient's fallback for
    // an unlisted type.
    if (done.empty()) {
      err << "time: " << words[2] << " cannot sync\n";
      return false;
    }
    out << words[2] << ": " << done << "\n";
  } else if (verb == "discover" && (words.size() == 4 || words.size() == 5) && (words[3] == "on" || words[3] == "off")) {
    // The address is checked for "off" as well, and before it is known whether the client has
    // discovery at all.
    if (words.size() == 5 && !UdpPeer::fromLiteral(words[4], 1)) {
      err << "time: the broadcast address must be an IP address, not \"" << engine::printable(words[4]) << "\"\n";
      return false;
    }
    const std::string address = words.size() == 5 ? words[4] : "";
    const std::string done = visitClient(*client, [&](auto& c) { return setDiscovery(c, words[3] == "on", address); });
    if (done.empty()) {
      err << "time: " << words[2] << " has no discovery\n";
      return false;
    }
    out << words[2] << ": " << done << "\n";
  } else {
    // Also reached by a known verb with the wrong number of words, or by discover with something
    // other than on or off.
    err << "time: unknown form; see help\n";
    return false;
  }
  // After a sync that is answered later, this may still show the state from before the reply.
  out << stateOf(*client) << "\n";
  return true;
}

}  // namespace

std::string describe(engine::Component& client) { return stateOf(client); }

// The handler looks clients up anew on every command, so registering it does not tie it to
// particular objects.
void registerCommands() {
  ConsoleCommands::add("time",
                       "time                             shows every time client\n"
                       "time on|off CLIENT               turns a time client on or off (all start off; off sends nothing)\n"
                       "time server CLIENT IP [PORT]     sets a client's time server (PORT 1-65535)\n"
                       "time sync CLIENT                 syncs a client now, or starts a sync, and says which\n"
                       "time discover CLIENT on|off [BROADCAST]  broadcast discovery of the server",
                       handle);
  // Shares showAll with the bare `time` command, so both print the same list.
  ConsoleCommands::addShowTopic("time", showAll);
}

}  // namespace TimeSyncConsole
