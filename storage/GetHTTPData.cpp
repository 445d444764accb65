#include "storage/GetHTTPData.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/PrintableText.h"
#include "storage/ReadCollectJson.h"

namespace {

std::string errorTextOf(const engine::HttpResponse& response) {
  if (!response.error.empty()) return response.error;
  return fmt::format("HTTP/1.1 {}", response.status);
}

}  // namespace

void GetHTTPData::describe(engine::OperationTable<GetHTTPData>& ops) { ops.add("GetTask", &GetHTTPData::GetTask); }

void GetHTTPData::onCreated() { ins = this; }

void GetHTTPData::onStart() {
  if (GetTaskBtn)
    GetTaskBtn->onClick().addListener([self = engine::Ref<GetHTTPData>(this)] {
      if (self) self->GetTask();
    });
  // The settings facade, made before this component, has set `url` in its own first-frame step.
  GetTask();
}

void GetHTTPData::onDestroyed() {
  for (const auto& request : std::vector(inFlight_)) request->abort();
  inFlight_.clear();
  if (ins == this) ins = nullptr;
}

void GetHTTPData::GetTask() {
  const std::uint64_t fetch = ++sent_;
  auto request = engine::HttpRequest::create(engine::HttpRequest::Method::Get, url);
  request->setTimeout(kTimeoutSeconds);
  request->setMaxResponseBytes(kMaxReplyBytes);
  inFlight_.push_back(request);
  request->send([self = engine::Ref<GetHTTPData>(this), fetch, raw = request.get()](const engine::HttpResponse& response) {
    GetHTTPData* component = self.get();
    if (!component) return;
    std::erase_if(component->inFlight_, [raw](const auto& r) { return r.get() == raw; });
    component->OnReply(fetch, response);
  });
}

void GetHTTPData::OnReply(std::uint64_t fetch, const engine::HttpResponse& response) {
  if (fetch < applied_) {
    engine::Log::info(fmt::format("Task list: the reply to fetch {} came after a newer one and is dropped", fetch));
    return;
  }
  applied_ = fetch;
  if (!response.error.empty() || response.status >= 400) {
    const std::string error = errorTextOf(response);
    engine::Log::error("Request error: " + engine::printable(error));
    if (httpCallback) httpCallback->setText(error);
    return;
  }
  // The label shows the reply whole; the log keeps its start, as a reply may be a mebibyte.
  engine::Log::info("请求成功，返回数据: " + engine::printable(response.body));
  if (httpCallback) httpCallback->setText(response.body);
  if (ReadCollectJson::Ins) ReadCollectJson::Ins->ReadJson(response.body);
}
