/*
 * Talks to the collection server over HTTP. GetCollectList, PostData and TestConnection each build
 * a request and start a routine that sends it, waits until it is done and then hands the outcome
 * to the caller's callbacks, so they return before any answer is there. The Show methods and
 * onStart use the same path with callbacks that put the text into `httpCallback`. One instance at
 * a time is registered in `Instance` and kept across scene reloads.
 */
#include "storage/ApiManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/Log.h"

namespace {

constexpr std::size_t kLoggedCharacters = 200;
constexpr double kHealthTimeoutSeconds = 5.0;

// The first `count` characters of a UTF-8 text, never ending inside a character.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes have the form 10xxxxxx and are not counted. For a text with characters of
    // 2, 3 and 1 bytes and a count of 2, the cut falls at byte 5, just before the third character.
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

const char* reasonOf(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return nullptr;
  }
}

// What went wrong: the transfer's own error, or the HTTP status line.
std::string errorTextOf(const engine::HttpResponse& response) {
  if (!response.error.empty()) return response.error;
  const char* reason = reasonOf(response.status);
  return reason ? fmt::format("HTTP/1.1 {} {}", response.status, reason) : fmt::format("HTTP/1.1 {}", response.status);
}

// Statuses below 400 count as success when there is no transfer error, redirects included.
bool failed(const engine::HttpResponse& response) { return !response.error.empty() || response.status >= 400; }

const char* outcomeOf(const engine::HttpResponse& response) {
  // An error without a status is taken as a failed connection, one with a status as a failure in
  // handling the answer. The word is used only for the log.
  if (!response.error.empty()) return response.status == 0 ? "ConnectionError" : "DataProcessingError";
  if (response.status >= 400) return "ProtocolError";
  return "Success";
}

// Encodes for a form body, byte by byte: a space becomes a plus sign, and a character of several
// bytes becomes several escapes, so é (C3 A9) turns into %C3%A9.
std::string formEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : text) {
    // Unsigned, because a negative char would give a negative index into `kHex`.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '*') {
      encoded += ch;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

void ApiManager::describe(engine::OperationTable<ApiManager>& ops) {
  // The operation named GetCollectList leads to ShowCollectList, which takes just the page and
  // supplies the callbacks itself.
  ops.add("GetCollectList", &ApiManager::ShowCollectList);
  ops.add("TestConnection", &ApiManager::ShowConnectionTest);
}

void ApiManager::onCreated() {
  if (Instance && Instance != this) {
    // A second instance removes its whole object, not just this component.
    object().scene().destroy(object());
    return;
  }
  Instance = this;
  object().scene().keepAcrossReload(object());
}

void ApiManager::onStart() {
  if (Instance != this) return;  // a copy on its way out
  GetCollectList(
      1, [this](const std::string& value) { callback(value); },
      [this](const std::string& error) { errorCallback(error); });
}

void ApiManager::onDestroyed() {
  // A duplicate being destroyed must not clear the pointer to the registered instance.
  if (Instance == this) Instance = nullptr;
}

void ApiManager::callback(const std::string& value) {
  // Without a text element the result is dropped.
  if (httpCallback) httpCallback->setText(value);
}

void ApiManager::errorCallback(const std::string& error) {
  if (httpCallback) httpCallback->setText(error);
}

void ApiManager::ShowCollectList(int curPage) {
  GetCollectList(
      curPage, [this](const std::string& value) { callback(value); },
      [this](const std::string& error) { errorCallback(error); });
}

void ApiManager::ShowConnectionTest() {
  TestConnection([this](bool reachable, const std::string& text) {
    if (reachable)
      callback(text);
    else
      errorCallback(text);
  });
}

std::shared_ptr<engine::HttpRequest> ApiManager::CreateBaseRequest(const std::string& url,
                                                                   engine::HttpRequest::Method method) {
  auto request = engine::HttpRequest::create(method, url);
  request->setHeader("Accept", "application/json");
  // A POST body is a form and announces its own type; a second, contradicting Content-Type would
  // leave the server to guess.
  if (method != engine::HttpRequest::Method::Post) request->setHeader("Content-Type", "application/json");
  request->setHeader("X-Requested-With", kClientIdentification);
  // A negative setting is raised to 0 before it reaches the request.
  request->setTimeout(std::max(0, timeoutSeconds));
  return request;
}

void ApiManager::GetCollectList(int curPage, TextCallback onReply, TextCallback onError) {
  const std::string url = fmt::format("{0}/api/collect/list_page?cur_page={1}", baseUrl, curPage);
  if (debugMode) engine::Log::info("发起GET请求: " + url);
  startRoutine(Exchange(CreateBaseRequest(url, engine::HttpRequest::Method::Get), std::move(onReply),
                        std::move(onError)));
}

void ApiManager::PostData(const std::string& endpoint, const FormData& formData, TextCallback onReply,
                          TextCallback onError) {
  const std::string url = baseUrl + endpoint;
  if (debugMode) engine::Log::info("发起POST请求: " + url);
  auto request = CreateBaseRequest(url, engine::HttpRequest::Method::Post);
  std::string body;
  for (const auto& [name, value] : formData) {
    // Empty only before the first pair, as even an empty name and value add an equals sign. The
    // pairs a: "1 2" and b: "x&y" give a=1+2&b=x%26y.
    if (!body.empty()) body += '&';
    body += formEncoded(name) + "=" + formEncoded(value);
  }
  request->setBody(std::move(body), "application/x-www-form-urlencoded");
  startRoutine(Exchange(std::move(request), std::move(onReply), std::move(onError)));
}

void ApiManager::TestConnection(ConnectionCallback onResult) {
  auto request = CreateBaseRequest(baseUrl + "/api/health", engine::HttpRequest::Method::Get);
  // Replaces the general timeout that CreateBaseRequest has just set, so it must come after that
  // call.
  request->setTimeout(kHealthTimeoutSeconds);
  startRoutine(HealthCheck(std::move(request), std::move(onResult)));
}

// The request and callbacks are taken by value: the routine runs on after its caller has returned,
// and its own copies have to last through the wait.
engine::Routine ApiManager::Exchange(std::shared_ptr<engine::HttpRequest> request, TextCallback onReply,
                                     TextCallback onError) {
  request->send();
  // GCC 12 frees a coroutine parameter that a lambda inside a co_await expression captures by
  // copy; the condition therefore holds a plain pointer, and the parameter keeps the request alive.
  const engine::HttpRequest* pending = request.get();
  co_await engine::waitUntil([pending] { return pending->done(); });
  ProcessResponse(*request, onReply, onError);
}

// Reports success and failure alike through one callback, told apart by its flag.
engine::Routine ApiManager::HealthCheck(std::shared_ptr<engine::HttpRequest> request, ConnectionCallback onResult) {
  request->send();
  const engine::HttpRequest* pending = request.get();  // see Exchange
  co_await engine::waitUntil([pending] { return pending->done(); });
  const engine::HttpResponse& response = request->response();
  // Tested only after the wait, so the request is sent even when nobody asked for the result.
  if (!onResult) co_return;
  if (failed(response))
    onResult(false, "连接失败: " + errorTextOf(response));
  else
    onResult(true, "连接成功! 服务器响应: " + response.body);
}

// Calls at most one of the two callbacks, and either may be empty. Logging depends on `debugMode`,
// the callbacks do not.
void ApiManager::ProcessResponse(const engine::HttpRequest& request, const TextCallback& onReply,
                                 const TextCallback& onError) {
  const engine::HttpResponse& response = request.response();
  if (debugMode)
    engine::Log::info(fmt::format("请求完成 - URL: {0}, 状态码: {1}, 结果: {2}", request.url(), response.status,
                                  outcomeOf(response)));
  if (failed(response)) {
    std::string text = "请求失败: " + errorTextOf(response);
    // The server's own explanation follows the status on a second line, so the caller sees both.
    if (!response.body.empty()) text += "\n服务器响应: " + response.body;
    if (debugMode) engine::Log::error(text);
    if (onError) onError(text);
    return;
  }
  // The log gets at most 200 characters, with the dots added even when nothing was cut; the
  // callback below gets the whole body.
  if (debugMode) engine::Log::info("请求成功，响应内容: " + firstCharacters(response.body, kLoggedCharacters) + "...");
  if (onReply) onReply(response.body);
}
