#pragma once
// The collection server's reply to the task-list request, read into plain records: fields are
// matched by name, a field that the reply lacks (or gives as another kind of value) keeps its
// default (0, an empty text, an empty `data` with an empty `list`), and fields the records lack are
// ignored. Only `data`, `list`, `id` and `taskName` drive anything; the rest is read and kept.
//
// A task's id names a folder on the server, so an entry is a task only when it is an object whose
// `id` is a whole number that fits the record; any other entry is left out, and the reading says
// why, as it says why a reply holds no list at all.
#include <cstdint>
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

// One page of the list: the tasks the reply's list held, in its order.
struct TaskDatas {
  std::int32_t total = 0;
  std::int32_t cur_page = 0;
  std::int32_t page_size = 0;
  std::int32_t total_page = 0;
  std::vector<TaskName> list;
};

struct CollectTaskHead {
  std::int32_t code = 0;
  std::string msg;
  TaskDatas data;
};

// What one reply gave: the records, why it holds no list of tasks (empty when it holds one, even an
// empty one), and one text per entry of the list left out.
struct TaskListReading {
  CollectTaskHead reply;
  std::string noList;
  std::vector<std::string> leftOut;

  // Throws std::invalid_argument, with the reader's own message, for text that is not JSON.
  static TaskListReading FromJson(std::string_view json);
};
