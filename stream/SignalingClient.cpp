#include "stream/SignalingClient.h"

#include <chrono>
#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace ZEDStreaming {

using engine::HttpRequest;
using engine::HttpResponse;
using engine::Log;
using Json = nlohmann::ordered_json;

namespace {

SignalingClient::TicksSource ticksSource = nullptr;

std::optional<std::int64_t> parseInt64(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<int> parseInt32(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Reads members as a plain-record reader does: a missing or mistyped member keeps its default.
std::string textMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The session id of a session reply; empty when the body is no JSON object or has none.
std::string sessionIdOf(const std::string& body) {
  const Json record = Json::parse(body, nullptr, false);
  return record.is_object() ? textMember(record, "sessionId") : std::string();
}

// The relay's times are decimal texts; a JSON number is taken as well.
std::string timeMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return {};
}

bool boolMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

int intMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return 0;
  const auto v = it->get<std::int64_t>();
  return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v);
}

void removeAll(std::string& text, const std::string& what) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what)) text.erase(pos, what.size());
}

}  // namespace

const char* toString(SignalingState state) {
  switch (state) {
    case SignalingState::Disconnected: return "Disconnected";
    case SignalingState::Connecting: return "Connecting";
    case SignalingState::Connected: return "Connected";
    case SignalingState::Error: return "Error";
  }
  return "";
}

SignalingClient::SignalingClient() = default;

void SignalingClient::describe(engine::OperationTable<SignalingClient>& ops) {
  ops.add("Connect", &SignalingClient::Connect)
      .add("Disconnect", &SignalingClient::Disconnect)
      .add("ForceReconnect", &SignalingClient::ForceReconnect)
      .add("Reconnect", &SignalingClient::Reconnect)
      .add("SetServer", &SignalingClient::SetServer)
      .add("SetConnectionId", &SignalingClient::SetConnectionId)
      .add("SetRoom", &SignalingClient::SetRoom)
      .add("ServerUrl", &SignalingClient::ServerUrl)
      .add("SetServerUrl", &SignalingClient::SetServerUrl);
}

void SignalingClient::SetUtcTicksSource(TicksSource source) { ticksSource = source; }

std::int64_t SignalingClient::UtcNowTicks() {
  if (ticksSource) return ticksSource();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

bool SignalingClient::IsValidSessionId(const std::string& id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f) return false;
  }
  return true;
}

// --- operations -------------------------------------------------------------------------------

void SignalingClient::Connect() {
  if (state_ == SignalingState::Connecting || state_ == SignalingState::Connected) return;
  DoConnect();
}

void SignalingClient::DoConnect() {
  StopActive();
  ForgetSession();
  lastPollTime_ = 0;
  baseUrl_ = fmt::format("http://{}:{}", serverHost, serverPort);
  senderNotified_ = false;
  SetState(SignalingState::Connecting);
  SetStatus("Connecting...");
  connectRoutine_ = startRoutine(ConnectSequence(generation_));
}

void SignalingClient::ForceReconnect() {
  DisconnectInternal();
  DoConnect();
}

void SignalingClient::Disconnect() {
  autoReconnect = false;
  cancelInvoke("Reconnect");
  DisconnectInternal();
  ForgetSession();
  SetState(SignalingState::Disconnected);
  SetStatus("Disconnected");
}

void SignalingClient::DisconnectInternal() {
  StopActive();
  if (sessionId_) {
    StartTeardown(true);
    // The teardown holds its own copies; the next connect starts from no session.
    ForgetSession();
  } else {
    SetState(SignalingState::Disconnected);
    SetStatus("Disconnected");
  }
}

void SignalingClient::Reconnect() {
  if (state_ == SignalingState::Connecting || state_ == SignalingState::Connected) return;
  Log::info("[Signaling] Reconnecting...");
  DoConnect();
}

std::string SignalingClient::ServerUrl() const { return fmt::format("{}:{}", serverHost, serverPort); }

void SignalingClient::SetServerUrl(const std::string& url) {
  std::string rest = url;
  removeAll(rest, "ws://");
  removeAll(rest, "http://");
  removeAll(rest, "wss://");
  removeAll(rest, "https://");
  const auto colon = rest.find(':');
  serverHost = rest.substr(0, colon);
  if (colon != std::string::npos) {
    std::string second = rest.substr(colon + 1);
    second = second.substr(0, second.find(':'));
    if (const auto port = parseInt32(second)) serverPort = *port;
  }
}

void SignalingClient::SetServer(const std::string& host, int port) {
  serverHost = host;
  serverPort = port;
}

void SignalingClient::onDestroyed() { Disconnect(); }

// --- state ------------------------------------------------------------------------------------

void SignalingClient::SetState(SignalingState state) {
  if (state_ == state) return;
  state_ = state;
  OnStateChanged.invoke(state);
}

void SignalingClient::StopActive() {
  ++generation_;
  if (connectRoutine_) stopRoutine(connectRoutine_);
  if (pollRoutine_) stopRoutine(pollRoutine_);
  connectRoutine_ = {};
  pollRoutine_ = {};
  if (inFlight_) inFlight_->abort();
  inFlight_.reset();
}

void SignalingClient::ForgetSession() {
  sessionId_.reset();
  // Posts belong to the session they were made in.
  posts_.clear();
}

void SignalingClient::HandleError(const std::string& message) {
  Log::error("[Signaling] " + message);
  SetStatus(message);
  SetState(SignalingState::Error);
  OnError.invoke(message);
  if (autoReconnect) invoke("Reconnect", reconnectDelay);
}

bool SignalingClient::Succeeded(const HttpResponse& response) {
  return response.error.empty() && response.status > 0 && response.status < 400;
}

std::string SignalingClient::FailureText(const HttpResponse& response) {
  if (!response.error.empty()) return response.error;
  return fmt::format("HTTP/1.1 {}", response.status);
}

std::shared_ptr<HttpRequest> SignalingClient::Request(HttpRequest::Method method, const std::string& url,
                                                      const std::string* sessionId) {
  auto request = HttpRequest::create(method, url);
  request->setTimeout(requestTimeout);
  request->setConnectTimeout(requestTimeout);
  request->setMaxResponseBytes(4 * 1024 * 1024);
  if (sessionId) request->setHeader("Session-Id", *sessionId);
  return request;
}

// --- connect ----------------------------------------------------------------------------------

// GCC 12 frees what a lambda inside a co_await expression captures by copy when that is a
// shared pointer; the wait conditions hold plain pointers, and the routine's locals keep the
// requests alive.
engine::Routine SignalingClient::ConnectSequence(std::uint64_t generation) {
  {
    auto request = Request(HttpRequest::Method::Put, baseUrl_ + "/signaling", nullptr);
    request->setBody("", "application/json");
    inFlight_ = request;
    request->send();
    co_await engine::waitUntil([pending = request.get()] { return pending->done(); });
    if (!Current(generation)) co_return;
    inFlight_.reset();
    const HttpResponse& response = request->response();
    if (!Succeeded(response)) {
      HandleError("Session creation failed: " + FailureText(response));
      co_return;
    }
    const std::string id = sessionIdOf(response.body);
    if (!IsValidSessionId(id)) {
      HandleError("Invalid session response");
      co_return;
    }
    sessionId_ = id;
    Log::info("[Signaling] Session created: " + id);
  }
  {
    auto request = Request(HttpRequest::Method::Put, baseUrl_ + "/signaling/connection", &*sessionId_);
    request->setBody(Json{{"connectionId", connectionId}, {"polite", false}}.dump(), "application/json");
    inFlight_ = request;
    request->send();
    co_await engine::waitUntil([pending = request.get()] { return pending->done(); });
    if (!Current(generation)) co_return;
    inFlight_.reset();
    const HttpResponse& response = request->response();
    if (!Succeeded(response)) {
      // The session was made for nothing: give it back to the relay rather than leave it to expire.
      StartTeardown(false);
      ForgetSession();
      HandleError("Connection creation failed: " + FailureText(response));
      co_return;
    }
    const Json record = Json::parse(response.body, nullptr, false);
    const bool isObject = record.is_object();
    Log::info(fmt::format("[Signaling] Connection created: {}, polite: {}",
                          isObject ? textMember(record, "connectionId") : std::string(),
                          isObject && boolMember(record, "polite") ? "True" : "False"));
  }
  SetState(SignalingState::Connected);
  SetStatus("Connected, waiting for sender...");
  lastPollTime_ = 0;
  connectRoutine_ = {};
  pollRoutine_ = startRoutine(PollLoop(generation));
}

// --- polling ----------------------------------------------------------------------------------

engine::Routine SignalingClient::PollLoop(std::uint64_t generation) {
  while (Current(generation) && state_ == SignalingState::Connected && sessionId_) {
    auto request = Request(HttpRequest::Method::Get,
                           fmt::format("{}/signaling?fromtime={}", baseUrl_, lastPollTime_), &*sessionId_);
    inFlight_ = request;
    request->send();
    co_await engine::waitUntil([pending = request.get()] { return pending->done(); });
    if (!Current(generation)) co_return;
    inFlight_.reset();
    const HttpResponse& response = request->response();

    if (Succeeded(response)) {
      const Json record = Json::parse(response.body, nullptr, false);
      if (!record.is_object()) {
        Log::warning("[Signaling] Poll failed: the reply is not a JSON object");
      } else {
        if (const auto time = parseInt64(timeMember(record, "datetime"))) lastPollTime_ = *time;
        const auto messages = record.find("messages");
        if (messages != record.end() && messages->is_array()) {
          for (const Json& item : *messages) {
            if (!item.is_object()) continue;
            ProcessMessage({textMember(item, "type"), textMember(item, "message"), textMember(item, "sdp"),
                            textMember(item, "candidate"), textMember(item, "sdpMid"),
                            timeMember(item, "datetime"), intMember(item, "sdpMLineIndex")});
            // A subscriber may have disconnected or reconnected: this loop is then over.
            if (!Current(generation)) co_return;
          }
        }
      }
      co_await engine::waitSeconds(pollInterval);
      continue;
    }

    if (response.error.empty() && (response.status == 404 || response.status == 410)) {
      Log::warning(fmt::format("[Signaling] Session expired (HTTP {}), recreating session...", response.status));
      senderNotified_ = false;
      ForgetSession();
      auto create = Request(HttpRequest::Method::Put, baseUrl_ + "/signaling", nullptr);
      create->setBody("", "application/json");
      inFlight_ = create;
      create->send();
      co_await engine::waitUntil([pending = create.get()] { return pending->done(); });
      if (!Current(generation)) co_return;
      inFlight_.reset();
      if (!Succeeded(create->response())) {
        HandleError("Session recreation failed: " + FailureText(create->response()));
        co_return;
      }
      const std::string id = sessionIdOf(create->response().body);
      if (!IsValidSessionId(id)) {
        HandleError("Invalid session response on recreate");
        co_return;
      }
      sessionId_ = id;
      Log::info("[Signaling] Session recreated: " + id);

      auto connection = Request(HttpRequest::Method::Put, baseUrl_ + "/signaling/connection", &*sessionId_);
      connection->setBody(Json{{"connectionId", connectionId}, {"polite", false}}.dump(), "application/json");
      inFlight_ = connection;
      connection->send();
      co_await engine::waitUntil([pending = connection.get()] { return pending->done(); });
      if (!Current(generation)) co_return;
      inFlight_.reset();
      if (!Succeeded(connection->response())) {
        StartTeardown(false);
        ForgetSession();
        HandleError("Connection recreation failed: " + FailureText(connection->response()));
        co_return;
      }
      Log::info("[Signaling] Connection recreated, waiting for sender offer");
      lastPollTime_ = 0;
      SetStatus("Session recreated, waiting for sender...");
      continue;  // poll again at once
    }

    Log::warning("[Signaling] Poll failed: " + FailureText(response));
    co_await engine::waitSeconds(pollInterval);
  }
  if (Current(generation)) pollRoutine_ = {};
}

void SignalingClient::ProcessMessage(const Message& message) {
  if (message.type.empty()) return;
  if (const auto sent = parseInt64(message.datetime)) {
    const std::int64_t nowMs = (UtcNowTicks() - kUnixEpochTicks) / 10000;
    if (nowMs - *sent > kStaleAfterMs) return;
  }
  if (message.type == "connect") {
    NotifySenderConnected();
  } else if (message.type == "disconnect") {
    senderNotified_ = false;
    SetStatus("Sender disconnected");
    OnSenderDisconnected.invoke();
  } else if (message.type == "offer") {
    if (!senderNotified_) NotifySenderConnected();
    OnSdpReceived.invoke(RTCSessionDescription{RTCSdpType::Offer, message.sdp});
  } else if (message.type == "candidate") {
    if (!senderNotified_) NotifySenderConnected();
    OnIceReceived.invoke(RTCIceCandidate{message.candidate, message.sdpMid, message.sdpMLineIndex});
  } else if (message.type == "error") {
    OnError.invoke(message.message);
  }
}

void SignalingClient::NotifySenderConnected() {
  if (senderNotified_) return;
  senderNotified_ = true;
  SetStatus("Sender connected");
  OnSenderConnected.invoke();
}

// --- posting ----------------------------------------------------------------------------------

void SignalingClient::SendSdp(const RTCSessionDescription& description) {
  const std::string type = description.type == RTCSdpType::Answer ? "answer" : "offer";
  HttpPost("signaling/" + type,
           Json{{"connectionId", connectionId}, {"sdp", description.sdp}, {"type", type}, {"polite", false}}.dump());
}

void SignalingClient::SendIce(const RTCIceCandidate& candidate) {
  HttpPost("signaling/candidate", Json{{"connectionId", connectionId},
                                       {"candidate", candidate.candidate},
                                       {"sdpMid", candidate.sdpMid.value_or("")},
                                       {"sdpMLineIndex", candidate.sdpMLineIndex.value_or(0)}}
                                      .dump());
}

void SignalingClient::HttpPost(const std::string& path, std::string body) {
  if (!sessionId_) return;
  // One at a time, in the order they were made: the relay must see the answer before the
  // candidates that belong to it.
  posts_.push_back(Post{path, std::move(body), *sessionId_, baseUrl_});
  if (!postInFlight_) SendNextPost();
}

void SignalingClient::SendNextPost() {
  if (posts_.empty()) return;
  Post post = std::move(posts_.front());
  posts_.pop_front();
  auto request = Request(HttpRequest::Method::Post, post.baseUrl + "/" + post.path, &post.sessionId);
  request->setBody(std::move(post.body), "application/json");
  postInFlight_ = request;
  engine::Ref<SignalingClient> self(this);
  request->send([self, path = post.path](const HttpResponse& response) {
    if (!Succeeded(response)) Log::error("[Signaling] POST " + path + " failed: " + FailureText(response));
    if (SignalingClient* client = self.get()) {
      client->postInFlight_.reset();
      client->SendNextPost();
    }
  });
}

// --- teardown ---------------------------------------------------------------------------------

void SignalingClient::StartTeardown(bool withConnection) {
  if (!sessionId_) return;
  // Own copies: a connect that follows does not disturb it, and it outlives this component.
  const std::string session = *sessionId_;
  const std::string base = baseUrl_;
  const double timeout = requestTimeout;
  engine::Ref<SignalingClient> self(this);
  auto deleteSession = [self, session, base, timeout, withConnection](const HttpResponse&) {
    auto request = HttpRequest::create(HttpRequest::Method::Delete, base + "/signaling");
    request->setTimeout(timeout);
    request->setConnectTimeout(timeout);
    request->setHeader("Session-Id", session);
    request->send([self, withConnection](const HttpResponse&) {
      if (!withConnection) return;  // only a half-made session given back
      Log::info("[Signaling] Disconnected");
      if (SignalingClient* client = self.get()) client->SetStatus("Disconnected");
    });
  };
  if (!withConnection) {
    deleteSession(HttpResponse{});
    return;
  }
  auto deleteConnection = HttpRequest::create(HttpRequest::Method::Delete, base + "/signaling/connection");
  deleteConnection->setTimeout(timeout);
  deleteConnection->setConnectTimeout(timeout);
  deleteConnection->setHeader("Session-Id", session);
  deleteConnection->setBody(Json{{"connectionId", connectionId}}.dump(), "application/json");
  deleteConnection->send(deleteSession);
}

}  // namespace ZEDStreaming
