#include "Platform/Foundation/URLSession.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"

namespace foundation {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::LoopbackHTTPServer;

struct Outcome {
  std::optional<Data> data;
  std::shared_ptr<const HTTPURLResponse> response;
  std::optional<NSError> error;
  bool onDelegateQueue = false;
  bool onMainThread = false;

  std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string("<none>"); }
  std::int64_t errorCode() const { return error ? error->code : 0; }
};

// Collects a task's outcome; the test pumps the main loop until it has arrived.
class Collector {
 public:
  URLSessionDataTask::CompletionHandler handler(std::shared_ptr<dispatch::DispatchQueue> delegateQueue) {
    return [this, delegateQueue](std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<NSError> error) {
      std::lock_guard lock(mutex_);
      outcome_ = Outcome{std::move(data), std::move(response), std::move(error), delegateQueue->isCurrent(),
                         dispatch::isMainThread()};
      ++calls_;
    };
  }
  Outcome wait() {
    EXPECT_TRUE(testsupport::pumpUntil([this] { return calls() > 0; }));
    std::lock_guard lock(mutex_);
    return outcome_.value_or(Outcome{});
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Outcome> outcome_;
  int calls_ = 0;
};

class URLSessionTest : public ::testing::Test {
 protected:
  URL url(const std::string& path) const { return *URL::string(server.url(path)); }

  Outcome fetch(URLRequest request, const std::shared_ptr<URLSession>& on = nullptr) {
    auto used = on ? on : session;
    Collector collector;
    auto task = used->dataTask(std::move(request), collector.handler(used->delegateQueue()));
    task->resume();
    Outcome outcome = collector.wait();
    EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
    return outcome;
  }
  Outcome fetch(const std::string& path) { return fetch(URLRequest(url(path))); }

  LoopbackHTTPServer server;
  std::shared_ptr<URLSession> session = URLSession::create();
};

TEST_F(URLSessionTest, StatusesAndBodiesArriveAsAnswered) {
  server.reply("/body", 200, "hello");
  server.reply("/empty", 200);
  server.reply("/none", 204);
  server.reply("/missing", 404, "not here");
  server.reply("/broken", 500);
  struct Case {
    const char* path;
    int status;
    const char* body;
  };
  for (const Case& c : {Case{"/body", 200, "hello"}, Case{"/empty", 200, ""}, Case{"/none", 204, ""},
                        Case{"/missing", 404, "not here"}, Case{"/broken", 500, ""}}) {
    SCOPED_TRACE(c.path);
    Outcome outcome = fetch(c.path);
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), c.status);
    EXPECT_EQ(outcome.body(), c.body);
    EXPECT_TRUE(outcome.onDelegateQueue);
    EXPECT_FALSE(outcome.onMainThread);
  }
  EXPECT_EQ(server.requests().size(), 5u);  // one request per task
}

TEST_F(URLSessionTest, SendsTheHeaderFieldsAsBuilt) {
  server.on("/h", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("X-Answer", "42");
    response.set_content("ok", "text/plain");
  });
  URLRequest request(url("/h"));
  request.addValue("a", "X-Multi");
  request.addValue("b", "x-multi");  // the same field, whatever the case
  request.setValue("first", "X-Set");
  request.setValue("second", "X-Set");
  request.setValue("gone", "X-Removed");
  request.setValue(std::nullopt, "X-Removed");
  Outcome outcome = fetch(request);
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->value("x-answer"), "42");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_THAT(requests[0].values("X-Multi"), ElementsAre("a,b"));
  EXPECT_THAT(requests[0].values("X-Set"), ElementsAre("second"));
  EXPECT_TRUE(requests[0].values("X-Removed").empty());
}

// A line break in a field would let the rest of the value pass as a header of its own.
TEST_F(URLSessionTest, RefusesHeaderFieldsThatWouldSplitTheRequest) {
  URLRequest request(url("/h"));
  request.setValue("a\r\nX-Injected: 1", "X-Value");
  Outcome outcome = fetch(request);
  EXPECT_EQ(outcome.errorCode(), URLError::badURL);
  EXPECT_FALSE(outcome.response);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLSessionTest, FollowsRedirectsToHTTPOnly) {
  server.on("/moved", [this](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server.url("/target"), 302);
  });
  server.reply("/target", 200, "arrived");
  server.on("/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd", 302);
  });
  server.on("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop", 302); });

  Outcome followed = fetch("/moved");
  ASSERT_TRUE(followed.response);
  EXPECT_EQ(followed.response->statusCode(), 200);
  EXPECT_EQ(followed.response->url().absoluteString(), server.url("/target"));
  EXPECT_EQ(followed.body(), "arrived");

  Outcome refused = fetch("/to-file");
  EXPECT_EQ(refused.errorCode(), URLError::unsupportedURL);
  EXPECT_FALSE(refused.response);
  EXPECT_FALSE(refused.data);

  auto before = server.requests().size();
  Outcome looping = fetch("/loop");
  EXPECT_EQ(looping.errorCode(), URLError::httpTooManyRedirects);
  EXPECT_EQ(server.requests().size() - before, 17u);  // the request and 16 redirects
}

TEST_F(URLSessionTest, FetchesOnlyHTTPAndHTTPS) {
  Outcome outcome = fetch(URLRequest(URL::fileURLWithPath("/etc/hostname")));
  EXPECT_EQ(outcome.errorCode(), URLError::unsupportedURL);
  EXPECT_TRUE(outcome.error->userInfo.count(NSURLErrorFailingURLStringErrorKey));
}

TEST_F(URLSessionTest, DecodesCompressedBodies) {
  const std::string text(5000, 'z');
  server.on("/gz", [text](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(LoopbackHTTPServer::gzip(text), "application/octet-stream");
  });
  Outcome outcome = fetch("/gz");
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.body(), text);
  auto accepted = server.requests().at(0).values("Accept-Encoding");
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_THAT(accepted[0], HasSubstr("gzip"));
}

TEST_F(URLSessionTest, RefusesBodiesBeyondTheLimit) {
  auto small = URLSession::create(URLSessionConfiguration{10});
  server.reply("/ten", 200, std::string(10, 'x'));
  server.reply("/eleven", 200, std::string(11, 'x'));
  EXPECT_EQ(fetch(URLRequest(url("/ten")), small).body(), std::string(10, 'x'));
  Outcome outcome = fetch(URLRequest(url("/eleven")), small);
  EXPECT_EQ(outcome.errorCode(), URLError::dataLengthExceedsMaximum);
  EXPECT_FALSE(outcome.data);
}

TEST_F(URLSessionTest, AStalledServerTimesOutAfterTheIdleTime) {
  server.hold("/stall");
  auto started = dispatch::DispatchTime::now();
  Outcome outcome = fetch(URLRequest(url("/stall"), URLRequest::CachePolicy::useProtocolCachePolicy, 0.3));
  EXPECT_EQ(outcome.errorCode(), URLError::timedOut);
  EXPECT_FALSE(outcome.response);
  EXPECT_GE(dispatch::DispatchTime::now().secondsSince(started), 0.3);
  EXPECT_LT(dispatch::DispatchTime::now().secondsSince(started), 5.0);
}

TEST_F(URLSessionTest, CancellationEndsARunningOrSuspendedTaskOnce) {
  server.hold("/stall");
  Collector running;
  auto task = session->dataTask(url("/stall"), running.handler(session->delegateQueue()));
  task->resume();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  task->cancel();
  task->cancel();
  EXPECT_EQ(running.wait().errorCode(), URLError::cancelled);

  Collector suspended;
  auto never = session->dataTask(url("/stall"), suspended.handler(session->delegateQueue()));
  never->cancel();
  never->resume();
  EXPECT_EQ(suspended.wait().errorCode(), URLError::cancelled);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(running.calls() + suspended.calls(), 2);
}

TEST_F(URLSessionTest, ReleasingTheSessionCancelsItsTasks) {
  server.hold("/stall");
  Collector collector;
  auto task = session->dataTask(url("/stall"), collector.handler(session->delegateQueue()));
  task->resume();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  session.reset();
  EXPECT_EQ(collector.wait().errorCode(), URLError::cancelled);
}

TEST_F(URLSessionTest, AClosedPortCannotBeConnectedTo) {
  int port = 0;
  {
    LoopbackHTTPServer closed;
    port = closed.port();
  }
  Outcome outcome = fetch(URLRequest(*URL::string("http://127.0.0.1:" + std::to_string(port) + "/")));
  EXPECT_EQ(outcome.errorCode(), URLError::cannotConnectToHost);
  EXPECT_FALSE(outcome.response);
}

}  // namespace
}  // namespace foundation
