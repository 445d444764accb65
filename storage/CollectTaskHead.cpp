#include "storage/CollectTaskHead.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

void read(const json& object, const char* name, std::int32_t& field) {
  const auto it = object.find(name);
  if (it == object.end()) return;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      field = static_cast<std::int32_t>(value);
  } else if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
      field = static_cast<std::int32_t>(value);
  }
}

void read(const json& object, const char* name, std::string& field) {
  const auto it = object.find(name);
  if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

TaskName taskOf(const json& object) {
  TaskName task;
  read(object, "id", task.id);
  read(object, "taskId", task.taskId);
  read(object, "taskName", task.taskName);
  read(object, "deviceType", task.deviceType);
  read(object, "creator", task.creator);
  read(object, "collector", task.collector);
  read(object, "repeatCount", task.repeatCount);
  read(object, "completedCount", task.completedCount);
  read(object, "uploadStatus", task.uploadStatus);
  read(object, "sample_video_path", task.sample_video_path);
  read(object, "sample_video_url", task.sample_video_url);
  return task;
}

}  // namespace

std::optional<CollectTaskHead> CollectTaskHead::FromJson(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    throw std::invalid_argument(e.what());
  }
  if (root.is_null()) return std::nullopt;
  if (!root.is_object()) throw std::invalid_argument("the reply is not a JSON object");

  CollectTaskHead head;
  read(root, "code", head.code);
  read(root, "msg", head.msg);
  const auto data = root.find("data");
  if (data == root.end() || !data->is_object()) return head;
  read(*data, "total", head.data.total);
  read(*data, "cur_page", head.data.cur_page);
  read(*data, "page_size", head.data.page_size);
  read(*data, "total_page", head.data.total_page);
  const auto list = data->find("list");
  if (list == data->end() || !list->is_array()) return head;
  for (const json& entry : *list) {
    if (entry.is_object())
      head.data.list.emplace_back(taskOf(entry));
    else
      head.data.list.emplace_back(std::nullopt);
  }
  return head;
}
