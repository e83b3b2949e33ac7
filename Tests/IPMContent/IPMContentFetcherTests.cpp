#include "IPMContent/Implementation/Content/IPMContentFetcher.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentDisplayer.h"
#include "IPMContent/Implementation/Content/IPMContentMetadataValidator.h"
#include "IPMContentFakes.h"
#include "IPMContentRoadSupport.h"
#include "Tests/Support/LoopbackHTTPServer.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/RecordingContentLogger.h"
#include "Tests/Support/TempFolder.h"

namespace ipmcontent {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FixedDisplayers;
using testing::FixedURLBuilder;
using ::testing::IsEmpty;
using testing::ManualTimeProvider;
using testing::MemoryContentStorage;
using testing::PredicateValidator;
using testing::RecordingDisplay;
using testing::roadItem;
using testing::ScriptedDisplayer;
using testing::serverDocument;
using testing::testURL;
using testsupport::RecordingContentLogger;

using LoadResult = toolkit::Result<foundation::Unit, IPMErrors>;

constexpr double kStart = 1'700'000'000.0;
constexpr int kProduct = 7;
constexpr auto kPlacement = IPMContentPlacement::messages;

// The whole pipeline on its real parts: the content request goes to a server on the loopback interface
// through the shared URL session; the counters live in a cookie store of the test's own, on its clock.
class IPMContentFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override { server.reply("/content", 200, serverDocument(3), "application/json"); }

  std::shared_ptr<IPMContentFetcher> makeFetcher() {
    return IPMContentFetcher::create(storage, kPlacement, std::make_shared<PredicateValidator>(), display, urlBuilder,
                                     logger, clock, nullptr, cookieStore);
  }

  // Runs the promise and pumps the main loop until it has settled.
  static LoadResult run(const std::shared_ptr<IPMContentFetcher::LoadPromise>& promise) {
    std::optional<LoadResult> outcome;
    promise->finally(dispatch::DispatchQueue::main(), [&](LoadResult result) { outcome.emplace(std::move(result)); });
    testsupport::pumpUntil([&] { return outcome.has_value(); });
    return outcome.value_or(LoadResult::failure(IPMErrors::invalidRequest()));
  }
  static std::optional<IPMErrors> failure(const LoadResult& result) {
    if (const IPMErrors* error = result.ifFailure()) return *error;
    return std::nullopt;
  }
  std::optional<double> storedLastFetch() const {
    return storage->double_(IPMContentFetcher::lastFetchKey(kPlacement));
  }
  std::optional<IPMContentCacheContent> record() { return IPMContentCache(clock, storage).cachedContent(kPlacement); }
  std::size_t contentRequests() const {
    std::size_t count = 0;
    for (const auto& request : server.requests()) count += request.path == "/content";
    return count;
  }

  testsupport::LoopbackHTTPServer server;
  std::shared_ptr<ManualTimeProvider> clock = std::make_shared<ManualTimeProvider>(kStart);
  std::shared_ptr<foundation::HTTPCookieStorage> cookieStore = foundation::HTTPCookieStorage::create(
      std::nullopt, [clock = clock] { return foundation::Date{clock->now}; });
  std::shared_ptr<MemoryContentStorage> storage = std::make_shared<MemoryContentStorage>();
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
  std::shared_ptr<FixedURLBuilder> urlBuilder = std::make_shared<FixedURLBuilder>(testURL(server.url("/content")));
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
};

TEST_F(IPMContentFetcherTest, AFetchIsParsedSelectedCachedCountedAndShownOnTheMainQueue) {
  auto fetcher = makeFetcher();
  auto promise = fetcher->loadContent(kProduct);
  EXPECT_EQ(server.requests().size(), 0u);  // nothing happens before the promise runs
  EXPECT_FALSE(failure(run(promise)));

  // At most two items, by priority.
  const auto shown = display->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_THAT(shown[0].texts, ElementsAre("item 0", "item 1"));
  EXPECT_TRUE(shown[0].onMain);
  const auto cached = record();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->product, kProduct);
  EXPECT_EQ(cached->timestamp, kStart);
  EXPECT_THAT(testing::texts(cached->data), ElementsAre("item 0", "item 1"));
  EXPECT_EQ(storedLastFetch(), kStart);
  const std::string url = server.url("/content");
  EXPECT_THAT(logger->messages(), Contains("Fetching IPM content from " + url));
  EXPECT_THAT(logger->messages(), Contains("Cookie headers [:]"));
  EXPECT_THAT(logger->messages(), Contains("Sending fetched content for display"));

  // The download counter of the shown items went into a cookie, which the next request carries (both
  // items name the same counter, and one call records it once).
  clock->advance(IPMContentFetcher::kRefetchInterval);
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct + 1))));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0].values("Cookie"), IsEmpty());
  const std::string downloads = IPMContentCounterCookiesManager::cookieName(IPMContentEventTypes::download,
                                                                            IPMContentCounter{"downloads", 0, {}, {}});
  EXPECT_THAT(requests[1].values("Cookie"), ElementsAre(downloads + "=1700000000"));
}

// The stored last attempt, relative to now, against the 900-second interval; a too-early call sends
// nothing to the server.
TEST_F(IPMContentFetcherTest, TheRefetchIntervalCountsFromTheStoredLastAttempt) {
  struct Case {
    std::optional<double> lastAttempt;
    bool fetches;
  };
  const Case cases[] = {
      {std::nullopt, true}, {-1, false}, {-899.5, false}, {-900, true},
      {-5000, true},        {0, false},  {+60, true},  // a last attempt in the future does not block fetches
  };
  for (const auto& c : cases) {
    storage = std::make_shared<MemoryContentStorage>();
    if (c.lastAttempt) storage->setDouble(kStart + *c.lastAttempt, IPMContentFetcher::lastFetchKey(kPlacement));
    logger->clear();
    const std::size_t before = contentRequests();
    auto fetcher = makeFetcher();
    auto result = run(fetcher->loadContent(kProduct));
    const std::string label = c.lastAttempt ? std::to_string(*c.lastAttempt) : "none";
    EXPECT_EQ(contentRequests() - before, c.fetches ? 1u : 0u) << label;
    if (c.fetches) {
      EXPECT_FALSE(failure(result)) << label;
      EXPECT_EQ(storedLastFetch(), kStart) << label;
    } else {
      EXPECT_EQ(failure(result), IPMErrors::tooEarly()) << label;
      EXPECT_THAT(logger->messages(), ElementsAre("Not yet time for refetch")) << label;
    }
  }
}

TEST_F(IPMContentFetcherTest, TheCacheAnswersTheSameProductAndEveryFailedAttemptCounts) {
  auto fetcher = makeFetcher();
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));

  // Another product within the interval: too early, and the record stays.
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::tooEarly());
  // The same product within the interval: the cache answers, without a request.
  clock->advance(10);
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));
  EXPECT_EQ(contentRequests(), 1u);
  ASSERT_EQ(display->shown().size(), 2u);
  EXPECT_THAT(display->shown()[1].texts, ElementsAre("item 0", "item 1"));
  EXPECT_THAT(logger->messages(), Contains("Using content from cache"));
  EXPECT_EQ(storedLastFetch(), kStart);

  struct Failing {
    std::function<void()> arrange;
    IPMErrors error;
  };
  const Failing failures[] = {
      {[&] { server.reply("/content", 404, "gone"); }, IPMErrors::noContent()},
      {[&] { server.reply("/content", 200, "not json"); }, IPMErrors::invalidData()},
      // Nobody listens there: no HTTP answer at all.
      {[&] { urlBuilder->set(testURL("http://127.0.0.1:1/content")); }, IPMErrors::invalidData()},
      {[&] { urlBuilder->set(std::nullopt); }, IPMErrors::invalidRequest()},
  };
  for (const auto& f : failures) {
    f.arrange();
    clock->advance(IPMContentFetcher::kRefetchInterval);
    EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), f.error);
    EXPECT_EQ(storedLastFetch(), clock->now.load());
    EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::tooEarly());
  }
  // The failures left the record of the first product in place and showed nothing new.
  EXPECT_EQ(record()->product, kProduct);
  EXPECT_EQ(display->shown().size(), 2u);
  EXPECT_EQ(contentRequests(), 3u);
}

// A failed fetch keeps its kind, carries its cause to the host, and logs it as a warning.
TEST_F(IPMContentFetcherTest, AFailedFetchCarriesAndLogsItsCause) {
  struct Case {
    std::function<void()> arrange;
    IPMErrors error;
    std::int64_t cause;
    std::string logged;
  };
  const Case cases[] = {
      {[&] { server.reply("/content", 500, "down for maintenance"); }, IPMErrors::noContent(), 500, "HTTP status 500"},
      {[&] { urlBuilder->set(testURL("http://127.0.0.1:1/content")); }, IPMErrors::invalidData(),
       foundation::URLError::cannotConnectToHost, "Code=-1004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    c.arrange();
    logger->clear();
    clock->advance(IPMContentFetcher::kRefetchInterval);
    const LoadResult result = run(makeFetcher()->loadContent(kProduct));
    const IPMErrors* error = result.ifFailure();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, c.error);
    ASSERT_TRUE(error->cause());
    EXPECT_EQ(error->cause()->code, c.cause);
    std::vector<std::string> warnings;
    for (const auto& line : logger->lines()) {
      if (line.level == IPMLogLevel::warning) warnings.push_back(line.message);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], ::testing::HasSubstr(c.logged));
    EXPECT_THAT(warnings[0], ::testing::HasSubstr(error->description()));
  }
}

// The record of the requested product by its age, with the last attempt a moment ago.
TEST_F(IPMContentFetcherTest, ARecordOlderThanADayIsNeitherShownNorKept) {
  for (const double age : {IPMContentCache::kValidity, IPMContentCache::kValidity + 1}) {
    const bool fresh = age <= IPMContentCache::kValidity;
    storage = std::make_shared<MemoryContentStorage>();
    display = std::make_shared<RecordingDisplay>();
    clock->now = kStart;
    IPMContentCache(clock, storage).storeCachedContent({roadItem("old")}, kProduct, kPlacement);
    clock->advance(age);
    storage->setDouble(clock->now.load() - 10, IPMContentFetcher::lastFetchKey(kPlacement));

    const auto result = run(makeFetcher()->loadContent(kProduct));
    EXPECT_EQ(failure(result), fresh ? std::nullopt : std::optional(IPMErrors::tooEarly())) << age;
    EXPECT_EQ(display->shown().size(), fresh ? 1u : 0u) << age;
    EXPECT_EQ(storage->contains(IPMContentCache::cacheKey(kPlacement)), fresh) << age;
  }
  EXPECT_EQ(contentRequests(), 0u);
}

TEST_F(IPMContentFetcherTest, AnEmptySelectionIsCachedAndShownEmpty) {
  server.reply("/content", 200, "[]", "application/json");
  EXPECT_FALSE(failure(run(makeFetcher()->loadContent(kProduct))));
  ASSERT_EQ(display->shown().size(), 1u);
  EXPECT_THAT(display->shown()[0].texts, IsEmpty());
  EXPECT_THAT(record()->data, IsEmpty());
  EXPECT_THAT(cookieStore->cookies(), IsEmpty());
}

TEST_F(IPMContentFetcherTest, AProductChangeDropsOnlyAnotherProductsRecord) {
  auto fetcher = makeFetcher();
  IPMContentCache(clock, storage).storeCachedContent({roadItem("A")}, kProduct, kPlacement);
  fetcher->handleProductChange(kProduct);
  EXPECT_TRUE(record());
  EXPECT_THAT(display->cleared(), IsEmpty());

  fetcher->handleProductChange(kProduct + 1);
  EXPECT_FALSE(record());
  EXPECT_FALSE(storage->contains(IPMContentCache::cacheKey(kPlacement)));
  EXPECT_THAT(display->cleared(), ElementsAre(kPlacement));
  fetcher->handleProductChange(kProduct + 2);  // no record: nothing to clear
  EXPECT_EQ(display->cleared().size(), 1u);
  EXPECT_FALSE(storedLastFetch());
}

class IPMContentFetcherDiagnosticTest : public IPMContentFetcherTest {
 protected:
  testsupport::TempFolder temporary{"ipm-fetcher"};
  std::filesystem::path folder = temporary.path();
};

TEST_F(IPMContentFetcherDiagnosticTest, LoadsFromAFileWithoutTouchingTheInterval) {
  const auto file = folder / "content.json";
  std::ofstream(file) << serverDocument(1);
  auto fetcher = makeFetcher();

  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct, foundation::URL::fileURLWithPath((folder / "missing").string()),
                                             std::nullopt))),
            IPMErrors::invalidData());
  EXPECT_FALSE(
      failure(run(fetcher->loadContent(kProduct, foundation::URL::fileURLWithPath(file.string()), std::nullopt))));
  ASSERT_EQ(display->shown().size(), 1u);
  EXPECT_THAT(display->shown()[0].texts, ElementsAre("item 0"));
  EXPECT_TRUE(display->shown()[0].onMain);
  EXPECT_EQ(record()->product, kProduct);
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_THAT(cookieStore->cookies(), IsEmpty());  // no download counters
  EXPECT_FALSE(storedLastFetch());
  EXPECT_EQ(logger->lines().back().functionName, "loadContent(withProduct:from:debug:)");
}

TEST_F(IPMContentFetcherDiagnosticTest, AWebLoadDumpsTheAnswerAndGoesOnWhenItCannot) {
  server.reply("/other", 200, serverDocument(1), "application/json");
  auto fetcher = makeFetcher();
  const auto dumpFile = folder / "dump.json";
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct, testURL(server.url("/other")),
                                                foundation::URL::fileURLWithPath(dumpFile.string())))));
  std::ifstream dumped(dumpFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dumped), {}), serverDocument(1));

  // A dump into a missing folder is logged, and the load still succeeds (from the server this time).
  EXPECT_FALSE(failure(run(fetcher->loadContent(
      kProduct, std::nullopt, foundation::URL::fileURLWithPath((folder / "no" / "such" / "file").string())))));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/other");
  EXPECT_EQ(requests[1].path, "/content");
  EXPECT_EQ(display->shown().size(), 2u);
  bool loggedDump = false;
  for (const auto& line : logger->lines()) {
    if (line.functionName == "dump(data:to:)") {
      loggedDump = true;
      EXPECT_EQ(line.level, IPMLogLevel::debug);
      EXPECT_EQ(line.message.rfind("Error dumping data ", 0), 0u) << line.message;
    }
  }
  EXPECT_TRUE(loggedDump);
  EXPECT_FALSE(storedLastFetch());
}

// The host's displayers vote in the selection and take the chosen items: the first has no opinion on
// the first item, which the second then rejects, so the second and third items are shown.
TEST_F(IPMContentFetcherTest, TheDisplayersVoteOnWhatIsSelectedAndTakeWhatIsShown) {
  auto journal = std::make_shared<std::vector<std::string>>();
  auto first = std::make_shared<ScriptedDisplayer>("first", journal, std::nullopt, std::vector<std::string>{"item 1"});
  first->opine("item 1", true);
  first->opine("item 2", true);
  auto second = std::make_shared<ScriptedDisplayer>("second", journal, false, std::vector<std::string>{"item 2"});
  auto features = std::make_shared<FixedDisplayers>(
      std::vector<std::shared_ptr<IPMContentMetadataDisplayer>>{first, second});
  auto fetcher = IPMContentFetcher::create(storage, kPlacement, std::make_shared<IPMContentMetadataValidator>(features),
                                           std::make_shared<IPMContentDisplayer>(features, storage, logger), urlBuilder,
                                           logger, clock, nullptr, cookieStore);

  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));
  const auto cached = record();
  ASSERT_TRUE(cached);
  EXPECT_THAT(testing::texts(cached->data), ElementsAre("item 1", "item 2"));
  ASSERT_EQ(cached->data.size(), 2u);
  EXPECT_THAT(testing::names(*(*first->storage())[kPlacement]), ElementsAre(cached->data[0].uniqueId()));
  EXPECT_THAT(testing::names(*(*second->storage())[kPlacement]), ElementsAre(cached->data[1].uniqueId()));

  // A product change clears what every displayer shows.
  fetcher->handleProductChange(kProduct + 1);
  EXPECT_THAT(testing::names(*(*first->storage())[kPlacement]), IsEmpty());
  EXPECT_THAT(testing::names(*(*second->storage())[kPlacement]), IsEmpty());
  EXPECT_FALSE(record());
}

}  // namespace
}  // namespace ipmcontent
