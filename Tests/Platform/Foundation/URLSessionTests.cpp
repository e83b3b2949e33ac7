/*
 * Runs URLSession tasks against loopback servers, one answering properly and one misbehaving on
 * purpose, and checks what each completion delivers. A task does nothing until resume; its
 * completion then runs on the session's delegate queue, where a Collector stores the outcome under
 * a lock while the test thread pumps the main loop. A handler points back to its Collector, which
 * therefore has to live until the task has completed. The later tests put many transfers side by
 * side, block completions or slow the transfer thread, and check that each task still ends once
 * with the right code. One table test calls the mapping of libcurl results directly, without a
 * server.
 */
#include "Platform/Foundation/URLSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Foundation/Detail/CurlResults.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"

namespace foundation {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::HostileHTTPServer;
using testsupport::LoopbackHTTPServer;

// What one completion received, plus the queue and thread it ran on, both of which can only be
// asked during the call. An errorCode of 0 stands for no error.
struct Outcome {
  std::optional<Data> data;
  std::shared_ptr<const HTTPURLResponse> response;
  std::optional<NSError> error;
  bool onDelegateQueue = false;
  bool onMainThread = false;

  // The marker keeps absent data apart from a body of zero bytes: a 204 answer must give data that
  // is present and empty, a failed task none.
  std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string("<none>"); }
  std::int64_t errorCode() const { return error ? error->code : 0; }
  std::string errorText() const { return error ? error->localizedDescription() : std::string(); }
};

// Collects a task's outcome; the test pumps the main loop until it has arrived.
class Collector {
 public:
  // The handler captures this as a bare pointer, so the Collector must stay in place until the
  // completion has run. The queue is captured as a shared pointer and so remains usable after the
  // session is released. It must be the queue of the session that runs the task, or
  // onDelegateQueue compares with the wrong one.
  URLSessionDataTask::CompletionHandler handler(std::shared_ptr<dispatch::DispatchQueue> delegateQueue) {
    return [this, delegateQueue](std::optional<Data> data, std::shared_ptr<const HTTPURLResponse> response,
                                 std::optional<NSError> error) {
      std::lock_guard lock(mutex_);
      outcome_ = Outcome{std::move(data), std::move(response), std::move(error), delegateQueue->isCurrent(),
                         dispatch::isMainThread()};
      // Counted under the same lock that stored the outcome, so a waiter that sees a count above 0
      // also finds the outcome. A second completion would replace the outcome, but the count would
      // give it away.
      ++calls_;
    };
  }
  Outcome wait() {
    // The predicate locks the mutex through calls(), so the wait has to finish before this method
    // takes the same non-recursive mutex. If the pump gives up, the expectation fails but the
    // method goes on and returns an empty Outcome, whose errorCode is 0.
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

  // Runs one task from creation to completion and returns only then, which lets the Collector be a
  // local. Passing a session in on uses that one, together with its own delegate queue, in place
  // of the fixture's.
  Outcome fetch(URLRequest request, const std::shared_ptr<URLSession>& on = nullptr) {
    auto used = on ? on : session;
    Collector collector;
    auto task = used->dataTask(std::move(request), collector.handler(used->delegateQueue()));
    task->resume();
    Outcome outcome = collector.wait();
    // The completion has been delivered by now, so the task must already report itself as
    // completed.
    EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
    return outcome;
  }
  Outcome fetch(const std::string& path) { return fetch(URLRequest(url(path))); }

  // Declared before the session, so it is destroyed after the fixture's reference to the session
  // has been dropped.
  LoopbackHTTPServer server;
  std::shared_ptr<URLSession> session = URLSession::create();
};

// A status of 404 or 500 is an answer like any other: the task succeeds with a response and its
// body, and no error is set.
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
  // Added values are joined with a comma in one field, so a and then b arrive as "a,b". A set
  // value replaces the earlier one, and setting nullopt takes the field out of the request.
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
  // The refusal arrives through the normal completion, yet nothing has reached the server: the
  // check comes before any request is sent.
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
  // The response carries the address it finally came from, not the one the task was created with.
  EXPECT_EQ(followed.response->url().absoluteString(), server.url("/target"));
  EXPECT_EQ(followed.body(), "arrived");

  // The server's 302 did arrive, but the task must hand out neither that response nor any data
  // once the redirect's target is refused.
  Outcome refused = fetch("/to-file");
  EXPECT_EQ(refused.errorCode(), URLError::unsupportedURL);
  EXPECT_FALSE(refused.response);
  EXPECT_FALSE(refused.data);

  // The server's list still holds the requests of the fetches above, so only its growth is
  // compared.
  auto before = server.requests().size();
  Outcome looping = fetch("/loop");
  EXPECT_EQ(looping.errorCode(), URLError::httpTooManyRedirects);
  EXPECT_EQ(server.requests().size() - before, 17u);  // the request and 16 redirects
}

TEST_F(URLSessionTest, FetchesOnlyHTTPAndHTTPS) {
  Outcome outcome = fetch(URLRequest(URL::fileURLWithPath("/etc/hostname")));
  EXPECT_EQ(outcome.errorCode(), URLError::unsupportedURL);
  // The error also has to name the URL that failed, so a caller can report it without keeping the
  // request.
  EXPECT_TRUE(outcome.error->userInfo.count(NSURLErrorFailingURLStringErrorKey));
}

TEST_F(URLSessionTest, DecodesCompressedBodies) {
  const std::string text(5000, 'z');
  // The text is copied into the handler, which is stored in the server and called later, when the
  // request arrives.
  server.on("/gz", [text](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(LoopbackHTTPServer::gzip(text), "application/octet-stream");
  });
  Outcome outcome = fetch("/gz");
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.body(), text);
  // The test sets no Accept-Encoding, so the gzip offer seen here was added by the session. The
  // body compared above is the 5000 decoded characters, not the compressed bytes.
  auto accepted = server.requests().at(0).values("Accept-Encoding");
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_THAT(accepted[0], HasSubstr("gzip"));
}

TEST_F(URLSessionTest, RefusesBodiesBeyondTheLimit) {
  // The limit is inclusive: with 10, a body of 10 bytes passes and one of 11 fails. The failing
  // task delivers no data at all, not the first 10 bytes.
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
  // The last argument is the idle time in seconds. The checks below require that at least this
  // much has passed, so the task did not fail early; the upper bound of 5 seconds is loose to
  // allow for a busy machine.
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
  // Waits until the server holds the request, so the cancellation hits a transfer that is really
  // under way and not one still being started.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  task->cancel();
  task->cancel();
  EXPECT_EQ(running.wait().errorCode(), URLError::cancelled);

  Collector suspended;
  auto never = session->dataTask(url("/stall"), suspended.handler(session->delegateQueue()));
  // A task that was never resumed still owes its completion when cancelled. The resume that
  // follows must not revive it: the server's list stays at the single request of the first task.
  never->cancel();
  never->resume();
  EXPECT_EQ(suspended.wait().errorCode(), URLError::cancelled);
  EXPECT_EQ(server.requests().size(), 1u);
  // Two calls to cancel on the first task and one on the second give one completion each, two in
  // total.
  EXPECT_EQ(running.calls() + suspended.calls(), 2);
}

TEST_F(URLSessionTest, ReleasingTheSessionCancelsItsTasks) {
  server.hold("/stall");
  Collector collector;
  auto task = session->dataTask(url("/stall"), collector.handler(session->delegateQueue()));
  task->resume();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  // Drops the fixture's reference to the session while the test still holds the task. Holding a
  // task is thus not enough to keep its transfer going, and its completion must still arrive, with
  // the code for a cancellation.
  session.reset();
  EXPECT_EQ(collector.wait().errorCode(), URLError::cancelled);
}

TEST_F(URLSessionTest, ASlowCompletionDoesNotTimeOutAnotherTransfer) {
  server.on("/late", [](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    response.status = 200;
    response.set_content("late", "text/plain");
  });
  server.reply("/fast", 200, "fast");
  Collector late;
  // The idle time of 0.8 s lies between the server's delay of 0.2 s and the 1.5 s the other
  // completion sleeps. If answers were not read while that completion runs, this transfer would
  // look idle for longer than 0.8 s and fail.
  auto lateTask = session->dataTask(URLRequest(url("/late"), URLRequest::CachePolicy::useProtocolCachePolicy, 0.8),
                                    late.handler(session->delegateQueue()));
  lateTask->resume();
  // The late request must be at the server before the second task starts, so that its answer falls
  // into the time the other completion is asleep.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.requests().size() == 1; }));
  // This completion's work outlasts the other transfer's idle time; its answer arrives meanwhile.
  auto fastTask = session->dataTask(
      url("/fast"), [](auto, auto, auto) { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
  fastTask->resume();
  Outcome outcome = late.wait();
  EXPECT_EQ(outcome.errorCode(), 0);
  EXPECT_EQ(outcome.body(), "late");
}

// Nothing else is in flight when the first task's completion starts; the second task starts meanwhile and
// needs its first answer read (a redirect) before its second request can reach the server.
TEST_F(URLSessionTest, ATransferStartedDuringASlowCompletionMovesOn) {
  server.reply("/first", 200, "first");
  server.on("/moved", [this](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server.url("/held"), 302);
  });
  server.hold("/held");
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<bool> inCompletion{false};
  // Captures the locals above by reference, so the test must not end while this completion still
  // waits on them. The limit of 30 seconds lets it finish even if the release never comes.
  auto first = session->dataTask(url("/first"), [&](auto, auto, auto) {
    inCompletion = true;
    std::unique_lock lock(mutex);
    released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
  });
  first->resume();
  ASSERT_TRUE(testsupport::pumpUntil([&] { return inCompletion.load(); }));
  Collector second;
  session->dataTask(url("/moved"), second.handler(session->delegateQueue()))->resume();
  // Reached only if the redirect was read and followed while the first completion is still
  // blocked. An EXPECT lets the test go on after a failure to the release below; returning here
  // would destroy the mutex and condition variable while the completion is waiting on them.
  EXPECT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  {
    // The flag is changed under the mutex so that the waiter cannot check it, miss the change and
    // then sleep through the notification.
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // Lets the held request be answered; without it the second task would have nothing to complete
  // with.
  server.release();
  EXPECT_EQ(second.wait().errorCode(), 0);
}

// Each request starts in the completion of the one before, whose connection the server closes: the
// new connection's socket tends to get the number of the one just let go of, while that one may still
// be on its way out of the session's poller. Every request must be heard, none left waiting.
TEST_F(URLSessionTest, RequestsChainedFromCompletionsOverFreshConnectionsAllArrive) {
  constexpr int kRequests = 300;
  server.reply("/chain", 200, "link");
  // Shared with the completions, which may outlive the test if it fails.
  struct Chain {
    Chain(std::shared_ptr<URLSession> session, URLRequest request)
        : session(std::move(session)), request(std::move(request)) {}
    std::shared_ptr<URLSession> session;
    URLRequest request;
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    // Starts one request whose completion starts the next. Each completion holds self, which keeps
    // the chain, and through it the session, alive between requests even when the test has let go
    // of its own pointer.
    void next(const std::shared_ptr<Chain>& self) {
      session
          ->dataTask(request,
                     [self](std::optional<Data> data, auto, std::optional<NSError> error) {
                       bool good = !error && data && std::string(data->begin(), data->end()) == "link";
                       if (!good) ++self->failed;
                       // Counts first, then decides: after answer 299 another request starts,
                       // after answer 300 none does. A failed request is counted as answered too
                       // but ends the chain, which the pump below sees from the failed count.
                       if (++self->answered < kRequests && good) self->next(self);
                     })
          ->resume();
    }
  };
  auto chain = std::make_shared<Chain>(session, URLRequest(url("/chain")));
  // A request that is never heard then ends with an error after 10 idle seconds and counts as
  // failed.
  chain->request.setTimeoutInterval(10);
  chain->next(chain);
  EXPECT_TRUE(testsupport::pumpUntil([&] { return chain->answered.load() == kRequests || chain->failed.load() > 0; }));
  EXPECT_EQ(chain->answered.load(), kRequests);
  EXPECT_EQ(chain->failed.load(), 0);
  // Equal to the number of answers, so no request reached the server twice, for instance through a
  // silent retry.
  EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kRequests));
}

TEST_F(URLSessionTest, AClosedPortCannotBeConnectedTo) {
  int port = 0;
  {
    // The server lives only inside this block. It yields a port number that was just in use and on
    // which nothing listens once the block ends.
    LoopbackHTTPServer closed;
    port = closed.port();
  }
  Outcome outcome = fetch(URLRequest(*URL::string("http://127.0.0.1:" + std::to_string(port) + "/")));
  EXPECT_EQ(outcome.errorCode(), URLError::cannotConnectToHost);
  EXPECT_FALSE(outcome.response);
}

// ----- Hostile servers

// An answer whose header block has `count` lines of `lineSize` bytes each.
std::string longHeaderLines(int count, std::size_t lineSize) {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  for (int line = 0; line < count; ++line) {
    answer += "X-Long-" + std::to_string(line) + ": " + std::string(lineSize, 'a') + "\r\n";
  }
  return answer + "Content-Length: 0\r\n\r\n";
}

class URLSessionHostileTest : public ::testing::Test {
 protected:
  // A body limit of 64 KiB, small enough for endless bodies to reach it quickly. The memory bound
  // of the last test is computed from it as well.
  static constexpr std::size_t kBodyLimit = 64 * 1024;

  URL url(const std::string& path) const { return *URL::string(hostile.url(path)); }
  URLRequest request(const std::string& path, double timeout = 30.0) const {
    return URLRequest(url(path), URLRequest::CachePolicy::useProtocolCachePolicy, timeout);
  }

  HostileHTTPServer hostile;
  std::shared_ptr<URLSession> session = URLSession::create(URLSessionConfiguration{kBodyLimit});
};

// Each answer completes its task once, with the code of the table; the limits themselves still pass.
TEST_F(URLSessionHostileTest, EveryHostileAnswerFailsOnceWithItsCode) {
  const std::string limit = std::to_string(kBodyLimit);
  hostile.raw("/drop", "");
  hostile.reset("/reset");
  hostile.raw("/garbage", "this is not HTTP at all\r\n\r\n");
  hostile.raw("/bad-status", "HTTP/1.1 abc OK\r\nContent-Length: 2\r\n\r\nok");
  hostile.raw("/bad-version", "HTTP/9.9 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // The redirect itself is well formed. The failure has to come from the page it leads to, which
  // shows that the answer after a redirect is checked like the first one.
  hostile.raw("/redirect-to-garbage", "HTTP/1.1 302 Found\r\nLocation: /garbage\r\nContent-Length: 0\r\n\r\n");
  hostile.raw("/long-line", longHeaderLines(1, 400 * 1000));
  hostile.raw("/many-fields", HostileHTTPServer::manyHeaderFields(20000));
  hostile.raw("/fields-at-limit", HostileHTTPServer::manyHeaderFields(999));  // and Content-Length: 1,000
  hostile.raw("/fields-over-limit", HostileHTTPServer::manyHeaderFields(1000));
  // Four values of 71,680 bytes make 286,720, above the limit of 262,144 for the whole block,
  // although the block has only five fields and stays far below the limit on their number.
  hostile.raw("/block-over-limit", longHeaderLines(4, 70 * 1024));
  // Announced beyond the limit, then nothing: only an answer refused at once escapes the idle time-out.
  hostile.stall("/announced", "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n");
  hostile.raw("/announced-at-limit",
              "HTTP/1.1 200 OK\r\nContent-Length: " + limit + "\r\n\r\n" + std::string(kBodyLimit, 'b'));
  // No length is announced, so the excess can only be noticed while the body is coming in.
  hostile.endless("/endless", "HTTP/1.1 200 OK\r\n\r\n");
  // Three of the ten announced bytes arrive and then nothing. The task must time out and must not
  // hand out the partial body.
  hostile.stall("/stall-in-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  hostile.stall("/stall");

  struct Case {
    const char* path;
    std::int64_t code;        // 0: a response of status 200
    const char* reason = "";  // in the error's description
  };
  const Case cases[] = {
      {"/drop", URLError::networkConnectionLost},
      {"/reset", URLError::networkConnectionLost},
      {"/garbage", URLError::badServerResponse},
      {"/bad-status", URLError::badServerResponse},
      {"/bad-version", URLError::badServerResponse},
      {"/redirect-to-garbage", URLError::badServerResponse},
      {"/long-line", URLError::badServerResponse},
      {"/many-fields", URLError::badServerResponse, "1000 header fields"},
      {"/fields-at-limit", 0},
      {"/fields-over-limit", URLError::badServerResponse, "1000 header fields"},
      {"/block-over-limit", URLError::badServerResponse, "262144 bytes"},
      {"/announced", URLError::dataLengthExceedsMaximum, "100000000000"},
      {"/announced-at-limit", 0},
      {"/endless", URLError::dataLengthExceedsMaximum},
      {"/stall-in-body", URLError::timedOut},
      {"/stall", URLError::timedOut},
  };
  // Each handler keeps the address of its Collector, so the objects are allocated one by one:
  // growing the vector moves the pointers, not the Collectors.
  std::vector<std::unique_ptr<Collector>> collectors;
  for (const Case& c : cases) {
    collectors.push_back(std::make_unique<Collector>());
    // Every task is started before the first is waited for, so the failing transfers run beside
    // the good ones and the idle times overlap instead of adding up.
    session->dataTask(request(c.path, 1.0), collectors.back()->handler(session->delegateQueue()))->resume();
  }
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.path);
    Outcome outcome = collectors[index]->wait();
    EXPECT_EQ(outcome.errorCode(), c.code) << outcome.errorText();
    EXPECT_THAT(outcome.errorText(), HasSubstr(c.reason));
    // Response and data come together or not at all: both for code 0, neither beside an error,
    // even where a valid header had already arrived.
    EXPECT_EQ(outcome.response != nullptr, c.code == 0);
    EXPECT_EQ(outcome.data.has_value(), c.code == 0);
  }
  // The predicate is never true, so the loop runs for the full 0.2 seconds.
  dispatch::MainLoop::runUntil([] { return false; }, 0.2);  // room for a second completion to show
  for (const auto& collector : collectors) EXPECT_EQ(collector->calls(), 1);
}

// libcurl's results as the session names them: every row of the table, and one that is not in it.
TEST(URLSessionCurlResultsTest, MapsEachResultRowByRow) {
  struct Row {
    CURLcode result;
    std::int64_t code;
    // The code expected when the flag passed to urlErrorCode is true. It differs from code in two
    // rows, unsupported protocol and out of memory, where the blame moves to the server as
    // badServerResponse.
    std::int64_t whileAnswering;
  };
  const Row rows[] = {
      {CURLE_UNSUPPORTED_PROTOCOL, URLError::unsupportedURL, URLError::badServerResponse},
      {CURLE_URL_MALFORMAT, URLError::badURL, URLError::badURL},
      {CURLE_COULDNT_RESOLVE_PROXY, URLError::cannotFindHost, URLError::cannotFindHost},
      {CURLE_COULDNT_RESOLVE_HOST, URLError::cannotFindHost, URLError::cannotFindHost},
      {CURLE_COULDNT_CONNECT, URLError::cannotConnectToHost, URLError::cannotConnectToHost},
      {CURLE_WEIRD_SERVER_REPLY, URLError::badServerResponse, URLError::badServerResponse},
      {CURLE_HTTP2, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_PARTIAL_FILE, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_OUT_OF_MEMORY, URLError::unknown, URLError::badServerResponse},
      {CURLE_OPERATION_TIMEDOUT, URLError::timedOut, URLError::timedOut},
      {CURLE_SSL_CONNECT_ERROR, URLError::secureConnectionFailed, URLError::secureConnectionFailed},
      {CURLE_TOO_MANY_REDIRECTS, URLError::httpTooManyRedirects, URLError::httpTooManyRedirects},
      {CURLE_GOT_NOTHING, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_SEND_ERROR, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_RECV_ERROR, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_SSL_CERTPROBLEM, URLError::secureConnectionFailed, URLError::secureConnectionFailed},
      {CURLE_SSL_CIPHER, URLError::secureConnectionFailed, URLError::secureConnectionFailed},
      {CURLE_PEER_FAILED_VERIFICATION, URLError::serverCertificateUntrusted, URLError::serverCertificateUntrusted},
      {CURLE_BAD_CONTENT_ENCODING, URLError::cannotDecodeContentData, URLError::cannotDecodeContentData},
      {CURLE_FILESIZE_EXCEEDED, URLError::dataLengthExceedsMaximum, URLError::dataLengthExceedsMaximum},
      {CURLE_SSL_CACERT_BADFILE, URLError::secureConnectionFailed, URLError::secureConnectionFailed},
      {CURLE_HTTP2_STREAM, URLError::networkConnectionLost, URLError::networkConnectionLost},
      {CURLE_LOGIN_DENIED, URLError::unknown, URLError::unknown},  // not in the table
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("curl result " + std::to_string(row.result));
    EXPECT_EQ(detail::urlErrorCode(row.result, false), row.code);
    EXPECT_EQ(detail::urlErrorCode(row.result, true), row.whileAnswering);
  }
  // The 23 rows include one that is not in the table, so the table must have 22. A result added
  // there without a row here breaks this count.
  EXPECT_EQ(detail::curlResultCodes().size(), std::size(rows) - 1);  // no row of the table goes untested
}

// The transfer thread is held up after each pass for longer than the idle time, while the answer
// arrives: the answer is taken, and a server that really sends nothing still times out.
TEST_F(URLSessionHostileTest, AHeldUpTransferThreadTimesOutNoTransferWhoseDataArrived) {
  LoopbackHTTPServer server;
  server.reply("/fast", 200, "arrived");
  hostile.stall("/stall");
  // The hook runs on the transfer thread, which outlives this body: it holds its own count.
  auto heldUp = std::make_shared<std::atomic<int>>(0);
  detail::setTransferPassHook(*session, [heldUp] {
    // The counter's old value is compared, so the first six passes sleep, each for 600 ms against
    // an idle time of 300 ms. Later passes run freely, which lets the stalled transfer reach its
    // time-out.
    if (heldUp->fetch_add(1) < 6) std::this_thread::sleep_for(std::chrono::milliseconds(600));
  });
  Collector fast;
  Collector stalled;
  auto fastRequest = URLRequest(*URL::string(server.url("/fast")), URLRequest::CachePolicy::useProtocolCachePolicy,
                                0.3);
  session->dataTask(fastRequest, fast.handler(session->delegateQueue()))->resume();
  // Runs under the same delays as the fast one, to show that tolerating a slow thread does not
  // switch the time-out off.
  session->dataTask(request("/stall", 0.3), stalled.handler(session->delegateQueue()))->resume();
  Outcome answered = fast.wait();
  EXPECT_EQ(answered.errorCode(), 0) << answered.errorText();
  EXPECT_EQ(answered.body(), "arrived");
  EXPECT_EQ(stalled.wait().errorCode(), URLError::timedOut);
}

// A resident-memory figure of this process ("VmRSS:" now, "VmHWM:" its peak), in bytes.
std::size_t residentBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matches the field only at the start of the line. The number parser skips the blanks before
    // the figure and stops at the unit; the kernel counts in KiB, so "VmRSS: 2048 kB" gives
    // 2,097,152. The result is 0 if no line matches or the file cannot be read.
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size())) * 1024;
  }
  return 0;
}

// A thousand hostile answers at once: each completes once, with its code, and the memory the session
// takes meanwhile stays within the documented bound of a transfer (its body limit and 512 KiB) times the
// transfers.
TEST_F(URLSessionHostileTest, AThousandHostileAnswersAtOnceStayWithinTheMemoryBound) {
  constexpr int kTransfers = 1000;
  hostile.raw("/fields", HostileHTTPServer::manyHeaderFields(20000));
  hostile.raw("/lines", longHeaderLines(40, 90 * 1024));
  hostile.endless("/announced", "HTTP/1.1 200 OK\r\nContent-Length: 100000000000\r\n\r\n");
  hostile.endless("/endless", "HTTP/1.1 200 OK\r\n\r\n");
  hostile.raw("/garbage", "garbage\r\n\r\n");
  hostile.reset("/reset");
  hostile.raw("/drop", "");
  struct Kind {
    const char* path;
    std::int64_t code;
  };
  const Kind kinds[] = {
      {"/fields", URLError::badServerResponse},           {"/lines", URLError::badServerResponse},
      {"/announced", URLError::dataLengthExceedsMaximum}, {"/endless", URLError::dataLengthExceedsMaximum},
      {"/garbage", URLError::badServerResponse},          {"/reset", URLError::networkConnectionLost},
      {"/drop", URLError::networkConnectionLost},
  };
  // The peak is counted from here.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  // Writing 5 to clear_refs resets the kernel's peak to the present resident size. The stream sits
  // in a block of its own so that it is closed, and the write done, before this baseline is read.
  // Both figures cover the whole process, not the session alone.
  const std::size_t before = residentBytes("VmRSS:");

  std::atomic<int> completions{0};
  // Filled with 1 so that a transfer that never completed differs from one that wrongly succeeded,
  // which is recorded as 0.
  std::vector<std::int64_t> codes(kTransfers, 1);
  std::vector<std::atomic<int>> calls(kTransfers);
  for (int index = 0; index < kTransfers; ++index) {
    // Deals the seven kinds out in turn: 1000 is 7 times 142 plus 6, so the first six kinds get
    // 143 transfers each and the last 142.
    const Kind& kind = kinds[index % std::size(kinds)];
    session
        ->dataTask(
            request(kind.path),
            [&, index](std::optional<Data>, std::shared_ptr<const HTTPURLResponse>, std::optional<NSError> error) {
              codes[index] = error ? error->code : 0;
              ++calls[index];
              // Raised last, after the code and the call count are stored. The code is a plain
              // integer, so the test thread may read it only after seeing this atomic count.
              ++completions;
            })
        ->resume();
  }
  // Counts completions, not transfers, so a task completing twice could end the wait early; the
  // check of each transfer below would show that.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return completions.load() >= kTransfers; }, 120.0));
  // Taken before the extra loop time and the evaluation, so the memory these use does not enter
  // the peak.
  const std::size_t peak = residentBytes("VmHWM:");
  dispatch::MainLoop::runUntil([] { return false; }, 0.2);
  std::map<std::string, int> wrong;  // the transfers that did not complete once with their code, by kind
  for (int index = 0; index < kTransfers; ++index) {
    const Kind& kind = kinds[index % std::size(kinds)];
    if (calls[index].load() != 1 || codes[index] != kind.code) {
      // The key joins path, number of calls and code, so "/drop 2x 0" would mean a transfer that
      // completed twice, last without an error. Equal failures fall under one key and keep the
      // report short.
      ++wrong[std::string(kind.path) + " " + std::to_string(calls[index].load()) + "x " + std::to_string(codes[index])];
    }
  }
  EXPECT_THAT(wrong, ::testing::IsEmpty());
  // With these numbers 1000 * (65,536 + 524,288) = 589,824,000 bytes, printed as 576,000 KiB.
  const std::size_t bound = kTransfers * (kBodyLimit + 512 * 1024);
  std::printf("peak growth %zu KiB for %d hostile transfers (bound %zu KiB)\n", (peak - before) / 1024, kTransfers,
              bound / 1024);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their shadow memory is not the session's
  EXPECT_LT(peak - before, bound);
#endif
}

}  // namespace
}  // namespace foundation
