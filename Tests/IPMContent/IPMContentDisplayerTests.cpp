#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataOperator.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"
#include "IPMContentFakes.h"
#include "IPMContentRoadSupport.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using testing::context;
using ::testing::ElementsAre;
using testing::FixedDisplayers;
using ::testing::IsEmpty;
using testing::ManualTimeProvider;
using testing::MemoryContentStorage;
using testing::names;
using testing::RecordingTracking;
using testing::roadItem;
using testing::ScriptedDisplayer;
using testing::testURL;
using testsupport::RecordingContentLogger;

using Journal = std::shared_ptr<std::vector<std::string>>;

TEST(IPMContentMetadataValidatorTest, TheFirstOpinionDecides) {
  struct Case {
    std::vector<std::optional<bool>> votes;
    bool valid;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {{}, false, {}},
      {{std::nullopt, std::nullopt}, false, {"0: isValid A", "1: isValid A"}},
      {{std::nullopt, false}, false, {"0: isValid A", "1: isValid A"}},
      {{std::nullopt, true}, true, {"0: isValid A", "1: isValid A"}},
      {{false, true}, false, {"0: isValid A"}},
      {{true, false, std::nullopt}, true, {"0: isValid A"}},
  };
  for (const auto& c : cases) {
    auto journal = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers;
    for (std::size_t i = 0; i < c.votes.size(); ++i) {
      displayers.push_back(std::make_shared<ScriptedDisplayer>(std::to_string(i), journal, c.votes[i]));
    }
    IPMContentMetadataValidator validator(std::make_shared<FixedDisplayers>(displayers));
    EXPECT_EQ(validator.isValid(roadItem("A")), c.valid) << c.votes.size() << " displayers";
    EXPECT_EQ(*journal, c.asked);
  }
}

class IPMContentDisplayerTest : public ::testing::Test {
 protected:
  IPMContentDisplayer makeDisplayer(std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers) {
    return IPMContentDisplayer(std::make_shared<FixedDisplayers>(std::move(displayers)), counters, cache, logger,
                               tracking);
  }
  // The names of the counter cookies, with the times each lists.
  std::map<std::string, std::string> counterCookies() const {
    std::map<std::string, std::string> result;
    for (const auto& cookie : cookieStore->cookies()) result[cookie.name()] = cookie.value();
    return result;
  }
  std::vector<std::string> cachedIds() {
    std::vector<std::string> ids;
    if (auto record = cache->cachedContent(IPMContentPlacement::messages)) {
      for (const auto& item : record->data) ids.push_back(item.uniqueId());
    }
    return ids;
  }

  Journal journal = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<ManualTimeProvider> clock = std::make_shared<ManualTimeProvider>(1'700'000'000.0);
  std::shared_ptr<foundation::HTTPCookieStorage> cookieStore = foundation::HTTPCookieStorage::create(
      std::nullopt, [clock = clock] { return foundation::Date{clock->now}; });
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
  std::shared_ptr<IPMContentCounterCookiesManager> counters = std::make_shared<IPMContentCounterCookiesManager>(
      logger, clock, cookieStore);
  std::shared_ptr<MemoryContentStorage> storage = std::make_shared<MemoryContentStorage>();
  std::shared_ptr<IPMContentCache> cache = std::make_shared<IPMContentCache>(clock, storage);
  std::shared_ptr<RecordingTracking> tracking = std::make_shared<RecordingTracking>();
};

// Three items, two displayers: the first takes only "A", the second only "B", nobody takes "C".
TEST_F(IPMContentDisplayerTest, ItemsGoToTheFirstDisplayerThatTakesThem) {
  auto first = std::make_shared<ScriptedDisplayer>("first", journal, true, std::vector<std::string>{"A"});
  auto second = std::make_shared<ScriptedDisplayer>("second", journal, true, std::vector<std::string>{"B"});
  makeDisplayer({first, second}).display({roadItem("A"), roadItem("B"), roadItem("C")}, IPMContentPlacement::messages);

  EXPECT_THAT(*journal, ElementsAre("first: willDisplay messages", "second: willDisplay messages", "first: display A",
                                    "first: display B", "second: display B", "first: display C", "second: display C",
                                    "first: didDisplay messages", "second: didDisplay messages"));
  EXPECT_THAT(names(*first->storage()->operator[](IPMContentPlacement::messages)), ElementsAre("A"));
  EXPECT_THAT(names(*second->storage()->operator[](IPMContentPlacement::messages)), ElementsAre("B"));
  ASSERT_EQ(first->operators().size(), 1u);
  ASSERT_EQ(second->operators().size(), 1u);
  // Each taker's operator stands for its own item: removing one rewrites the record with the others.
  cache->storeCachedContent({roadItem("A"), roadItem("B"), roadItem("C")}, 1, IPMContentPlacement::messages);
  second->operators()[0]->remove();
  EXPECT_THAT(cachedIds(), ElementsAre("A", "C"));
  first->operators()[0]->remove();
  EXPECT_THAT(cachedIds(), ElementsAre("C"));
}

TEST_F(IPMContentDisplayerTest, AnEmptyListStillFramesTheOffer) {
  auto only = std::make_shared<ScriptedDisplayer>("only", journal);
  makeDisplayer({only}).display({}, IPMContentPlacement::dashboard);
  EXPECT_THAT(*journal, ElementsAre("only: willDisplay dashboard", "only: didDisplay dashboard"));
  makeDisplayer({}).display({roadItem("A")}, IPMContentPlacement::dashboard);  // nobody to take it
  EXPECT_EQ(journal->size(), 2u);
}

TEST_F(IPMContentDisplayerTest, ClearEmptiesThePlacementInEveryDisplayersStorage) {
  auto first = std::make_shared<ScriptedDisplayer>("first", journal);
  auto second = std::make_shared<ScriptedDisplayer>("second", journal);
  for (const auto& displayer : {first, second}) {
    displayer->concreteStorage()->impl(IPMContentPlacement::dashboard)->insert(context("d"), roadItem("d"));
    displayer->concreteStorage()->impl(IPMContentPlacement::messages)->insert(context("m"), roadItem("m"));
  }
  makeDisplayer({first, second}).clear(IPMContentPlacement::dashboard);
  for (const auto& displayer : {first, second}) {
    EXPECT_THAT(names(*(*displayer->storage())[IPMContentPlacement::dashboard]), IsEmpty());
    EXPECT_THAT(names(*(*displayer->storage())[IPMContentPlacement::messages]), ElementsAre("m"));
  }
}

class IPMContentMetadataOperatorTest : public IPMContentDisplayerTest {
 protected:
  IPMContentMetadataOperator makeOperator(IPMContentCounters itemCounters) {
    IPMContentEventTracking addresses;
    addresses.onView = {testURL("https://t.example/v1"), testURL("http://t.example/v2")};
    addresses.onAction = {testURL("https://t.example/a")};
    addresses.onClose = {testURL("javascript:alert(1)"), testURL("/relative"), testURL("file:///etc/passwd"),
                         testURL("HTTPS://t.example/c")};
    return IPMContentMetadataOperator(
        cache, counters, roadItem("A", 1, IPMContentPlacement::messages, std::move(itemCounters), addresses), logger,
        tracking);
  }
  static IPMContentCounter counter(std::string name) {
    return IPMContentCounter{std::move(name), 600, 5, std::nullopt};
  }
  static std::string cookie(IPMContentEventTypes event, const std::string& name) {
    return IPMContentCounterCookiesManager::cookieName(event, counter(name));
  }
};

TEST_F(IPMContentMetadataOperatorTest, ReportRecordsTheEventsCountersAndRequestsItsAddresses) {
  auto operator_ = makeOperator(
      {{IPMContentEventTypes::view, {counter("v1"), counter("v2")}}, {IPMContentEventTypes::download, {counter("d")}}});
  operator_.report(IPMContentEventTypes::download);
  EXPECT_THAT(tracking->requested(), IsEmpty());
  operator_.report(IPMContentEventTypes::view);
  EXPECT_THAT(tracking->requested(), ElementsAre("https://t.example/v1", "http://t.example/v2"));
  // No counters for the action: only its address.
  operator_.report(IPMContentEventTypes::action);
  EXPECT_THAT(tracking->requested().back(), "https://t.example/a");

  using Cookies = std::map<std::string, std::string>;
  EXPECT_EQ(counterCookies(), (Cookies{{cookie(IPMContentEventTypes::download, "d"), "1700000000"},
                                       {cookie(IPMContentEventTypes::view, "v1"), "1700000000"},
                                       {cookie(IPMContentEventTypes::view, "v2"), "1700000000"}}));
  for (const auto& line : logger->lines()) EXPECT_NE(line.level, IPMLogLevel::warning) << line.message;
}

TEST_F(IPMContentMetadataOperatorTest, OnlyAbsoluteWebAddressesAreRequested) {
  makeOperator({}).report(IPMContentEventTypes::close);
  EXPECT_THAT(tracking->requested(), ElementsAre("HTTPS://t.example/c"));
  const auto lines = logger->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, IPMLogLevel::warning);
  EXPECT_EQ(lines[0].functionName, "report");
  EXPECT_EQ(lines[0].message, "Tracking address skipped javascript:alert(1)");
  EXPECT_EQ(lines[2].message, "Tracking address skipped file:///etc/passwd");
  EXPECT_THAT(cookieStore->cookies(), IsEmpty());
}

// Tracking on the shared URL session against a loopback server: a GET per address of each reported
// event, where an address that fails (an error status, nobody listening) does not hold back the others.
// The server meets one request at a time: the loopback server's library races with itself under the
// thread sanitizer when two of its workers answer at once.
TEST_F(IPMContentMetadataOperatorTest, TrackingRequestsReachTheServerDespiteAFailingAddress) {
  testsupport::LoopbackHTTPServer server;
  server.reply("/view", 204);
  server.reply("/action", 500, "broken");
  server.reply("/close", 200, "ignored");
  IPMContentEventTracking addresses;
  addresses.onView = {testURL("http://127.0.0.1:1/unreachable"), testURL(server.url("/view"))};
  addresses.onAction = {testURL(server.url("/action"))};
  addresses.onClose = {testURL(server.url("/close"))};
  IPMContentMetadataOperator operator_(cache, counters, roadItem("A", 1, IPMContentPlacement::messages, {}, addresses),
                                       logger, std::make_shared<detail::IPMContentURLSessionTracking>());
  std::size_t expected = 0;
  for (const auto event : {IPMContentEventTypes::view, IPMContentEventTypes::download, IPMContentEventTypes::action,
                           IPMContentEventTypes::close}) {
    operator_.report(event);
    if (event != IPMContentEventTypes::download) ++expected;  // a download has no addresses
    ASSERT_TRUE(testsupport::pumpUntil([&] { return server.requests().size() >= expected; }))
        << foundation::rawValue(event);
  }
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_THAT(request.values("Cookie"), IsEmpty());
    paths.push_back(request.path);
  }
  EXPECT_THAT(paths, ElementsAre("/view", "/action", "/close"));
}

}  // namespace
}  // namespace ipmcontent
