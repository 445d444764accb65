// The collection-task list against a real HTTP server on loopback (cpp-httplib on its own thread):
// what a reply makes of the rows and of the task folder the uploads go into, replies that change
// nothing, slow and late replies, and the address the settings facade hands over.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/AppOptions.h"
#include "app/SceneParts.h"
#include "engine/PrintableText.h"
#include "engine/panels/Button.h"
#include "engine/panels/Image.h"
#include "engine/panels/InputField.h"
#include "engine/panels/ScrollView.h"
#include "engine/panels/Text.h"
#include "storage/FTPManager.h"
#include "storage/GetHTTPData.h"
#include "storage/ReadCollectJson.h"
#include "storage/SetClickValue.h"
#include "storage/Sqlite_C.h"
#include "storage/WriteDataToSqlite.h"
#include "tests/storage/StorageFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace storage_testing;
using testing_support::Gate;
using testing_support::LoopbackHttpServer;
using Clock = std::chrono::steady_clock;

namespace {

// Whether nothing listens on address:port now.
bool portFree(const std::string& address, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  close(fd);
  return free;
}

const engine::Color kGreen{0, 1, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

std::string listOf(const std::vector<std::pair<int, std::string>>& tasks) {
  std::string items;
  for (const auto& [id, name] : tasks) {
    if (!items.empty()) items += ",";
    items += "{\"id\":" + std::to_string(id) + ",\"taskId\":100,\"taskName\":\"" + name +
             "\",\"deviceType\":\"headset\",\"creator\":\"c\",\"collector\":\"k\",\"repeatCount\":3,"
             "\"completedCount\":1,\"uploadStatus\":\"pending\",\"sample_video_path\":\"\",\"sample_video_url\":\"\"}";
  }
  return "{\"code\":0,\"msg\":\"ok\",\"data\":{\"total\":" + std::to_string(tasks.size()) +
         ",\"cur_page\":1,\"page_size\":20,\"total_page\":1,\"list\":[" + items + "]}}";
}

// What the server answers: per request, in the order they come, or the last one for all later.
// A held reply waits until the test lets it go (heldReplies), so "late" is an order of events.
struct Reply {
  int status = 200;
  std::string body;
  bool held = false;
};

class TaskListThreaded : public StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    // The client keeps its connection open; the server's stop waits for an idle one this long.
    server.routes().set_keep_alive_timeout(1);
    server.routes().Get("/api/upload-tasks", [this](const httplib::Request&, httplib::Response& response) {
      Reply reply;
      {
        std::lock_guard lock(mutex);
        const std::size_t index = std::min<std::size_t>(requests++, replies.size() - 1);
        reply = replies.at(index);
      }
      if (reply.held) heldReplies.pass();
      response.status = reply.status;
      response.set_content(reply.body, "application/json");
    });
  }
  void TearDown() override {
    heldReplies.open();
    server.stop();
    StorageFixture::TearDown();
  }

  void answer(std::vector<Reply> next) {
    std::lock_guard lock(mutex);
    replies = std::move(next);
    requests = 0;
  }

  // The task panel (with the upload part it belongs to) built by the app's own assembly; the first
  // fetch goes to `url` at the first frame.
  void build(const std::string& url) {
    if (!scene().find("Canvas")) scene().create("Canvas");
    SceneParts::buildUpload(scene(), AppOptions{});
    manager = scene().find("Canvas/Upload")->getComponent<FTPManager>();
    engine::SceneObject& panel = *scene().find("Canvas/Task");
    label = panel.transform().find("httpCallback")->object().getComponent<engine::Text>();
    refresh = panel.transform().find("GetTask")->object().getComponent<engine::Button>();
    content = &panel.transform().find("List/Content")->object();
    tasks = panel.getComponent<ReadCollectJson>();
    request = panel.getComponent<GetHTTPData>();
    request->url = url;
  }
  std::string url() const { return server.base() + "/api/upload-tasks?cur_page=1&page_size=20"; }

  // Frames (in about real time) until no fetch is in flight.
  void untilAnswered(std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    do {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (request->fetchesInFlight() > 0 && Clock::now() < deadline);
    frames(1);  // rows asked to go are gone at the end of a frame
  }
  // Frames (in about real time) until `condition` holds; false after `limit`.
  bool framesUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void fetch() {
    ASSERT_TRUE(refresh->press());
    untilAnswered();
  }

  struct Row {
    std::string id, name;
    engine::Color colour;
  };
  std::vector<Row> rows() const {
    std::vector<Row> out;
    for (engine::Transform* child : content->transform().children()) {
      const engine::SceneObject& o = child->object();
      if (o.destroyRequested()) continue;
      out.push_back({o.getComponentInChildren<SetClickValue>()->text_id->text(),
                     o.getComponentInChildren<SetClickValue>()->text_name->text(),
                     o.getComponent<engine::Image>()->color()});
    }
    return out;
  }
  std::vector<std::string> rowIds() const {
    std::vector<std::string> ids;
    for (const Row& r : rows()) ids.push_back(r.id);
    return ids;
  }
  engine::Button& rowButton(int index) {
    return *scene().find("Canvas/Task/List/Content/Row" + std::to_string(index))->getComponent<engine::Button>();
  }

  LoopbackHttpServer server;
  std::mutex mutex;
  Gate heldReplies;
  std::vector<Reply> replies{{200, "{}"}};
  std::size_t requests = 0;

  FTPManager* manager = nullptr;
  engine::Text* label = nullptr;
  engine::Button* refresh = nullptr;
  engine::SceneObject* content = nullptr;
  ReadCollectJson* tasks = nullptr;
  GetHTTPData* request = nullptr;
};

TEST_F(TaskListThreaded, ATaskFromTheFirstFetchBecomesTheFolderAndItsRowChoosesIt) {
  const std::string body = listOf({{7, "walk"}});
  answer({{200, body}});
  server.start();
  build(url());
  untilAnswered();

  EXPECT_EQ(manager->TaskFolder, "7");
  EXPECT_EQ(tasks->TaskNow, "7");
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].id, "7:");
  EXPECT_EQ(rows()[0].name, "walk");
  EXPECT_EQ(rows()[0].colour, kWhite) << "no row is green until it is clicked";
  EXPECT_EQ(label->text(), body);
  EXPECT_TRUE(loggedContains("请求成功，返回数据: " + engine::printable(body), engine::LogType::Info));
  EXPECT_FALSE(scene().find("Canvas/Task/Row")->activeSelf()) << "the template stays as it was";

  ASSERT_TRUE(rowButton(0).press());
  EXPECT_EQ(rows()[0].colour, kGreen);
  EXPECT_EQ(manager->TaskFolder, "7");
}

// Each row: a reply that follows a list of tasks 7 and 9 (task 7 current), and what it leaves: the
// task folder, the rows, the label, and the error and warnings logged.
TEST_F(TaskListThreaded, RepliesWithoutTasksSendUploadsToOtherAndFailuresChangeNothing) {
  std::string exactlyOneMiB = listOf({{31, "big"}});
  exactlyOneMiB.insert(exactlyOneMiB.size() - 1, ",\"pad\":\"" + std::string(1024 * 1024 - exactlyOneMiB.size() - 9, 'p') + "\"");
  ASSERT_EQ(exactlyOneMiB.size(), 1024u * 1024u);
  const std::string tooLarge = exactlyOneMiB + " ";
  struct Case {
    const char* name;
    Reply reply;
    std::string folder;                 // the task folder afterwards
    std::vector<std::string> rowIds;    // the rows afterwards
    std::string labelText;              // empty: the reply's body
    std::string errorLogged;            // an error-level line holding this, or empty
    std::vector<std::string> warned = {};  // warning-level lines holding these
  };
  const std::vector<std::string> before{"7:", "9:"};
  const std::vector<std::string> none;
  std::string manyBad = "{\"data\":{\"list\":[";
  std::vector<std::string> manyBadWarned;
  for (int i = 0; i < 5000; ++i) {
    manyBad += "null,";
    if (i < 10) manyBadWarned.push_back(fmt::format("entry {} of the list is not a task: null; it is left out", i));
  }
  manyBad += "{\"id\":1}]}}";
  manyBadWarned.push_back("Task list: 4990 more entries of the list are left out");
  const std::string cleared = "the rows are cleared and uploads go to \"Other\"";
  const Case cases[] = {
      {"empty list", {200, "{\"code\":0,\"msg\":\"ok\",\"data\":{\"total\":0,\"list\":[]}}"}, "Other", before, "", ""},
      {"empty body", {200, ""}, "Other", none, "", "Task list: the reply is empty; " + cleared},
      {"null", {200, "null"}, "Other", none, "", "the reply is not a JSON object: null"},
      {"not an object", {200, "[1,2]"}, "Other", none, "", "the reply is not a JSON object: [1,2]"},
      {"no data", {200, "{\"code\":1,\"msg\":\"none\"}"}, "Other", none, "", "the reply has no data; " + cleared},
      {"data an array", {200, "{\"data\":[{\"id\":3}]}"}, "Other", none, "", "its data is not an object: [{\"id\":3}]"},
      {"no list", {200, "{\"data\":{\"total\":0}}"}, "Other", none, "", "its data has no list"},
      {"list an object", {200, "{\"data\":{\"list\":{\"id\":3}}}"}, "Other", none, "", "its list is not an array"},
      {"first entry null", {200, "{\"data\":{\"list\":[null,{\"id\":3}]}}"}, "3", {"3:"}, "", "",
       {"Task list: entry 0 of the list is not a task: null; it is left out"}},
      {"ids that are no whole numbers in range",
       {200, "{\"data\":{\"list\":[{\"id\":\"7\"},{\"taskName\":\"x\"},{\"id\":7.9},{\"id\":99999999999},{\"id\":-2147483649},"
             "{\"id\":true},{\"id\":5,\"taskName\":\"ok\"},{\"id\":6.0},{\"id\":-2147483648},{\"id\":2147483647}]}}"},
       "5", {"5:", "6:", "-2147483648:", "2147483647:"}, "", "",
       {"entry 0 of the list has the id \"7\", which is not a whole number from -2147483648 to 2147483647",
        "entry 1 of the list has no id", "entry 2 of the list has the id 7.9,", "entry 3 of the list has the id 99999999999,",
        "entry 4 of the list has the id -2147483649,", "entry 5 of the list has the id true,"}},
      {"ids given as text only", {200, "{\"data\":{\"list\":[{\"id\":\"7\"},{\"id\":\"9\"}]}}"}, "Other", before, "", "",
       {"entry 0 of the list has the id \"7\"", "entry 1 of the list has the id \"9\""}},
      {"a long id is quoted cut short",
       {200, "{\"data\":{\"list\":[{\"id\":\"" + std::string(500, 'z') + "\"},{\"id\":8}]}}"}, "8", {"8:"}, "", "",
       {"has the id \"" + std::string(engine::kQuotedBytes - 1, 'z') + "... (502 bytes), which"}},
      {"thousands of entries left out", {200, manyBad}, "1", {"1:"}, "", "", manyBadWarned},
      {"invalid JSON", {200, "{\"data\":{\"list\":[{\"id\":3,"}, "7", before, "", "parse error"},
      {"404", {404, "missing"}, "7", before, "HTTP/1.1 404", "Request error: HTTP/1.1 404"},
      {"500", {500, listOf({{3, "x"}})}, "7", before, "HTTP/1.1 500", "Request error: HTTP/1.1 500"},
      {"over 1 MiB", {200, tooLarge}, "7", before, "response too large", "Request error: response too large"},
      {"exactly 1 MiB", {200, exactlyOneMiB}, "31", {"31:"}, "", ""},
      {"a repeated id", {200, listOf({{4, "a"}, {5, "b"}, {4, "c"}, {6, "d"}})}, "7", before, "",
       "the task id 4 is listed more than once; the list is not taken"},
      {"a repeated id once the bad ones are left out", {200, "{\"data\":{\"list\":[{\"id\":3},{\"id\":3.0}]}}"}, "7", before,
       "", "the task id 3 is listed more than once"},
  };
  answer({{200, listOf({{7, "walk"}, {9, "run"}})}});
  server.start();
  build(url());
  untilAnswered();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer({{200, listOf({{7, "walk"}, {9, "run"}})}});
    fetch();
    ASSERT_EQ(manager->TaskFolder, "7");
    ASSERT_EQ(rowIds(), before);
    clearLog();
    answer({c.reply});
    fetch();
    EXPECT_EQ(manager->TaskFolder, c.folder);
    EXPECT_EQ(rowIds(), c.rowIds);
    EXPECT_EQ(tasks->setClickValues.size(), c.rowIds.size());
    EXPECT_EQ(label->text(), c.labelText.empty() ? c.reply.body : c.labelText);
    // A reply taken is logged by its start and size (the label above holds it whole).
    const auto infos = loggedTexts(engine::LogType::Info);
    const auto taken = std::find_if(infos.begin(), infos.end(), [](const std::string& t) { return t.starts_with("请求成功"); });
    if (c.labelText.empty()) {
      ASSERT_NE(taken, infos.end());
      EXPECT_EQ(*taken, "请求成功，返回数据: " + engine::printable(c.reply.body));
    } else {
      EXPECT_EQ(taken, infos.end()) << *taken;
    }
    if (!c.errorLogged.empty()) {
      EXPECT_TRUE(loggedContains(c.errorLogged, engine::LogType::Error)) << testing::PrintToString(loggedTexts(engine::LogType::Error));
    } else {
      EXPECT_TRUE(loggedTexts(engine::LogType::Error).empty()) << testing::PrintToString(loggedTexts(engine::LogType::Error));
    }
    for (const std::string& warning : c.warned)
      EXPECT_TRUE(loggedContains(warning, engine::LogType::Warning)) << warning << "\n"
                                                                    << testing::PrintToString(loggedTexts(engine::LogType::Warning));
    EXPECT_EQ(loggedTexts(engine::LogType::Warning).size(), c.warned.size());
  }
}

TEST_F(TaskListThreaded, ASlowReplyNeverHoldsTheFramesAndALateOneTimesOut) {
  answer({{200, listOf({{7, "walk"}})}});
  server.start();
  build(url());
  untilAnswered();
  ASSERT_EQ(manager->TaskFolder, "7");

  // The reply is held while the frames run: a frame that waited for it would wait out the whole
  // 10 s time-out, and the fetch would be over when it returned.
  answer({{200, listOf({{8, "jump"}}), true}});
  ASSERT_TRUE(refresh->press());
  double longest = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const auto begin = Clock::now();
    frames(1);
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - begin).count());
    ASSERT_GT(request->fetchesInFlight(), 0) << "frame " << frame;
  }
  heldReplies.release();
  untilAnswered();
  EXPECT_EQ(manager->TaskFolder, "8");
  EXPECT_LT(longest, 5.0);

  // Held for good: past the 10 s time-out, an error, and the choice stays.
  answer({{200, listOf({{9, "late"}}), true}});
  ASSERT_TRUE(refresh->press());
  const auto sent = Clock::now();
  untilAnswered(std::chrono::seconds(60));
  const double waited = std::chrono::duration<double>(Clock::now() - sent).count();
  EXPECT_GE(waited, 9.5);
  EXPECT_LT(waited, 25.0) << "the list's own time-out, not a longer one";
  EXPECT_TRUE(loggedContains("Request error: ", engine::LogType::Error));
  EXPECT_EQ(manager->TaskFolder, "8");
  EXPECT_NE(label->text().find("imed out"), std::string::npos) << label->text();
}

TEST_F(TaskListThreaded, TheChosenTaskStaysChosenWhileARefetchStillListsIt) {
  answer({{200, listOf({{7, "walk"}, {9, "run"}})}});
  server.start();
  build(url());
  untilAnswered();
  ASSERT_TRUE(rowButton(1).press());
  ASSERT_EQ(manager->TaskFolder, "9");

  answer({{200, listOf({{5, "sit"}, {9, "run"}, {7, "walk"}})}});
  fetch();
  EXPECT_EQ(manager->TaskFolder, "9");
  EXPECT_EQ(tasks->TaskNow, "9");
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows()[0].colour, kWhite);
  EXPECT_EQ(rows()[1].colour, kGreen) << "the chosen task's new row shows the choice";
  EXPECT_EQ(rows()[2].colour, kWhite);

  // A list refused for a repeated id (once its text ids are left out) moves no upload elsewhere.
  answer({{200, "{\"data\":{\"list\":[{\"id\":\"7\",\"taskName\":\"a\"},{\"id\":\"9\"},{\"id\":4},{\"id\":4}]}}"}});
  fetch();
  EXPECT_EQ(manager->TaskFolder, "9");
  EXPECT_EQ(tasks->TaskNow, "9");
  EXPECT_EQ(rowIds(), (std::vector<std::string>{"5:", "9:", "7:"}));
  EXPECT_EQ(rows()[1].colour, kGreen);

  // No longer listed: the first task is current again and no row is green.
  answer({{200, listOf({{5, "sit"}, {7, "walk"}})}});
  fetch();
  EXPECT_EQ(manager->TaskFolder, "5");
  for (const Row& r : rows()) EXPECT_EQ(r.colour, kWhite);
  answer({{200, listOf({{9, "run"}, {7, "walk"}})}});
  fetch();
  EXPECT_EQ(manager->TaskFolder, "9") << "a forgotten choice does not come back";
  EXPECT_EQ(rows()[0].colour, kWhite);
}

TEST_F(TaskListThreaded, OnlyTheNewestReplyIsApplied) {
  struct Case {
    const char* name;
    bool firstHeld;  // else the second is held
    bool firstDropped;
  };
  const Case cases[] = {{"answered out of order", true, true}, {"answered in order", false, false}};
  answer({{200, listOf({{7, "walk"}})}});
  server.start();
  build(url());
  untilAnswered();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    answer({{200, listOf({{1, "first"}}), c.firstHeld}, {200, listOf({{2, "second"}}), !c.firstHeld}});
    ASSERT_TRUE(refresh->press());
    // The second press comes once the first request has reached the server.
    ASSERT_TRUE(framesUntil([&] {
      std::lock_guard lock(mutex);
      return requests >= 1;
    }));
    ASSERT_TRUE(refresh->press());
    // The reply that is not held arrives and is applied; only then does the held one go.
    const std::string notHeld = c.firstHeld ? "2" : "1";
    ASSERT_TRUE(framesUntil([&] { return manager->TaskFolder == notHeld; }));
    heldReplies.release();
    untilAnswered();
    EXPECT_EQ(manager->TaskFolder, "2");
    EXPECT_EQ(rowIds(), std::vector<std::string>{"2:"});
    EXPECT_EQ(label->text(), listOf({{2, "second"}}));
    EXPECT_EQ(loggedContains("came after a newer one", engine::LogType::Info), c.firstDropped);
  }
}

TEST_F(TaskListThreaded, AnAddressTypedIntoTheSettingsIsUsedFromTheNextPress) {
  // The address setting is a bare host: the list is on port 18888 of it.
  std::mt19937 random(std::random_device{}());
  std::string address;
  LoopbackHttpServer other;
  other.routes().set_keep_alive_timeout(1);
  other.routes().Get("/api/upload-tasks", [](const httplib::Request& r, httplib::Response& response) {
    response.set_content(r.get_param_value("cur_page") == "1" && r.get_param_value("page_size") == "20"
                             ? listOf({{42, "from the typed address"}})
                             : "{}",
                         "application/json");
  });
  for (int attempt = 0; attempt < 20 && address.empty(); ++attempt) {
    const std::string candidate = "127.0.0." + std::to_string(std::uniform_int_distribution<int>(2, 254)(random));
    if (portFree(candidate, 18888)) address = candidate;
  }
  ASSERT_FALSE(address.empty());
  other.start(address, 18888);
  ASSERT_EQ(other.port(), 18888);

  answer({{200, listOf({{7, "walk"}})}});
  server.start();
  scene().create("Canvas");
  SceneParts::buildStorage(scene(), AppOptions{});
  auto& field = *scene().find("Canvas/Settings/ServerAddress")->getComponent<engine::InputField>();
  build("");
  untilAnswered();  // the start's fetch goes to the default address
  const std::string before = manager->TaskFolder;

  ASSERT_TRUE(field.userType(address));
  frames(2);
  EXPECT_EQ(manager->TaskFolder, before) << "typing alone fetches nothing";
  fetch();
  EXPECT_EQ(manager->TaskFolder, "42");
  other.stop();
}

}  // namespace
