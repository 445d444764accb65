/*
 * Sends real HTTP requests to a server on the loopback interface and checks what comes back
 * through HttpRequest. The fixture sets up the routes and starts the server, and finish() keeps
 * running engine frames until a request is done. One route holds its reply behind a gate, so
 * time-outs and shutdown can be tested without depending on the speed of the machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/HttpRequest.h"
#include "engine/MainThread.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace engine;
using testing_support::LoopbackHttpServer;

class HttpRequestThreaded : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    server.routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Session-Id", "abc");
      res.set_content("hi", "text/plain");
    });
    server.routes().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // The reply carries the header value in front of the body, so one comparison shows that both
      // reached the server: t1 and {"a":1} come back joined by a colon.
      res.set_content(req.get_header_value("X-Tag") + ":" + req.body, "text/plain");
    });
    server.routes().Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("put:" + req.body, "text/plain");
    });
    server.routes().Delete("/echo", [](const httplib::Request&, httplib::Response& res) { res.set_content("deleted", "text/plain"); });
    server.routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
    // Answers only once the test lets it: later than any time-out, however fast the machine.
    server.routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      slowReply.pass();
      res.set_content("late", "text/plain");
    });
    server.start();
  }
  void TearDown() override {
    // Opened before the server stops, so that a handler still held in pass() can return.
    slowReply.open();
    server.stop();
    EngineFixture::TearDown();
  }

  // Runs frames (in real time, since the transfer is real) until the request is done.
  void finish(const std::shared_ptr<HttpRequest>& request, double seconds = 10) {
    // Gives up at the deadline without failing the test, so a request that hangs shows up in the
    // checks that callers make afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!request->done() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Declared before the server and therefore destroyed after it, since the handler for the slow
  // route uses the gate.
  testing_support::Gate slowReply;
  LoopbackHttpServer server;
};

TEST_F(HttpRequestThreaded, MethodsBodiesAndHeadersTravelBothWays) {
  struct Row {
    HttpRequest::Method method;
    const char* path;
    const char* body;
    const char* expected;
  };
  const Row rows[] = {
      {HttpRequest::Method::Get, "/hello", nullptr, "hi"},
      {HttpRequest::Method::Post, "/echo", "{\"a\":1}", "t1:{\"a\":1}"},
      {HttpRequest::Method::Put, "/echo", "x", "put:x"},
      {HttpRequest::Method::Delete, "/echo", nullptr, "deleted"},
  };
  for (const Row& row : rows) {
    auto request = HttpRequest::create(row.method, server.base() + row.path);
    ASSERT_TRUE(request->setHeader("X-Tag", "t1"));
    // A null body means setBody is not called at all, as opposed to being called with an empty
    // text.
    if (row.body) request->setBody(row.body);
    int callbacks = 0;
    request->send([&](const HttpResponse& r) {
      ++callbacks;
      EXPECT_TRUE(isMainThread());
      EXPECT_TRUE(r.succeeded()) << r.error;
    });
    finish(request);
    EXPECT_EQ(callbacks, 1) << row.path;
    EXPECT_EQ(request->response().status, 200);
    EXPECT_EQ(request->response().body, row.expected);
  }
  auto hello = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/hello");
  hello->send();
  finish(hello);
  // The server sent Session-Id; the response holds its header names in lower case, and a lookup
  // has to use that form.
  EXPECT_EQ(hello->response().headers.at("session-id"), "abc");
}

TEST_F(HttpRequestThreaded, FailuresAreReportedNotRaised) {
  auto missing = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/nothing");
  missing->send();
  finish(missing);
  EXPECT_EQ(missing->response().status, 404);
  // An error status is still a complete exchange: the status is filled in and error stays empty.
  // When no connection is made, as at the end of this test, it is the other way round, with status
  // 0 and a text in error. succeeded() is therefore the check that covers a 404 too.
  EXPECT_TRUE(missing->response().error.empty());
  EXPECT_FALSE(missing->response().succeeded());

  auto big = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/big");
  // The route sends 4096 bytes, well over this limit.
  big->setMaxResponseBytes(1000);
  big->send();
  finish(big);
  EXPECT_EQ(big->response().error, "response too large");

  auto slow = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/slow");
  slow->setTimeout(0.3);
  slow->send();
  finish(slow);
  EXPECT_TRUE(slow->done());
  EXPECT_FALSE(slow->response().error.empty());

  // Read while the server is still running, then used once nothing listens there any more, so the
  // connection is refused.
  const int closedPort = server.port();
  slowReply.open();
  server.stop();
  auto refused = HttpRequest::create(HttpRequest::Method::Get, "http://127.0.0.1:" + std::to_string(closedPort) + "/hello");
  refused->send();
  finish(refused);
  EXPECT_EQ(refused->response().status, 0);
  EXPECT_FALSE(refused->response().error.empty());
}

TEST_F(HttpRequestThreaded, HeaderInjectionIsRefused) {
  auto request = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/hello");
  // A line break in a value would end the header line and start another one, so setHeader returns
  // false; the same goes for a break in the name and for an empty name.
  EXPECT_FALSE(request->setHeader("X-A", "1\r\nX-Evil: 2"));
  EXPECT_FALSE(request->setHeader("X-A\n", "1"));
  EXPECT_FALSE(request->setHeader("", "1"));
  EXPECT_TRUE(request->setHeader("Session-Id", "abc"));
}

TEST_F(HttpRequestThreaded, RequestsInFlightAtShutdownAreAbortedWithoutTheirCallback) {
  auto slow = HttpRequest::create(HttpRequest::Method::Get, server.base() + "/slow");
  bool called = false;
  slow->send([&](const HttpResponse&) { called = true; });
  frames(1);
  // The gate is still closed here, so the request cannot have been answered. Shutdown has to end
  // it by itself, leaving none in flight and the callback uncalled.
  eng().shutdown();
  EXPECT_FALSE(called);
  EXPECT_EQ(HttpRequest::inFlight(), 0u);
}
