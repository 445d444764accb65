#pragma once
// The collection server's reply to the task-list request, read into plain records: fields are
// matched by name, a field that the reply lacks (or gives as another kind of value) keeps its
// default (0, an empty text, an empty `data` with an empty `list`), and fields the records lack are
// ignored. Only `data`, `list`, `id` and `taskName` drive anything; the rest is read and kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One collection task.
struct TaskName {
  std::int32_t id = 0;
  std::int32_t taskId = 0;
  std::string taskName;
  std::string deviceType;
  std::string creator;
  std::string collector;
  std::int32_t repeatCount = 0;
  std::int32_t completedCount = 0;
  std::string uploadStatus;
  std::string sample_video_path;
  std::string sample_video_url;
};

// One page of the list. An entry given as null (or as anything but an object) stays empty.
struct TaskDatas {
  std::int32_t total = 0;
  std::int32_t cur_page = 0;
  std::int32_t page_size = 0;
  std::int32_t total_page = 0;
  std::vector<std::optional<TaskName>> list;
};

struct CollectTaskHead {
  std::int32_t code = 0;
  std::string msg;
  TaskDatas data;

  // None for an empty reply (no text, only white space, or null). Throws std::invalid_argument,
  // with the reader's own message, for text that is not one JSON object.
  static std::optional<CollectTaskHead> FromJson(std::string_view json);
};
