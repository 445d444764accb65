/*
 * Relays signalling messages in memory: each session has an inbox, and what one session posts goes
 * into the inboxes of the others on its connection id until they poll. A request first meets the
 * queued scripts; without a match it gets the relay's own answer, and either way it is added to
 * the transcript. One mutex guards the state and is held while a request is handled, except while
 * a stalled one waits. The same condition variable wakes stalled requests and tests waiting on the
 * transcript.
 */
#include "tests/support/SignalingRelay.h"

#include <chrono>

namespace testing_support {

using Json = nlohmann::ordered_json;

SignalingRelay::SignalingRelay() {
  auto& routes = server_.routes();
  // Every method is registered on every path, so that a wrong pairing still reaches handle() and
  // shows in the transcript.
  for (const char* path : {"/signaling", "/signaling/connection", "/signaling/offer", "/signaling/answer",
                           "/signaling/candidate"}) {
    routes.Get(path, [this](const httplib::Request& q, httplib::Response& r) { handle(q, r, "GET"); });
    routes.Put(path, [this](const httplib::Request& q, httplib::Response& r) { handle(q, r, "PUT"); });
    routes.Post(path, [this](const httplib::Request& q, httplib::Response& r) { handle(q, r, "POST"); });
    routes.Delete(path, [this](const httplib::Request& q, httplib::Response& r) { handle(q, r, "DELETE"); });
  }
}

SignalingRelay::~SignalingRelay() { stop(); }

void SignalingRelay::start(const std::string& address, int port) { server_.start(address, port); }

// Stalled requests are woken before the HTTP server is stopped, and the lock is given up first,
// because their handlers need it to finish.
void SignalingRelay::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
}

// Runs with the lock held when a request is handled, so a clock set by a test must not call back
// into the relay.
std::int64_t SignalingRelay::now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SignalingRelay::setClock(std::function<std::int64_t()> nowMs) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(nowMs);
}

std::vector<SignalingRelay::Exchange> SignalingRelay::transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

void SignalingRelay::clearTranscript() {
  std::lock_guard lock(mutex_);
  transcript_.clear();
}

// The condition is checked at once and again after each new exchange, with the lock held: it must
// look only at the transcript it is given, as a call such as sessions() would lock the mutex
// twice. Exchanges from before the call count too, unless clearTranscript() removed them.
bool SignalingRelay::waitFor(const std::function<bool(const std::vector<Exchange>&)>& done, double seconds) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(transcript_); });
}

// Each script serves one request; several for the same method and path are used in the order they
// were added.
void SignalingRelay::scriptNext(const std::string& method, const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(Script{method, path, status, std::move(body), false});
}

void SignalingRelay::stallNext(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  // Without this, an earlier release() would let the new stall pass at once.
  released_ = false;
  scripts_.push_back(Script{method, path, 0, "", true});
}

// Lets all stalled requests go, and stays in force until the next stallNext().
void SignalingRelay::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void SignalingRelay::inject(const std::string& sessionId, Json message) {
  std::lock_guard lock(mutex_);
  // Creates the inbox if there is none, which also makes the id a known session.
  inbox_[sessionId].push_back(std::move(message));
}

// Unlike leave(), this sends the other sessions no "disconnect".
void SignalingRelay::expire(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  inbox_.erase(sessionId);
  connectionOf_.erase(sessionId);
}

std::vector<std::string> SignalingRelay::sessions() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  // In the map's text order, so "session-10" comes before "session-2".
  for (const auto& [id, messages] : inbox_) ids.push_back(id);
  return ids;
}

void SignalingRelay::handle(const httplib::Request& request, httplib::Response& response, const std::string& method) {
  std::unique_lock lock(mutex_);
  Exchange exchange{method, request.target, request.get_header_value("Session-Id"),
                    request.get_header_value("Content-Type"), request.body, 0};
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->method != method || it->path != request.path) continue;
    // Copied, because the erase destroys the entry.
    const Script script = *it;
    scripts_.erase(it);
    if (script.stall) {
      // Recorded before the wait, so that waitFor() can tell that the request has arrived. The
      // entry keeps its -1 even after the client has got the 503.
      exchange.status = -1;  // held
      transcript_.push_back(exchange);
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_ || stopping_; });
      response.status = 503;
      return;
    }
    // A scripted reply goes past answer(), so the sessions stay as they were: a scripted PUT
    // /signaling creates none.
    response.status = script.status;
    response.set_content(script.body, "application/json");
    exchange.status = script.status;
    transcript_.push_back(exchange);
    changed_.notify_all();
    return;
  }
  answer(request, response, method, exchange.sessionId);
  // Answer and record share one hold of the lock, so whoever sees the exchange also finds its
  // effects in place.
  exchange.status = response.status;
  transcript_.push_back(exchange);
  changed_.notify_all();
}

// Called with the lock held.
void SignalingRelay::answer(const httplib::Request& request, httplib::Response& response, const std::string& method,
                            const std::string& session) {
  const std::string& path = request.path;
  const bool known = inbox_.contains(session);
  // Without exceptions: text that is not JSON gives a discarded value, which fails the is_object()
  // checks below and so gets a 400 where a body is needed.
  const Json body = Json::parse(request.body, nullptr, false);
  auto reply = [&](int status, const Json& json) {
    response.status = status;
    response.set_content(json.is_null() ? "" : json.dump(), "application/json");
  };
  if (method == "PUT" && path == "/signaling") {
    const std::string id = "session-" + std::to_string(nextSession_++);
    // The bare lookup creates the empty inbox, and having an inbox is what makes a session known.
    inbox_[id];
    return reply(200, Json{{"sessionId", id}});
  }
  if (!known) return reply(404, Json{{"error", "unknown session"}});
  if (method == "PUT" && path == "/signaling/connection") {
    if (!body.is_object() || !body.contains("connectionId") || !body["connectionId"].is_string())
      return reply(400, Json{{"error", "no connectionId"}});
    const std::string id = body["connectionId"];
    connectionOf_[session] = id;
    bool others = false;
    for (const auto& [other, connection] : connectionOf_)
      if (other != session && connection == id) others = true;
    if (others) {
      // deliverToOthers() skips the sender, so the joining session's own "connect" is added
      // separately. The first session on an id hears nothing until a second joins.
      deliverToOthers(id, session, Json{{"type", "connect"}, {"connectionId", id}});
      inbox_[session].push_back(Json{{"type", "connect"}, {"connectionId", id}, {"datetime", std::to_string(now())}});
    }
    return reply(200, Json{{"connectionId", id}, {"polite", false}});
  }
  if (method == "GET" && path == "/signaling") {
    Json messages = Json::array();
    // Each message is handed out once; the next poll starts from an empty inbox.
    for (Json& m : inbox_[session]) messages.push_back(std::move(m));
    inbox_[session].clear();
    return reply(200, Json{{"messages", messages}, {"datetime", std::to_string(now())}});
  }
  if (method == "POST" && (path == "/signaling/offer" || path == "/signaling/answer" || path == "/signaling/candidate")) {
    if (!body.is_object()) return reply(400, Json{{"error", "not a JSON object"}});
    const auto it = connectionOf_.find(session);
    if (it == connectionOf_.end()) return reply(400, Json{{"error", "no connection"}});
    Json message = body;
    // Replaces any type the client sent: a post to "/signaling/offer" becomes "offer".
    message["type"] = path == "/signaling/candidate" ? "candidate" : path.substr(std::string("/signaling/").size());
    deliverToOthers(it->second, session, std::move(message));
    return reply(200, Json());
  }
  if (method == "DELETE" && path == "/signaling/connection") {
    leave(session);
    return reply(200, Json());
  }
  if (method == "DELETE" && path == "/signaling") {
    // The others are told before the inbox goes; from then on the session's requests get 404.
    leave(session);
    inbox_.erase(session);
    return reply(200, Json());
  }
  // Reached by known sessions only, for instance with a GET on "/signaling/offer".
  reply(405, Json{{"error", "not offered"}});
}

void SignalingRelay::leave(const std::string& session) {
  const auto it = connectionOf_.find(session);
  if (it == connectionOf_.end()) return;
  // Copied, as the erase makes the iterator invalid; the id is still needed for the message.
  const std::string id = it->second;
  connectionOf_.erase(it);
  deliverToOthers(id, session, Json{{"type", "disconnect"}, {"connectionId", id}});
}

void SignalingRelay::deliverToOthers(const std::string& connectionId, const std::string& from, Json message) {
  // Stamped once, so all receivers get the same time.
  message["datetime"] = std::to_string(now());
  for (const auto& [other, connection] : connectionOf_)
    if (other != from && connection == connectionId) inbox_[other].push_back(message);
}

}  // namespace testing_support
