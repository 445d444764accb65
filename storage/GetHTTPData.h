#pragma once
// The collection-task list's request: fetches the list from the collection server once before the
// first frame and again on every press of the refresh button, shows the raw reply (or the error)
// on a label and hands the reply to the list (ReadCollectJson). The settings facade writes the
// list's address into `url` before the first frame and on every edit of the server address.
//
// Fetches are not serialised, but a reply is applied only while no reply to a later fetch has been
// applied: an old answer arriving late never overwrites a newer one. Replies over 1 MiB are
// refused. The requests move forward with the frame loop and never block it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpRequest.h"
#include "engine/Operations.h"
#include "engine/Scene.h"
#include "engine/panels/Button.h"
#include "engine/panels/Text.h"

class GetHTTPData : public engine::Component {
  ENGINE_COMPONENT(GetHTTPData)
 public:
  static inline GetHTTPData* ins = nullptr;
  static constexpr double kTimeoutSeconds = 10.0;
  static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

  std::string url;
  // Set in the scene: the label for the reply or the error, and the refresh button.
  engine::Ref<engine::Text> httpCallback;
  engine::Ref<engine::Button> GetTaskBtn;

  GetHTTPData() = default;
  GetHTTPData(const GetHTTPData&) = delete;
  GetHTTPData& operator=(const GetHTTPData&) = delete;

  static void describe(engine::OperationTable<GetHTTPData>& ops);

  // Fetches the list again.
  void GetTask();

  // Fetches sent and not answered yet.
  std::size_t fetchesInFlight() const { return inFlight_.size(); }

 protected:
  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;

 private:
  void OnReply(std::uint64_t fetch, const engine::HttpResponse& response);

  std::uint64_t sent_ = 0;
  std::uint64_t applied_ = 0;
  std::vector<std::shared_ptr<engine::HttpRequest>> inFlight_;
};
