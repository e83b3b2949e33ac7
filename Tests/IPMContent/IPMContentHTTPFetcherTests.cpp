/*
 * Drives an HTTP fetcher against servers in the same process and checks whether its promise ends
 * with data or with an error. A test scripts paths on the fixture's server, gets a promise from
 * performFetch and hands it to a FetchRun, which starts it and pumps the main loop until the
 * outcome arrives. The first tests cover how answers and failures are mapped, the middle ones the
 * headers and cookies that reach the server. The last ones cover stalls and cancellation, where a
 * new fetch on the same fetcher ends the one still running.
 */
#include "IPMContent/Implementation/Content/IPMContentHTTPFetcher.h"

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContentFakes.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using ::testing::ElementsAre;
using testsupport::HostileHTTPServer;
using testsupport::LoopbackHTTPServer;
using Outcome = toolkit::Result<foundation::Data, IPMErrors>;

// Runs a promise and keeps its outcome, which arrives on the main queue.
struct FetchRun {
  // The callback captures this, so a run must stay where it is until its outcome has arrived. A
  // temporary, as in FetchRun(...).wait(), lives to the end of the full expression and so outlasts
  // the wait.
  explicit FetchRun(const std::shared_ptr<toolkit::Promise<foundation::Data, IPMErrors>>& promise) {
    promise->finally(dispatch::DispatchQueue::main(), [this](Outcome result) { outcome = std::move(result); });
  }
  // Pumps instead of blocking, because the callback is queued on the main queue and could not run
  // while this thread slept. If the pump gives up, the expectation fails and tooEarly is returned,
  // a kind that no test in this suite expects.
  Outcome wait() {
    EXPECT_TRUE(testsupport::pumpUntil([this] { return outcome.has_value(); }));
    return outcome.value_or(Outcome::failure(IPMErrors::tooEarly()));
  }
  std::optional<Outcome> outcome;
};

// The "<failed>" text keeps a failure apart from a success with an empty body, which gives "".
std::string text(const Outcome& outcome) {
  const foundation::Data* data = outcome.ifSuccess();
  return data ? std::string(data->begin(), data->end()) : std::string("<failed>");
}

// Each test gets a fresh server and fetcher, so held requests and running fetches do not carry
// over. Members are destroyed in reverse order, so the fetcher handle goes before the server.
class IPMContentHTTPFetcherTest : public ::testing::Test {
 protected:
  foundation::URL url(const std::string& path) const { return *foundation::URL::string(server.url(path)); }

  LoopbackHTTPServer server;
  std::shared_ptr<IPMContentHTTPFetcher> fetcher = IPMContentHTTPFetcher::create();
};

TEST_F(IPMContentHTTPFetcherTest, MapsTheAnswerToDataOrError) {
  server.reply("/body", 200, "[]");
  server.reply("/empty", 200);
  server.reply("/none", 204);
  server.reply("/missing", 404, "no");
  server.reply("/broken", 500, "no");
  EXPECT_EQ(text(FetchRun(fetcher->performFetch(url("/body"), {})).wait()), "[]");
  EXPECT_EQ(text(FetchRun(fetcher->performFetch(url("/empty"), {})).wait()), "");
  // A 204 is a success in HTTP terms, yet it ends as noContent just like 404 and 500; here only a
  // 200 yields data, even when its body is empty.
  for (const char* path : {"/none", "/missing", "/broken"}) {
    EXPECT_EQ(FetchRun(fetcher->performFetch(url(path), {})).wait().error(), IPMErrors::noContent()) << path;
  }
  int port = 0;
  {
    // Borrows a port from a server that is destroyed at the end of the block, which leaves an
    // address where nobody should be listening.
    LoopbackHTTPServer closed;
    port = closed.port();
  }
  auto unreachable = *foundation::URL::string("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(FetchRun(fetcher->performFetch(unreachable, {})).wait().error(), IPMErrors::invalidData());
}

// The kinds stay those of the fetch contract; the cause tells a server that is down from one that
// answered junk, and the status of an answer that was not 200.
TEST_F(IPMContentHTTPFetcherTest, FailuresCarryTheirCause) {
  server.reply("/missing", 404, "no");
  server.reply("/broken", 500, "no");
  // Sends its text as it is, so that something other than a well-formed answer can reach the
  // client.
  HostileHTTPServer hostile;
  hostile.raw("/junk", "this is not HTTP\r\n\r\n");
  hostile.raw("/drop", "");
  int port = 0;
  {
    LoopbackHTTPServer closed;
    port = closed.port();
  }
  struct Case {
    std::string url;
    IPMErrors error;
    std::string domain;
    std::int64_t code;
  };
  // The two statuses share noContent and the three transport failures share invalidData; within
  // each group only the cause differs, for example 404 against 500.
  const Case cases[] = {
      {server.url("/missing"), IPMErrors::noContent(), kIPMContentHTTPStatusErrorDomain, 404},
      {server.url("/broken"), IPMErrors::noContent(), kIPMContentHTTPStatusErrorDomain, 500},
      {"http://127.0.0.1:" + std::to_string(port) + "/", IPMErrors::invalidData(), foundation::NSURLErrorDomain,
       foundation::URLError::cannotConnectToHost},
      {hostile.url("/junk"), IPMErrors::invalidData(), foundation::NSURLErrorDomain,
       foundation::URLError::badServerResponse},
      {hostile.url("/drop"), IPMErrors::invalidData(), foundation::NSURLErrorDomain,
       foundation::URLError::networkConnectionLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome outcome = FetchRun(fetcher->performFetch(*foundation::URL::string(c.url), {})).wait();
    const IPMErrors* error = outcome.ifFailure();
    // An ASSERT, because the pointer is dereferenced next; a null one ends the whole test, later
    // cases included.
    ASSERT_TRUE(error);
    // Holds although the actual error carries a cause, since errors compare by kind alone.
    EXPECT_EQ(*error, c.error);
    ASSERT_TRUE(error->cause());
    EXPECT_EQ(error->cause()->domain, c.domain);
    EXPECT_EQ(error->cause()->code, c.code);
    // Bridged, the cause is the underlying error.
    foundation::NSError bridged = error->nsError();
    ASSERT_TRUE(bridged.userInfo.count(foundation::NSUnderlyingErrorKey));
    // The cast names the exact stored type; any_cast throws if the entry holds anything other than
    // an AnyError.
    const auto& underlying = std::any_cast<const foundation::AnyError&>(
        bridged.userInfo.at(foundation::NSUnderlyingErrorKey));
    EXPECT_EQ(underlying.nsError().code, c.code);
  }
}

TEST_F(IPMContentHTTPFetcherTest, EachRunSendsOneGETWithTheHeaders) {
  server.reply("/content", 200, "ok");
  auto promise = fetcher->performFetch(url("/content"), {{"X-Product", "12"}, {"Accept-Language", "de"}});
  EXPECT_TRUE(server.requests().empty());  // nothing before the promise runs
  (void)FetchRun(promise).wait();
  (void)FetchRun(promise).wait();
  auto requests = server.requests();
  // Two runs of one promise give two requests. The second is the one inspected, which shows that
  // the headers are still there when a promise is run again.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_THAT(requests[1].values("X-Product"), ElementsAre("12"));
  EXPECT_THAT(requests[1].values("Accept-Language"), ElementsAre("de"));
  EXPECT_TRUE(requests[1].values("Cookie").empty());
}

// The content request carries exactly the counter cookies, and no Cookie header without them.
TEST_F(IPMContentHTTPFetcherTest, CarriesTheCounterCookies) {
  server.reply("/content", 200, "ok");
  // The fraction is deliberate: it shows that recorded times are cut to whole seconds and not
  // rounded up.
  auto clock = std::make_shared<testing::ManualTimeProvider>(1700000000.75);
  // The cookie storage and the manager read the same clock, so moving it on moves both.
  auto cookies = foundation::HTTPCookieStorage::create(std::nullopt, [clock] { return foundation::Date{clock->now}; });
  IPMContentCounterCookiesManager counters(std::make_shared<testsupport::RecordingContentLogger>(), clock, cookies);

  (void)FetchRun(fetcher->performFetch(url("/content"), counters.counterCookieRequestHeaders())).wait();
  counters.recordCounterEvent(IPMContentEventTypes::view, {IPMContentCounter{"daily", 86400, 3, std::nullopt}});
  clock->now = 1700000010.2;
  counters.recordCounterEvent(IPMContentEventTypes::view, {IPMContentCounter{"daily", 86400, 3, std::nullopt}});
  counters.recordCounterEvent(IPMContentEventTypes::close, {IPMContentCounter{"once", 60, 1, std::nullopt}});
  (void)FetchRun(fetcher->performFetch(url("/content"), counters.counterCookieRequestHeaders())).wait();

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].values("Cookie").empty());
  // The views at 1700000000.75 and 1700000010.2 become 1700000000 and 1700000010, joined by a
  // comma in one cookie. The close event gets its own cookie, and both travel in a single header.
  EXPECT_THAT(requests[1].values("Cookie"),
              ElementsAre("ViewCounter_view_daily=1700000000,1700000010; ViewCounter_close_once=1700000010"));
}

TEST_F(IPMContentHTTPFetcherTest, AStalledServerFailsAfterTheIdleTime) {
  server.hold("/stall");
  // The short limit of 0.3 makes the held request fail soon instead of keeping the test waiting.
  auto quick = IPMContentHTTPFetcher::create(foundation::URLSession::shared(), 0.3);
  EXPECT_EQ(FetchRun(quick->performFetch(url("/stall"), {})).wait().error(), IPMErrors::invalidData());
}

TEST_F(IPMContentHTTPFetcherTest, ANewFetchCancelsTheRunningOne) {
  server.hold("/stall");
  server.reply("/content", 200, "fresh");
  FetchRun first(fetcher->performFetch(url("/stall"), {}));
  // Makes sure the first request has reached the server, so that the second fetch meets one that
  // is really in progress.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  FetchRun second(fetcher->performFetch(url("/content"), {}));
  EXPECT_EQ(first.wait().error(), IPMErrors::invalidData());
  EXPECT_EQ(text(second.wait()), "fresh");
}

// The cancelled first task completes after the second became current; the third must still be able to
// cancel the second.
TEST_F(IPMContentHTTPFetcherTest, ALateCancelledTaskLeavesItsSuccessorCancellable) {
  server.hold("/stall");
  server.reply("/content", 200, "third");
  FetchRun first(fetcher->performFetch(url("/stall"), {}));
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 1; }));
  FetchRun second(fetcher->performFetch(url("/stall"), {}));
  // Waiting here puts the first task's completion before the third fetch. If that completion
  // cleared the record of the current task without checking whose it was, the third fetch would
  // find nothing to cancel and the second would stay held.
  EXPECT_EQ(first.wait().error(), IPMErrors::invalidData());
  // The count goes to 2 because the cancelled first request is still included in it.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return server.heldCount() == 2; }));
  FetchRun third(fetcher->performFetch(url("/content"), {}));
  EXPECT_EQ(second.wait().error(), IPMErrors::invalidData());
  EXPECT_EQ(text(third.wait()), "third");
}

}  // namespace
}  // namespace ipmcontent
