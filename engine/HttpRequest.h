#pragma once
// HTTP requests for components, driven by the frame loop: a request is started with send() and
// moves forward a little in every frame (never blocking it); its completion callback runs on the
// main thread, in a guard, in the frame in which it finished. A request that is still in flight
// when the engine shuts down is aborted without its callback.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse {
  long status = 0;          // the HTTP status; 0 when no answer came
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;        // empty on a transfer that completed (whatever its status)
  bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 public:
  enum class Method { Get, Post, Put, Delete };
  using Callback = std::function<void(const HttpResponse&)>;

  static std::shared_ptr<HttpRequest> create(Method method, std::string url);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // A header whose name or value holds CR, LF or NUL is refused (false, nothing set).
  bool setHeader(const std::string& name, const std::string& value);
  void setBody(std::string body, std::string contentType = "application/json");
  void setTimeout(double seconds) { timeoutSeconds_ = seconds; }
  void setConnectTimeout(double seconds) { connectTimeoutSeconds_ = seconds; }
  // A reply longer than this fails with the error "response too large".
  void setMaxResponseBytes(std::size_t bytes) { maxResponseBytes_ = bytes; }

  void send(Callback onDone = {});
  void abort();
  bool done() const { return done_; }
  const HttpResponse& response() const { return response_; }
  const std::string& url() const { return url_; }
  Method method() const { return method_; }

  // Engine side: moves every request forward; called once per frame on the main thread.
  static void pumpAll();
  static void abortAll();
  static std::size_t inFlight();

 private:
  HttpRequest(Method method, std::string url);
  void finish(int curlCode);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);

  Method method_;
  std::string url_;
  std::vector<std::string> headers_;
  std::string body_;
  bool hasBody_ = false;
  double timeoutSeconds_ = 30.0;
  double connectTimeoutSeconds_ = 10.0;
  std::size_t maxResponseBytes_ = 16 * 1024 * 1024;
  bool tooLarge_ = false;
  Callback onDone_;
  void* easy_ = nullptr;
  void* headerList_ = nullptr;
  bool done_ = false;
  HttpResponse response_;
  char errorBuffer_[256] = {};
};

}  // namespace engine
