#include "IPMContent/Implementation/Content/IPMContentFetcher.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "IPMContentRoadSupport.h"
#include "IPMContentTestSupport.h"
#include "Tests/Support/MainLoopPump.h"

namespace ipmcontent {
namespace {

using testing::bytes;
using testing::FixedURLBuilder;
using testing::ManualClock;
using testing::MemoryCache;
using testing::MemoryStorage;
using testing::RecordingCounters;
using testing::RecordingDisplay;
using testing::RecordingLogger;
using testing::roadItem;
using testing::ScriptedHTTPFetcher;
using testing::serverDocument;
using testing::testURL;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Outcome = ScriptedHTTPFetcher::Outcome;
using LoadResult = toolkit::Result<foundation::Unit, IPMErrors>;

constexpr double kStart = 1'700'000'000.0;
constexpr int kProduct = 7;

// Every item is valid; the recording counter manager then keeps them all.
struct AcceptAll final : IPMContentMetadataValidating {
  bool isValid(const IPMContentMetadata&) const override { return true; }
};

class IPMContentFetcherTest : public ::testing::Test {
 protected:
  std::shared_ptr<IPMContentFetcher> makeFetcher(std::vector<Outcome> outcomes = {Outcome::success(bytes(serverDocument(2)))}) {
    http = std::make_shared<ScriptedHTTPFetcher>(std::move(outcomes));
    IPMContentFetcher::Parts parts{clock, counters, cache, http, std::make_shared<IPMContentParser>(logger)};
    return IPMContentFetcher::create(storage, IPMContentPlacement::messages, std::make_shared<AcceptAll>(), display,
                                     urlBuilder, logger, parts);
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
    return storage->double_(IPMContentFetcher::lastFetchKey(IPMContentPlacement::messages));
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
  std::shared_ptr<RecordingCounters> counters = std::make_shared<RecordingCounters>();
  std::shared_ptr<MemoryCache> cache = std::make_shared<MemoryCache>(clock);
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
  std::shared_ptr<FixedURLBuilder> urlBuilder = std::make_shared<FixedURLBuilder>(testURL("https://ipm.example/c?p=1"));
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
  std::shared_ptr<ScriptedHTTPFetcher> http;
};

TEST_F(IPMContentFetcherTest, AFetchIsSelectedCachedCountedAndShownOnTheMainQueue) {
  auto fetcher = makeFetcher();
  auto promise = fetcher->loadContent(kProduct);
  EXPECT_THAT(http->requests(), IsEmpty());  // nothing happens before the promise runs
  EXPECT_FALSE(failure(run(promise)));

  EXPECT_THAT(http->requests(), ElementsAre("https://ipm.example/c?p=1"));
  const auto shown = display->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_THAT(shown[0].texts, ElementsAre("item 0", "item 1"));
  EXPECT_TRUE(shown[0].onMain);
  const auto record = cache->cachedContent(IPMContentPlacement::messages);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->product, kProduct);
  EXPECT_EQ(record->timestamp, kStart);
  EXPECT_THAT(testing::texts(record->data), ElementsAre("item 0", "item 1"));
  // The download counters of both items, in one call.
  const auto recorded = counters->recorded();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].event, IPMContentEventTypes::download);
  EXPECT_THAT(recorded[0].names, ElementsAre("downloads", "downloads"));
  EXPECT_EQ(storedLastFetch(), kStart);
  EXPECT_THAT(logger->messages(), Contains("Fetching IPM content from https://ipm.example/c?p=1"));
  EXPECT_THAT(logger->messages(), Contains("Cookie headers [:]"));
  EXPECT_THAT(logger->messages(), Contains("Sending fetched content for display"));
}

// The stored last attempt, relative to now, against the 900-second interval.
TEST_F(IPMContentFetcherTest, TheRefetchIntervalCountsFromTheStoredLastAttempt) {
  struct Case {
    std::optional<double> lastAttempt;
    bool fetches;
  };
  const Case cases[] = {
      {std::nullopt, true}, {-1, false}, {-899.5, false}, {-900, true}, {-5000, true},
      {0, false},          {+60, true},  // a last attempt in the future does not block fetches
  };
  for (const auto& c : cases) {
    storage = std::make_shared<MemoryStorage>();
    cache = std::make_shared<MemoryCache>(clock);
    if (c.lastAttempt) storage->setDouble(kStart + *c.lastAttempt, IPMContentFetcher::lastFetchKey(IPMContentPlacement::messages));
    logger->clear();
    auto fetcher = makeFetcher();
    auto result = run(fetcher->loadContent(kProduct));
    const std::string label = c.lastAttempt ? std::to_string(*c.lastAttempt) : "none";
    EXPECT_EQ(http->requests().size(), c.fetches ? 1u : 0u) << label;
    if (c.fetches) {
      EXPECT_FALSE(failure(result)) << label;
      EXPECT_EQ(storedLastFetch(), kStart) << label;
    } else {
      EXPECT_EQ(failure(result), IPMErrors::tooEarly()) << label;
      EXPECT_THAT(logger->messages(), ElementsAre("Not yet time for refetch")) << label;
    }
  }
}

TEST_F(IPMContentFetcherTest, EveryFailedAttemptCountsAndTheCacheStillAnswers) {
  auto fetcher = makeFetcher({Outcome::success(bytes(serverDocument(1))), Outcome::failure(IPMErrors::noContent()),
                              Outcome::success(bytes("not json"))});
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));

  // Another product within the interval: too early, and its record stays.
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::tooEarly());
  // The same product within the interval: the cache answers, without a request or a counter.
  clock->advance(10);
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));
  EXPECT_EQ(http->requests().size(), 1u);
  EXPECT_EQ(display->shown().size(), 2u);
  EXPECT_EQ(counters->recorded().size(), 1u);
  EXPECT_EQ(storedLastFetch(), kStart);

  clock->advance(900);
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::noContent());
  EXPECT_EQ(storedLastFetch(), kStart + 910);
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::tooEarly());
  clock->advance(900);
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::invalidData());
  EXPECT_EQ(storedLastFetch(), kStart + 1810);
  // A failed fetch left the record of the first product in place and showed nothing new.
  EXPECT_EQ(cache->cachedContent(IPMContentPlacement::messages)->product, kProduct);
  EXPECT_EQ(display->shown().size(), 2u);

  // A failing address builder is an attempt too.
  urlBuilder->set(std::nullopt);
  clock->advance(900);
  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct + 1))), IPMErrors::invalidRequest());
  EXPECT_EQ(storedLastFetch(), kStart + 2710);
  EXPECT_EQ(http->requests().size(), 3u);
}

TEST_F(IPMContentFetcherTest, AnEmptySelectionIsCachedAndShownEmpty) {
  auto fetcher = makeFetcher({Outcome::success(bytes("[]"))});
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct))));
  ASSERT_EQ(display->shown().size(), 1u);
  EXPECT_THAT(display->shown()[0].texts, IsEmpty());
  EXPECT_THAT(cache->cachedContent(IPMContentPlacement::messages)->data, IsEmpty());
  EXPECT_THAT(counters->recorded(), IsEmpty());
}

TEST_F(IPMContentFetcherTest, AProductChangeDropsOnlyAnotherProductsRecord) {
  auto fetcher = makeFetcher();
  cache->storeCachedContent({roadItem("A")}, kProduct, IPMContentPlacement::messages);
  fetcher->handleProductChange(kProduct);
  EXPECT_TRUE(cache->cachedContent(IPMContentPlacement::messages));
  EXPECT_THAT(display->cleared(), IsEmpty());

  fetcher->handleProductChange(kProduct + 1);
  EXPECT_FALSE(cache->cachedContent(IPMContentPlacement::messages));
  EXPECT_THAT(display->cleared(), ElementsAre(IPMContentPlacement::messages));
  fetcher->handleProductChange(kProduct + 2);  // no record: nothing to clear
  EXPECT_EQ(display->cleared().size(), 1u);
  EXPECT_FALSE(storedLastFetch());
}

class IPMContentFetcherDiagnosticTest : public IPMContentFetcherTest {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("ipm-fetcher-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(IPMContentFetcherDiagnosticTest, LoadsFromAFileWithoutTouchingTheInterval) {
  const auto file = folder / "content.json";
  std::ofstream(file) << serverDocument(3);
  auto fetcher = makeFetcher();

  EXPECT_EQ(failure(run(fetcher->loadContent(kProduct, foundation::URL::fileURLWithPath((folder / "missing").string()),
                                             std::nullopt))),
            IPMErrors::invalidData());
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct, foundation::URL::fileURLWithPath(file.string()), std::nullopt))));
  ASSERT_EQ(display->shown().size(), 1u);
  EXPECT_THAT(display->shown()[0].texts, ElementsAre("item 0", "item 1", "item 2"));
  EXPECT_TRUE(display->shown()[0].onMain);
  EXPECT_EQ(cache->cachedContent(IPMContentPlacement::messages)->product, kProduct);
  EXPECT_THAT(http->requests(), IsEmpty());
  EXPECT_THAT(counters->recorded(), IsEmpty());
  EXPECT_FALSE(storedLastFetch());
  EXPECT_EQ(logger->lines().back().functionName, "loadContent(withProduct:from:debug:)");
}

TEST_F(IPMContentFetcherDiagnosticTest, AWebLoadDumpsTheAnswerAndGoesOnWhenItCannot) {
  auto fetcher = makeFetcher({Outcome::success(bytes(serverDocument(1)))});
  const auto dumpFile = folder / "dump.json";
  EXPECT_FALSE(failure(run(fetcher->loadContent(kProduct, testURL("https://other.example/x"),
                                                foundation::URL::fileURLWithPath(dumpFile.string())))));
  std::ifstream dumped(dumpFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dumped), {}), serverDocument(1));

  // A dump into a missing folder is logged, and the load still succeeds (from the server this time).
  EXPECT_FALSE(failure(run(fetcher->loadContent(
      kProduct, std::nullopt, foundation::URL::fileURLWithPath((folder / "no" / "such" / "file").string())))));
  EXPECT_THAT(http->requests(), ElementsAre("https://other.example/x", "https://ipm.example/c?p=1"));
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

}  // namespace
}  // namespace ipmcontent
