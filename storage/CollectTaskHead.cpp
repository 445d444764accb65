#include "storage/CollectTaskHead.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/PrintableText.h"

namespace {

using nlohmann::json;

// A value of the reply as it stood there, cut short when long (the reply may be large).
std::string quoted(const json& value) {
  return engine::printable(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The value as a 32-bit number when it is a whole one in range (7.0 is; 7.9, "7" and 1e10 are not).
std::optional<std::int32_t> wholeInt32(const json& value) {
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(high)) return static_cast<std::int32_t>(n);
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= low && n <= high) return static_cast<std::int32_t>(n);
  } else if (value.is_number_float()) {
    const double n = value.get<double>();
    if (std::isfinite(n) && n == std::trunc(n) && n >= low && n <= high) return static_cast<std::int32_t>(n);
  }
  return std::nullopt;
}

void read(const json& object, const char* name, std::int32_t& field) {
  const auto it = object.find(name);
  if (it == object.end()) return;
  if (const auto value = wholeInt32(*it); value && !it->is_number_float()) field = *value;
}

void read(const json& object, const char* name, std::string& field) {
  const auto it = object.find(name);
  if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

TaskName taskOf(const json& object, std::int32_t id) {
  TaskName task;
  task.id = id;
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

// The task id of the entry at `index`; none, and why in `why`, when the entry is no task.
std::optional<std::int32_t> taskIdOf(const json& entry, std::size_t index, std::string& why) {
  if (!entry.is_object()) {
    why = fmt::format("entry {} of the list is not a task: {}", index, quoted(entry));
    return std::nullopt;
  }
  const auto id = entry.find("id");
  if (id == entry.end()) {
    why = fmt::format("entry {} of the list has no id", index);
    return std::nullopt;
  }
  const std::optional<std::int32_t> whole = wholeInt32(*id);
  if (!whole)
    why = fmt::format("entry {} of the list has the id {}, which is not a whole number from {} to {}", index,
                      quoted(*id), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  return whole;
}

}  // namespace

TaskListReading TaskListReading::FromJson(std::string_view text) {
  TaskListReading reading;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    reading.noList = "the reply is empty";
    return reading;
  }
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    throw std::invalid_argument(e.what());
  }
  if (!root.is_object()) {
    reading.noList = fmt::format("the reply is not a JSON object: {}", quoted(root));
    return reading;
  }

  CollectTaskHead& head = reading.reply;
  read(root, "code", head.code);
  read(root, "msg", head.msg);
  const auto data = root.find("data");
  if (data == root.end() || !data->is_object()) {
    reading.noList = data == root.end() ? std::string("the reply has no data")
                                        : fmt::format("its data is not an object: {}", quoted(*data));
    return reading;
  }
  read(*data, "total", head.data.total);
  read(*data, "cur_page", head.data.cur_page);
  read(*data, "page_size", head.data.page_size);
  read(*data, "total_page", head.data.total_page);
  const auto list = data->find("list");
  if (list == data->end() || !list->is_array()) {
    reading.noList = list == data->end() ? std::string("its data has no list")
                                         : fmt::format("its list is not an array: {}", quoted(*list));
    return reading;
  }
  for (std::size_t index = 0; index < list->size(); ++index) {
    const json& entry = (*list)[index];
    std::string why;
    if (const auto id = taskIdOf(entry, index, why))
      head.data.list.push_back(taskOf(entry, *id));
    else
      reading.leftOut.push_back(std::move(why));
  }
  return reading;
}
