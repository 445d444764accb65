#include "app/TimeSyncConsole.h"

#include <ostream>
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

const std::vector<std::string>& clientNames() {
  static const std::vector<std::string> names{"FrameSyncTimeClient", "FrameTimeSync2", "FrameTimeSync", "FrameTimeSync3",
                                              "NTPClient",           "NtpTimeClient",  "NtpTimeManager", "TestScript"};
  return names;
}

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

std::string stateOf(engine::Component& client) {
  const std::string head = std::string(client.typeName()) + (client.object().activeInHierarchy() ? " on" : " off");
  if (auto* c = dynamic_cast<FrameSyncTimeClient*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  estimate {}, offset {}, last offset {}, last round trip {} ms, average {} ms, full syncs {}, quick adjusts {}",
                       head, engine::printable(c->currentServerIp()), c->serverPort, c->IsTimeSynced() ? "synced" : "not synced", when(c->GetServerTime()),
                       ms(c->GetTimeOffset()), ms(c->lastMeasuredOffset()), c->lastRoundTrip(), c->GetAverageNetworkDelay(), c->fullSyncsDone(),
                       c->quickAdjustsDone());
  }
  if (auto* c = dynamic_cast<FrameTimeSync2*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  estimate {}, offset {}, round trip {} ms, failures in a row {}", head, engine::printable(c->GetServerIP()),
                       c->serverPort, c->IsTimeSynced() ? "synced" : "not synced", when(c->GetServerTime()),
                       offsetIf(c->IsTimeSynced(), c->GetServerTime() - DateTicks::localNow()), c->GetNetworkDelay(), c->consecutiveFailureCount());
  }
  if (auto* c = dynamic_cast<FrameTimeSync*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  estimate {}, offset {}, round trip {} ms", head, engine::printable(c->GetServerIP()), c->serverPort,
                       c->IsTimeSynced() ? "synced" : "not synced", when(c->GetServerTime()),
                       offsetIf(c->IsTimeSynced(), c->GetServerTime() - DateTicks::localNow()), c->GetNetworkDelay());
  }
  if (auto* c = dynamic_cast<FrameTimeSync3*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  seconds since the last sync {:.3f}, last error \"{}\"", head, engine::printable(c->serverIP),
                       c->serverPort, c->IsTimeSynced() ? "synced" : "not synced", c->GetServerTime(), engine::printable(c->lastErrorText()));
  }
  if (auto* c = dynamic_cast<NTPClient*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  server time {}, offset {}", head, engine::printable(c->serverIp), c->serverPort, c->isSynced() ? "synced" : "not synced",
                       when(c->serverTime()), offsetIf(c->isSynced(), c->timeOffset()));
  }
  if (auto* c = dynamic_cast<NtpTimeClient*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  server time {}, offset {}", head, engine::printable(c->ntpServer), c->ntpPort, c->isSynced() ? "synced" : "not synced",
                       when(c->serverTime()), offsetIf(c->isSynced(), c->serverTime() - DateTicks::utcNow()));
  }
  if (auto* c = dynamic_cast<NtpTimeManager*>(&client)) {
    return fmt::format("{}, server {}:{}, {}\n  clock {}, offset {}", head, engine::printable(c->ntpServer), c->ntpPort, c->IsTimeSynced() ? "synced" : "not synced",
                       when(c->GetCurrentTime()), offsetIf(c->IsTimeSynced(), c->GetCurrentTime() - DateTicks::localNow()));
  }
  if (auto* c = dynamic_cast<TestScript*>(&client)) {
    return fmt::format("{}, server {}:{}\n  network time {}", head, engine::printable(c->serverIP), c->serverPort, when(c->dt()));
  }
  return head;
}

// The longest name a resolver looks up (a dotted name without its final dot).
constexpr std::size_t kLongestHostName = 253;

// The clients that look no names up: a name (or nothing) set for them could never be asked.
bool takesAddressesOnly(const engine::Component& client) {
  return dynamic_cast<const FrameSyncTimeClient*>(&client) != nullptr || dynamic_cast<const FrameTimeSync*>(&client) != nullptr ||
         dynamic_cast<const FrameTimeSync3*>(&client) != nullptr || dynamic_cast<const NTPClient*>(&client) != nullptr;
}

// Sets a client's server; a port of 0 keeps the current one.
bool setServer(engine::Component& client, const std::string& ip, int port) {
  // The worker clients take a new server through their setters, which hand it to the worker.
  if (auto* c = dynamic_cast<FrameSyncTimeClient*>(&client)) {
    c->SetServer(ip, port);
  } else if (auto* c2 = dynamic_cast<FrameTimeSync2*>(&client)) {
    c2->SetServer(ip, port);
  } else if (auto* c1 = dynamic_cast<FrameTimeSync*>(&client)) {
    c1->SetServer(ip, port);
  } else if (auto* c3 = dynamic_cast<FrameTimeSync3*>(&client)) {
    c3->SetServer(ip, port);
  } else if (auto* n = dynamic_cast<NTPClient*>(&client)) {
    n->SetServer(ip, port);
  } else if (auto* t = dynamic_cast<NtpTimeClient*>(&client)) {
    t->ntpServer = ip;
    if (port > 0) t->ntpPort = port;
  } else if (auto* m = dynamic_cast<NtpTimeManager*>(&client)) {
    m->ntpServer = ip;
    if (port > 0) m->ntpPort = port;
  } else if (auto* s = dynamic_cast<TestScript*>(&client)) {
    s->serverIP = ip;
    if (port > 0) s->serverPort = port;
  } else {
    return false;
  }
  return true;
}

// Starts or runs a sync and says which: the worker clients and the manager answer later, the
// others have their answer (or their failure) when this returns.
std::string syncNow(engine::Component& client) {
  if (auto* c = dynamic_cast<FrameSyncTimeClient*>(&client)) {
    c->ForceFullSync();
    return "full sync requested; the worker runs it now";
  }
  if (auto* c2 = dynamic_cast<FrameTimeSync2*>(&client)) {
    c2->ForceResync();
    return "resync requested; the worker runs it now";
  }
  if (auto* c1 = dynamic_cast<FrameTimeSync*>(&client)) {
    c1->RequestSync();
    return "sync requested; the worker runs it now";
  }
  if (auto* c3 = dynamic_cast<FrameTimeSync3*>(&client)) {
    const bool under = c3->syncing();
    c3->RequestSync();
    return under ? "a sync is under way; its reply is awaited over the next frames" : "sync sent; the reply is awaited over the next frames";
  }
  if (auto* n = dynamic_cast<NTPClient*>(&client)) {
    n->SyncTimeWithServer();
    return "queried";
  }
  if (auto* t = dynamic_cast<NtpTimeClient*>(&client)) {
    t->Query();
    return "queried";
  }
  if (auto* m = dynamic_cast<NtpTimeManager*>(&client)) {
    m->ForceSync();
    return "query started off the main thread";
  }
  if (auto* s = dynamic_cast<TestScript*>(&client)) {
    s->Query();
    return "queried";
  }
  return {};
}

// Switches discovery and says what it now does; empty for a client without discovery.
std::string setDiscovery(engine::Component& client, bool on, const std::string& address) {
  if (auto* c = dynamic_cast<FrameSyncTimeClient*>(&client)) {
    c->SetDiscovery(on, address);
    // Written on this thread only, so read here without the lock.
    return on ? "discovery on, at the start of every cycle, to " + engine::printable(c->discoveryAddress) : "discovery off";
  }
  if (auto* c2 = dynamic_cast<FrameTimeSync2*>(&client)) {
    c2->autoDiscoverServer = on;
    if (!address.empty()) c2->broadcastAddress = address;
    return on ? fmt::format("discovery on, after more than {} failed syncs in a row, to {}", c2->maxRetries, engine::printable(c2->broadcastAddress)) : "discovery off";
  }
  return {};
}

void showAll(std::ostream& out) {
  for (const auto& name : clientNames())
    if (engine::Component* client = findClient(name)) out << stateOf(*client) << "\n";
}

bool handle(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.size() == 1) {
    showAll(out);
    return true;
  }
  const std::string& verb = words[1];
  if (words.size() < 3) {
    err << "time: name a client (" << fmt::format("{}", fmt::join(clientNames(), ", ")) << ")\n";
    return false;
  }
  engine::Component* client = findClient(words[2]);
  if (client == nullptr) {
    err << "time: no client named " << engine::printable(words[2]) << "\n";
    return false;
  }
  if ((verb == "on" || verb == "off") && words.size() == 3) {
    client->object().setActive(verb == "on");
  } else if (verb == "server" && (words.size() == 4 || words.size() == 5)) {
    int port = 0;
    if (words.size() == 5) {
      const auto parsed = ServerAddress::portOf(words[4]);
      if (!parsed) {
        err << "time: the port must be a whole number from 1 to 65535, not \"" << engine::printable(words[4]) << "\"\n";
        return false;
      }
      port = *parsed;
    }
    if (takesAddressesOnly(*client) && !UdpPeer::fromLiteral(words[3], 1)) {
      err << "time: " << words[2] << " takes an IP address, not \"" << engine::printable(words[3]) << "\"\n";
      return false;
    }
    if (words[3].size() > kLongestHostName) {
      err << "time: a host name is at most " << kLongestHostName << " bytes, not \"" << engine::printable(words[3]) << "\"\n";
      return false;
    }
    setServer(*client, words[3], port);
  } else if (verb == "sync" && words.size() == 3) {
    if (!client->object().activeInHierarchy()) {
      err << "time: " << words[2] << " is off (time on " << words[2] << ")\n";
      return false;
    }
    const std::string done = syncNow(*client);
    if (done.empty()) {
      err << "time: " << words[2] << " cannot sync\n";
      return false;
    }
    out << words[2] << ": " << done << "\n";
  } else if (verb == "discover" && (words.size() == 4 || words.size() == 5) && (words[3] == "on" || words[3] == "off")) {
    if (words.size() == 5 && !UdpPeer::fromLiteral(words[4], 1)) {
      err << "time: the broadcast address must be an IP address, not \"" << engine::printable(words[4]) << "\"\n";
      return false;
    }
    const std::string done = setDiscovery(*client, words[3] == "on", words.size() == 5 ? words[4] : "");
    if (done.empty()) {
      err << "time: " << words[2] << " has no discovery\n";
      return false;
    }
    out << words[2] << ": " << done << "\n";
  } else {
    err << "time: unknown form; see help\n";
    return false;
  }
  out << stateOf(*client) << "\n";
  return true;
}

}  // namespace

std::string describe(engine::Component& client) { return stateOf(client); }

void registerCommands() {
  ConsoleCommands::add("time",
                       "time                             shows every time client\n"
                       "time on|off CLIENT               turns a time client on or off (all start off; off sends nothing)\n"
                       "time server CLIENT IP [PORT]     sets a client's time server (PORT 1-65535)\n"
                       "time sync CLIENT                 syncs a client now, or starts a sync, and says which\n"
                       "time discover CLIENT on|off [BROADCAST]  broadcast discovery of the server",
                       handle);
  ConsoleCommands::addShowTopic("time", showAll);
}

}  // namespace TimeSyncConsole
