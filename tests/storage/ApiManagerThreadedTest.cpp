// The collection server's REST client against a real HTTP server on loopback (its own thread), and
// against a real TLS server for the checks a secure connection must pass.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/panels/Text.h"
#include "storage/ApiManager.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/LoopbackHttpServer.h"

// Handed to the processes started below, so that they get this process's environment.
extern char** environ;

using namespace testing_support;
using Clock = std::chrono::steady_clock;

namespace {

// A port on which nothing listens.
int closedPort() {
  // Binds to port 0, so the system picks a free port, then reads the number back and closes the
  // socket. Connecting there is refused at once, and a server started later can take the port.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// What the server saw of the latest request.
struct Seen {
  std::string path;
  std::string query;
  std::string body;
  std::string accept;
  std::string requestedWith;
  // A list, because a header can be sent more than once: the tests check that exactly one content
  // type goes out.
  std::vector<std::string> contentTypes;
  // Counts requests to all the routes together.
  int count = 0;
};

// Runs the client in the engine's scene against a local server. The handlers run on the server's
// side while the test drives frames, so the reply settings and `seen` are touched only under
// `mutex`.
class ApiManagerThreaded : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Each route keeps its own copy of this lambda, since the local one is gone when `SetUp`
    // returns.
    auto remember = [this](const httplib::Request& req) {
      std::lock_guard lock(mutex);
      seen.path = req.path;
      seen.query = req.has_param("cur_page") ? req.get_param_value("cur_page") : "";
      seen.body = req.body;
      seen.accept = req.get_header_value("Accept");
      seen.requestedWith = req.get_header_value("X-Requested-With");
      // Cleared for each request, otherwise the types of earlier requests would pile up.
      seen.contentTypes.clear();
      const auto range = req.headers.equal_range("Content-Type");
      for (auto it = range.first; it != range.second; ++it) seen.contentTypes.push_back(it->second);
      ++seen.count;
    };
    server.routes().Get("/api/collect/list_page", [this, remember](const httplib::Request& req, httplib::Response& res) {
      remember(req);
      bool held = false;
      {
        // The reply is taken under the lock, but the wait for the gate comes after it is freed;
        // waiting with it held would block `reply` and `lastSeen` in the test.
        std::lock_guard lock(mutex);
        res.status = replyStatus;
        res.set_content(replyBody, "application/json");
        held = replyHeld;
      }
      if (held) heldReplies.pass();
    });
    server.routes().Get("/api/health", [this, remember](const httplib::Request& req, httplib::Response& res) {
      remember(req);
      std::lock_guard lock(mutex);
      res.status = replyStatus;
      res.set_content(replyBody, "text/plain");
    });
    // Answers "added" whatever `reply` has set.
    server.routes().Post("/api/collect/add", [this, remember](const httplib::Request& req, httplib::Response& res) {
      remember(req);
      res.set_content("added", "text/plain");
    });
    // The engine's HTTP facility keeps connections for reuse; closing each one here lets the
    // server stop at once instead of waiting out its keep-alive time.
    server.routes().set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
    server.start();
  }
  void TearDown() override {
    // Opened before the server stops, since a handler still waiting at the gate could not finish.
    heldReplies.open();
    server.stop();
    EngineFixture::TearDown();
  }

  // Puts the client in the scene, as the scene assembly does, with its label.
  ApiManager& addClient(const std::string& base, bool debug = true) {
    // The fields are filled in before a frame runs, and the start-up request, which goes out with
    // the frames, then finds its address and label.
    auto& label = scene().create("httpCallback").addComponent<engine::Text>();
    auto& api = scene().create("ApiManager").addComponent<ApiManager>();
    api.baseUrl = base;
    api.debugMode = debug;
    api.httpCallback = &label;
    labelOf = &label;
    return api;
  }
  // `held`: the reply waits until the test ends, so only a time-out can end the request.
  void reply(int status, std::string body, bool held = false) {
    std::lock_guard lock(mutex);
    replyStatus = status;
    replyBody = std::move(body);
    replyHeld = held;
  }
  Seen lastSeen() {
    std::lock_guard lock(mutex);
    return seen;
  }
  // Frames in real time (the transfers are real) until the condition holds.
  bool runUntil(const std::function<bool()>& condition, double seconds = 10) {
    // Transfers finish only while frames run, so each round runs one and then sleeps briefly. The
    // condition is tested before the deadline, and running out of time gives false for the
    // caller's assertion.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Empty until a client is added and has shown something, which the tests use as the sign that
  // the start-up request has ended.
  std::string label() const { return labelOf ? labelOf->text() : ""; }
  std::mutex mutex;
  Seen seen;
  int replyStatus = 200;
  std::string replyBody = R"({"code":0,"data":{"list":[]}})";
  bool replyHeld = false;
  Gate heldReplies;
  engine::Text* labelOf = nullptr;
  // Last, so that it stops (and its handlers end) before what they use goes.
  LoopbackHttpServer server;
};

TEST_F(ApiManagerThreaded, AtStartPageOneIsAskedForAndItsReplyShown) {
  addClient(server.base());
  EXPECT_EQ(lastSeen().count, 0) << "nothing is sent before the first frame";
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  EXPECT_EQ(label(), R"({"code":0,"data":{"list":[]}})");

  const Seen s = lastSeen();
  EXPECT_EQ(s.path, "/api/collect/list_page");
  EXPECT_EQ(s.query, "1");
  EXPECT_EQ(s.accept, "application/json");
  // Comparing the whole list also fails if a second content type is sent.
  EXPECT_EQ(s.contentTypes, std::vector<std::string>{"application/json"});
  EXPECT_EQ(s.requestedWith, ApiManager::kClientIdentification);

  const std::string url = server.base() + "/api/collect/list_page?cur_page=1";
  EXPECT_TRUE(loggedContains("发起GET请求: " + url, engine::LogType::Info));
  EXPECT_TRUE(loggedContains("请求完成 - URL: " + url + ", 状态码: 200, 结果: Success", engine::LogType::Info));
  EXPECT_TRUE(loggedContains("请求成功，响应内容: " + label() + "...", engine::LogType::Info));
}

TEST_F(ApiManagerThreaded, TheLoggedReplyIsCutAt200CharactersNotBytes) {
  auto& api = addClient(server.base());
  // The start-up request is let through first, so that its reply and log lines do not mix with
  // those of the cases. Several tests below begin this way.
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  std::string chinese;
  for (int i = 0; i < 250; ++i) chinese += "数";  // 3 bytes each
  std::string mixed;
  // 199 letters and then a character of 4 bytes: the cut belongs after byte 203. Counting bytes,
  // or UTF-16 units, would split that character.
  for (int i = 0; i < 199; ++i) mixed += "a";
  mixed += "😀tail";  // the 200th character takes 4 bytes
  struct Case {
    std::string body;
    std::string logged;
  };
  // The Chinese text has 250 characters in 750 bytes and is logged as 200 characters in 600 bytes.
  // A text of exactly 200 is logged whole. The dots follow in each case, cut or not.
  const Case cases[] = {
      {"0123456789", "0123456789"},
      {chinese, chinese.substr(0, 200 * 3)},
      {mixed, mixed.substr(0, 199 + 4)},
      {std::string(200, 'x'), std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    // Twelve bytes are four whole Chinese characters, so the trace stays readable.
    SCOPED_TRACE(c.body.substr(0, 12));
    reply(200, c.body);
    clearLog();
    std::optional<std::string> received;
    api.GetCollectList(3, [&](const std::string& body) { received = body; }, {});
    ASSERT_TRUE(runUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, c.body) << "the callback gets the whole body";
    EXPECT_EQ(lastSeen().query, "3");
    EXPECT_TRUE(loggedContains("请求成功，响应内容: " + c.logged + "...", engine::LogType::Info));
    // Only for the cases that are cut; for the others the whole body is what the log should hold.
    if (c.logged != c.body) {
      EXPECT_FALSE(loggedContains("请求成功，响应内容: " + c.body));
    }
  }
}

TEST_F(ApiManagerThreaded, FailuresReachTheErrorCallbackAsOneText) {
  auto& api = addClient(server.base());
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  struct Case {
    int status;
    std::string body;
    std::string text;
  };
  // The text is the status line, then the body on a second line. An empty body drops that line,
  // and for 418 the status line ends with its number.
  const Case cases[] = {
      // The lowest status that is a failure.
      {400, "bad", "请求失败: HTTP/1.1 400 Bad Request\n服务器响应: bad"},
      {404, "not found", "请求失败: HTTP/1.1 404 Not Found\n服务器响应: not found"},
      {500, "", "请求失败: HTTP/1.1 500 Internal Server Error"},
      {418, "teapot", "请求失败: HTTP/1.1 418\n服务器响应: teapot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    reply(c.status, c.body);
    clearLog();
    // An optional tells a callback that was not made from one made with an empty text.
    std::optional<std::string> error;
    bool replied = false;
    api.GetCollectList(
        1, [&](const std::string&) { replied = true; }, [&](const std::string& text) { error = text; });
    ASSERT_TRUE(runUntil([&] { return error.has_value(); }));
    EXPECT_FALSE(replied);
    EXPECT_EQ(*error, c.text);
    EXPECT_TRUE(loggedContains(c.text, engine::LogType::Error));
    // An answer with a failing status is logged as a protocol error; the next test shows a
    // connection error, where no answer came.
    EXPECT_TRUE(loggedContains(", 状态码: " + std::to_string(c.status) + ", 结果: ProtocolError"));
  }
}

TEST_F(ApiManagerThreaded, AnUnreachableOrSlowServerEndsWithinTheTimeOut) {
  auto& api = addClient("http://127.0.0.1:" + std::to_string(closedPort()));
  // The start-up request: the label shows the connection error.
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }, 5));
  // `rfind` from position 0 tests the beginning only. The rest of the text is left open, as it
  // comes from the failed connection.
  EXPECT_EQ(label().rfind("请求失败: ", 0), 0u) << label();
  EXPECT_TRUE(loggedContains("结果: ConnectionError"));

  // Changed on the living client: address and time-out are read anew for the next request.
  api.baseUrl = server.base();
  api.timeoutSeconds = 1;
  reply(200, "late", true);
  std::optional<std::string> error;
  const auto started = Clock::now();
  api.GetCollectList(1, {}, [&](const std::string& text) { error = text; });
  // The reply is held until the test ends: only a time-out can end the request, and the one set
  // (1 s) comes long before the default one (10 s).
  ASSERT_TRUE(runUntil([&] { return error.has_value(); }, 60));
  // 6 s lies between the 1 s set and the default 10 s, so a client that ignores the setting fails
  // here. The 60 s wait above is long enough to let that happen.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(6)) << "the time-out set ends it";
  EXPECT_EQ(error->rfind("请求失败: ", 0), 0u);
  EXPECT_NE(error->find("timed out"), std::string::npos) << *error;
}

TEST_F(ApiManagerThreaded, AFormPostSendsItsFieldsEncodedUnderOneContentType) {
  auto& api = addClient(server.base());
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  clearLog();
  std::optional<std::string> received;
  // The first argument is a path, which the client adds to `baseUrl`.
  api.PostData("/api/collect/add", {{"name", "walk fast"}, {"note", "a&b=c/数"}},
               [&](const std::string& body) { received = body; }, {});
  ASSERT_TRUE(runUntil([&] { return received.has_value(); }));
  EXPECT_EQ(*received, "added");
  const Seen s = lastSeen();
  // Fields keep their order. Within a value a space becomes "+", the signs "&", "=" and "/" become
  // %26, %3D and %2F, and the Chinese character becomes its three UTF-8 bytes E6 95 B0.
  EXPECT_EQ(s.body, "name=walk+fast&note=a%26b%3Dc%2F%E6%95%B0");
  // The form type has to replace the JSON type that the GET requests send, not join it.
  EXPECT_EQ(s.contentTypes, std::vector<std::string>{"application/x-www-form-urlencoded"});
  EXPECT_EQ(s.accept, "application/json");
  EXPECT_TRUE(loggedContains("发起POST请求: " + server.base() + "/api/collect/add", engine::LogType::Info));
}

TEST_F(ApiManagerThreaded, TheHealthCheckAnswersWithAFlagAndATextAndLogsNothing) {
  auto& api = addClient(server.base());
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  struct Case {
    std::string base;
    int status;
    std::string body;
    bool reachable;
    std::string text;  // the whole text, or its beginning when it ends in "*"
  };
  // The line is drawn at 400: a 302 still counts as connected. The text carries the body on
  // success only; on failure it has the status line, so "down" does not appear.
  const Case cases[] = {
      {server.base(), 200, "ok", true, "连接成功! 服务器响应: ok"},
      {server.base(), 302, "", true, "连接成功! 服务器响应: "},
      {server.base(), 503, "down", false, "连接失败: HTTP/1.1 503 Service Unavailable"},
      {server.base(), 400, "", false, "连接失败: HTTP/1.1 400 Bad Request"},
      {"http://127.0.0.1:" + std::to_string(closedPort()), 200, "", false, "连接失败: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    api.baseUrl = c.base;
    reply(c.status, c.body);
    clearLog();
    std::optional<std::pair<bool, std::string>> result;
    api.TestConnection([&](bool reachable, const std::string& text) { result.emplace(reachable, text); });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->first, c.reachable);
    // A refused connection has no fixed wording, so only the beginning of the text is compared.
    if (c.text.back() == '*') {
      EXPECT_EQ(result->second.rfind(c.text.substr(0, c.text.size() - 1), 0), 0u) << result->second;
    } else {
      EXPECT_EQ(result->second, c.text);
    }
    // Holds although debug mode is on, and for the failures as well.
    EXPECT_TRUE(logged().empty());
  }
  // The last case reached no server, so this is the request of the case before it.
  EXPECT_EQ(lastSeen().path, "/api/health");
}

TEST_F(ApiManagerThreaded, OneClientLivesAcrossReloadsAndACopyRemovesItself) {
  ApiManager& first = addClient(server.base());
  EXPECT_EQ(ApiManager::Instance, &first);
  engine::SceneObject& copyObject = scene().create("ApiManagerCopy");
  copyObject.addComponent<ApiManager>().baseUrl = server.base();
  // The first client keeps the place; one added later does not take it over.
  EXPECT_EQ(ApiManager::Instance, &first);
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  // Further frames give the copy time to remove itself, and would also bring out a request it sent
  // by mistake.
  frames(5);
  EXPECT_EQ(scene().find("ApiManagerCopy"), nullptr);
  EXPECT_EQ(lastSeen().count, 1) << "the copy sent nothing";

  scene().reload([](engine::Scene& s) { s.create("Fresh"); });
  ASSERT_NE(scene().find("ApiManager"), nullptr);
  // The same object as before the reload, so pointers to the client stay good across scenes.
  EXPECT_EQ(ApiManager::Instance, &first);
}

TEST_F(ApiManagerThreaded, WithDebugModeOffOnlyTheCallbacksReport) {
  auto& api = addClient(server.base(), false);
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  reply(404, "gone");
  std::optional<std::string> error;
  api.GetCollectList(1, {}, [&](const std::string& text) { error = text; });
  ASSERT_TRUE(runUntil([&] { return error.has_value(); }));
  EXPECT_EQ(*error, "请求失败: HTTP/1.1 404 Not Found\n服务器响应: gone");
  // The log is not cleared in this test, so the start-up request must have been silent too.
  EXPECT_TRUE(logged().empty());
}

// A TLS server of the system's own TLS library on loopback: `openssl s_server` with a fresh
// self-signed certificate, answering every request with a status page.
class TlsServer {
 public:
  // Makes key and certificate, then starts the server. If a step fails the object is still built,
  // but `ready` gives false; a caller has to ask before using it.
  TlsServer(const std::filesystem::path& folder, const std::vector<std::string>& protocolOptions) {
    const std::string key = (folder / "key.pem").string();
    const std::string cert = (folder / "cert.pem").string();
    if (run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
             "subjectAltName=IP:127.0.0.1"}) != 0)
      return;
    port_ = closedPort();
    std::vector<std::string> args{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-key",
                                  key, "-cert", cert, "-www", "-quiet"};
    args.insert(args.end(), protocolOptions.begin(), protocolOptions.end());
    pid_ = spawn(args);
    // Ready once it takes connections.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && !accepts()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~TlsServer() {
    // The test for a positive id matters: `kill` with -1 would signal every process it may reach.
    // `waitpid` then collects the ended child, so no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() { return pid_ > 0 && accepts(); }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  // Starts a program found through PATH and returns its process id, or -1. All three standard
  // streams go to /dev/null, so the child neither takes the test's input nor writes into its
  // output.
  static pid_t spawn(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // These pointers lead into the strings of `args`, which must live until the start call
    // returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Reports failure through its return value, an error number, and not through `errno`.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  }
  static int run(const std::vector<std::string>& args) {
    const pid_t pid = spawn(args);
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and counts as -1, a failure like any other
    // non-zero result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A trial connection, closed again at once: it succeeds only when something listens on the port.
  bool accepts() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return ok;
  }
  int port_ = 0;
  pid_t pid_ = -1;
};

TEST_F(ApiManagerThreaded, SecureConnectionsCheckTheServersCertificate) {
  auto& api = addClient(server.base());
  ASSERT_TRUE(runUntil([&] { return !label().empty(); }));
  int index = 0;
  for (const char* version : {"-tls1_3", "-tls1_2"}) {
    SCOPED_TRACE(version);
    // A folder for each protocol version, so every round has its own key and certificate.
    const auto folder = temp_ / ("tls" + std::to_string(index++));
    std::filesystem::create_directories(folder);
    TlsServer tls(folder, {version});
    // Ends the whole test as skipped, also when only one of the two versions cannot be served.
    if (!tls.ready()) GTEST_SKIP() << "openssl s_server is not available";
    api.baseUrl = tls.base();
    std::optional<std::string> error;
    bool replied = false;
    api.GetCollectList(
        1, [&](const std::string&) { replied = true; }, [&](const std::string& text) { error = text; });
    // Waits for either callback, so a certificate accepted by mistake fails at the next line
    // instead of running out the time.
    ASSERT_TRUE(runUntil([&] { return error.has_value() || replied; }));
    ASSERT_FALSE(replied) << "a certificate nobody vouches for is refused";
    // The text must speak of the certificate; a refusal for another reason, such as a lost
    // connection, would prove nothing.
    EXPECT_NE(error->find("certificate"), std::string::npos) << *error;
  }
}

}  // namespace
