#pragma once
// The collection server's web API client, with a base address of its own. At start it asks for
// page 1 of the collection list and shows the raw reply, or the error, on its label; a form POST and
// a health check are offered as well. Requests never block the frame: each is sent, waited for
// across frames and classified on the main thread.
//
// Secure connections: the engine's HTTP facility keeps libcurl's defaults, which verify the
// server's certificate and host name; the system's TLS library refuses versions older than 1.2.
// Nothing here loosens either.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/HttpRequest.h"
#include "engine/Operations.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/panels/Text.h"

class ApiManager : public engine::Component {
  ENGINE_COMPONENT(ApiManager)
 public:
  using TextCallback = std::function<void(const std::string&)>;
  using ConnectionCallback = std::function<void(bool reachable, const std::string& text)>;
  // Form fields in the order they are sent.
  using FormData = std::vector<std::pair<std::string, std::string>>;

  static inline ApiManager* Instance = nullptr;

  // Set in the scene.
  std::string baseUrl = "http://127.0.0.1:5000";  // no trailing "/"
  int timeoutSeconds = 10;
  bool debugMode = true;
  engine::Ref<engine::Text> httpCallback;

  void GetCollectList(int curPage, TextCallback onReply, TextCallback onError);
  void PostData(const std::string& endpoint, const FormData& formData, TextCallback onReply, TextCallback onError);
  void TestConnection(ConnectionCallback onResult);

  // The start-up request's callbacks: the text goes on the label.
  void callback(const std::string& value);
  void errorCallback(const std::string& error);

  std::shared_ptr<engine::HttpRequest> CreateBaseRequest(const std::string& url, engine::HttpRequest::Method method);
  void ProcessResponse(const engine::HttpRequest& request, const TextCallback& onReply, const TextCallback& onError);

  // Panel and console forms, whose results go on the label.
  void ShowCollectList(int curPage);
  void ShowConnectionTest();

  static void describe(engine::OperationTable<ApiManager>& ops);

  // The value of the "X-Requested-With" header.
  static constexpr const char* kClientIdentification = "HeadsetCollectClient";

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  engine::Routine Exchange(std::shared_ptr<engine::HttpRequest> request, TextCallback onReply, TextCallback onError);
  engine::Routine HealthCheck(std::shared_ptr<engine::HttpRequest> request, ConnectionCallback onResult);
};
