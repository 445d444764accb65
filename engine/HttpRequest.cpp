/*
 * Sends HTTP requests through one shared libcurl multi handle without blocking the frame. send()
 * sets up an easy handle and puts the request on the running list; pumpAll() moves transfers
 * forward and hands completed ones to finish(), which records status and error and runs the
 * callback. Curl holds raw pointers into the request, so the list's shared pointer keeps it alive
 * until it finishes or is aborted. Nothing here locks, so calls belong on the thread that pumps.
 */
#include "engine/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/Log.h"

namespace engine {
namespace {

struct Pump {
  CURLM* multi = nullptr;
  std::vector<std::shared_ptr<HttpRequest>> running;

  Pump() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~Pump() {
    running.clear();
    if (multi) curl_multi_cleanup(multi);
  }
};

Pump& pump() {
  static Pump p;
  return p;
}

// A CR or LF would end a header line early, and a NUL would cut short the C string given to curl.
bool hasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace

std::shared_ptr<HttpRequest> HttpRequest::create(Method method, std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(method, std::move(url)));
}

HttpRequest::HttpRequest(Method method, std::string url) : method_(method), url_(std::move(url)) {}

// Curl uses the header list without copying it, so the list is freed after the easy handle.
HttpRequest::~HttpRequest() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

bool HttpRequest::setHeader(const std::string& name, const std::string& value) {
  if (name.empty() || hasControl(name) || hasControl(value) || name.find(':') != std::string::npos) return false;
  headers_.push_back(name + ": " + value);
  return true;
}

void HttpRequest::setBody(std::string body, std::string contentType) {
  body_ = std::move(body);
  hasBody_ = true;
  if (!contentType.empty()) setHeader("Content-Type", contentType);
}

// Curl takes a return value other than the byte count as a failed write. With a limit of 1000 and
// 900 bytes held, a chunk of 200 is refused whole, while one of 100 still fits.
std::size_t HttpRequest::onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  const std::size_t bytes = size * count;
  if (request->response_.body.size() + bytes > request->maxResponseBytes_) {
    request->tooLarge_ = true;
    return 0;  // aborts the transfer
  }
  request->response_.body.append(data, bytes);
  return bytes;
}

// Names are stored in lower case: "Content-Type: text/html" is kept as content-type with the value
// text/html. When a name repeats within a response, the last value wins.
std::size_t HttpRequest::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* request = static_cast<HttpRequest*>(self);
  const std::size_t bytes = size * count;
  std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) request->response_.headers.clear();  // a new response (redirect, 100)
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    request->response_.headers[name] = value;
  }
  return bytes;
}

void HttpRequest::send(Callback onDone) {
  // easy_ doubles as the mark of a sent request, so a second send() does nothing and its callback
  // is dropped.
  if (easy_) return;  // sent already
  onDone_ = std::move(onDone);
  CURL* easy = curl_easy_init();
  easy_ = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // TLS, when a URL asks for it, is 1.2 or newer with the library's certificate checks left on.
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds_ * 1000));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutSeconds_ * 1000));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  switch (method_) {
    case Method::Get: break;
    case Method::Post: curl_easy_setopt(easy, CURLOPT_POST, 1L); break;
    case Method::Put: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case Method::Delete: curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
  }
  // A Post without a body still needs these options, or curl would ask its read callback for the
  // data. Curl does not copy the bytes, so body_ must stay unchanged until the transfer ends.
  if (hasBody_ || method_ == Method::Post || method_ == Method::Put) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
  }
  // No "Expect: 100-continue" round trip: bodies here are small.
  curl_slist* list = curl_slist_append(nullptr, "Expect:");
  for (const auto& h : headers_) list = curl_slist_append(list, h.c_str());
  headerList_ = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  pump().running.push_back(shared_from_this());
  curl_multi_add_handle(pump().multi, easy);
}

// Does nothing before send() or once the request is done. The callback does not run for an aborted
// request.
void HttpRequest::abort() {
  if (done_ || !easy_) return;
  curl_multi_remove_handle(pump().multi, static_cast<CURL*>(easy_));
  done_ = true;
  response_.error = "aborted";
  auto self = shared_from_this();
  std::erase(pump().running, self);
}

void HttpRequest::finish(int curlCode) {
  CURL* easy = static_cast<CURL*>(easy_);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response_.status);
  // Tested first because a refused chunk also reaches here as a curl write error. An HTTP status
  // such as 404 is not an error by itself: it shows only in status.
  if (tooLarge_) {
    response_.error = "response too large";
  } else if (curlCode != CURLE_OK) {
    response_.error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(curlCode));
  }
  // Set before the callback, so an abort() from inside it returns at once.
  done_ = true;
  if (onDone_) {
    try {
      onDone_(response_);
    } catch (const std::exception& e) {
      Log::exception(e, fmt::format("HTTP callback for {}", url_));
    }
  }
}

void HttpRequest::pumpAll() {
  Pump& p = pump();
  if (p.running.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(p.multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(p.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied now because removing the handle below invalidates the message.
    const int code = message->data.result;
    void* owner = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
    curl_multi_remove_handle(p.multi, easy);
    auto it = std::find_if(p.running.begin(), p.running.end(), [owner](const auto& r) { return r.get() == owner; });
    if (it == p.running.end()) continue;
    // Keeps the request alive once it leaves the list. It leaves before finish(), so the callback
    // can send or abort other requests without disturbing this iterator.
    std::shared_ptr<HttpRequest> request = *it;
    p.running.erase(it);
    request->finish(code);
  }
}

void HttpRequest::abortAll() {
  // Walks a copy, because abort() erases from the running list.
  auto running = pump().running;
  for (auto& r : running) r->abort();
}

std::size_t HttpRequest::inFlight() { return pump().running.size(); }

}  // namespace engine
