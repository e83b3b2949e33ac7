#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContentFakes.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using testing::contentItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ManualTimeProvider;
using testing::PredicateValidator;
using testsupport::RecordingContentLogger;

constexpr double T = 1000000;

IPMContentCounter counter(std::string name, double age, std::optional<std::int8_t> count = std::nullopt,
                          std::optional<double> suspension = std::nullopt) {
  return IPMContentCounter{std::move(name), age, count, suspension};
}

std::vector<std::string> ids(const std::vector<IPMContentMetadata>& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item.uniqueId());
  return result;
}

class IPMContentCounterCookiesManagerTest : public ::testing::Test {
 protected:
  const foundation::HTTPCookie* find(const std::string& name) {
    stored = cookies->cookies();
    for (const auto& cookie : stored) {
      if (cookie.name() == name) return &cookie;
    }
    return nullptr;
  }
  // Records one view of `counterName` at `at` for a counter of `age`.
  void view(const std::string& counterName, double at, double age = 86400) {
    clock->now = at;
    manager.recordCounterEvent(IPMContentEventTypes::view, {counter(counterName, age)});
  }
  std::vector<IPMContentMetadata> evaluate(const std::vector<IPMContentMetadata>& items,
                                           const PredicateValidator& validator = PredicateValidator()) {
    clock->now = T;
    return manager.evaluate(items, IPMContentPlacement::dashboard, validator);
  }

  std::shared_ptr<ManualTimeProvider> clock = std::make_shared<ManualTimeProvider>(T);
  std::shared_ptr<foundation::HTTPCookieStorage> cookies = foundation::HTTPCookieStorage::create(
      std::nullopt, [clock = clock] { return foundation::Date{clock->now}; });
  std::shared_ptr<RecordingContentLogger> logger = std::make_shared<RecordingContentLogger>();
  IPMContentCounterCookiesManager manager{logger, clock, cookies};
  std::vector<foundation::HTTPCookie> stored;
};

TEST_F(IPMContentCounterCookiesManagerTest, RecordingAppendsWholeSecondsAndRenewsTheExpiry) {
  view("daily", T + 0.9);
  view("daily", T + 10.5);
  ASSERT_EQ(cookies->cookies().size(), 1u);
  const auto* cookie = find("ViewCounter_view_daily");
  ASSERT_TRUE(cookie);
  EXPECT_EQ(cookie->value(), "1000000,1000010");
  EXPECT_EQ(cookie->domain(), "dont-send-by-default");
  EXPECT_EQ(cookie->path(), "/");
  EXPECT_EQ(cookie->version(), 1);
  EXPECT_EQ(cookie->expiresDate(), foundation::Date{T + 10.5 + 86400});

  // Only the times of the last `age` seconds remain.
  view("daily", T + 86401);
  EXPECT_EQ(find("ViewCounter_view_daily")->value(), "1000010,1086401");
  EXPECT_THAT(logger->lines(), IsEmpty());
}

// The maximum age is the age in whole seconds, held to the 32-bit range.
TEST_F(IPMContentCounterCookiesManagerTest, MaximumAgeIsTruncatedAndClamped) {
  manager.recordCounterEvent(IPMContentEventTypes::close, {counter("a", 59.9), counter("b", 1e12), counter("c", -5)});
  EXPECT_EQ(find("ViewCounter_close_a")->expiresDate(), foundation::Date{T + 59});
  EXPECT_EQ(find("ViewCounter_close_b")->expiresDate(), foundation::Date{T + std::numeric_limits<std::int32_t>::max()});
  EXPECT_FALSE(find("ViewCounter_close_c"));  // expired at once
}

// A server-sent name that is not a token would forge counters or break the Cookie header.
TEST_F(IPMContentCounterCookiesManagerTest, NamesThatAreNoTokenAreSkippedAndLogged) {
  std::vector<IPMContentCounter> counters;
  for (const char* name : {"", "a;b", "a=b", "a b", "x\r\nInjected: 1", "a,b", "fine"})
    counters.push_back(counter(name, 60));
  manager.recordCounterEvent(IPMContentEventTypes::view, counters);
  stored = cookies->cookies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name(), "ViewCounter_view_fine");
  auto lines = logger->lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].level, IPMLogLevel::warning);
  EXPECT_EQ(lines[1].message, "Invalid counter name a;b");
}

TEST_F(IPMContentCounterCookiesManagerTest, RequestHeadersCarryCounterCookiesAfterPurgingExpiredOnes) {
  EXPECT_THAT(manager.counterCookieRequestHeaders(), IsEmpty());
  view("a", T - 100, 50);  // expires at T - 50
  view("b", T - 100, 200);
  auto other = foundation::HTTPCookie::cookie({{foundation::HTTPCookiePropertyKey::name, "session"},
                                               {foundation::HTTPCookiePropertyKey::value, "1"},
                                               {foundation::HTTPCookiePropertyKey::domain, "example.com"},
                                               {foundation::HTTPCookiePropertyKey::path, "/"}});
  cookies->setCookie(*other);
  // The store's own clock lags behind the manager's: the manager's purge deletes expired cookies itself.
  auto lagging = foundation::HTTPCookieStorage::create(std::nullopt, [] { return foundation::Date{0}; });
  IPMContentCounterCookiesManager lateManager(logger, clock, lagging);
  clock->now = T - 100;
  lateManager.recordCounterEvent(IPMContentEventTypes::view, {counter("a", 50), counter("b", 200)});
  lagging->setCookie(*other);
  clock->now = T;
  EXPECT_EQ(lateManager.counterCookieRequestHeaders(),
            (std::map<std::string, std::string>{{"Cookie", "ViewCounter_view_b=999900"}}));
  EXPECT_EQ(lagging->cookies().size(), 2u);  // the session cookie stays, but is not sent
  clock->now = T;
  EXPECT_EQ(manager.counterCookieRequestHeaders(),
            (std::map<std::string, std::string>{{"Cookie", "ViewCounter_view_b=999900"}}));
}

TEST_F(IPMContentCounterCookiesManagerTest, CookieValuesSkipPiecesThatAreNoNumbers) {
  EXPECT_THAT(IPMContentCounterCookiesManager::times("1,,2,x, 3,4 ,+5,6.5,"), ElementsAre(1, 2, 5, 6.5));
  EXPECT_THAT(IPMContentCounterCookiesManager::times(""), IsEmpty());
}

TEST_F(IPMContentCounterCookiesManagerTest, CountersDecideWhichItemsAreChosen) {
  view("seen", T - 100);
  view("recent", T - 3000);
  view("old", T - 3600);
  struct Case {
    const char* scenario;
    IPMContentCounter counter;
    bool chosen;
    const char* log;
  };
  const Case cases[] = {
      {"count reached", counter("seen", 86400, 1), false,
       "Content invalid. Counter too high for ViewCounter_view_seen"},
      {"count above", counter("seen", 86400, 2), true, nullptr},
      {"history older than age", counter("seen", 50, 1), true, nullptr},
      {"count zero", counter("none", 60, 0), false, "Content invalid. Counter too high for ViewCounter_view_none"},
      {"count negative", counter("none", 60, -1), false, "Content invalid. Counter too high for ViewCounter_view_none"},
      {"no limits", counter("seen", 86400), true, nullptr},
      {"in suspension", counter("recent", 60, std::nullopt, 3600), false,
       "Still in suspension period ViewCounter_view_recent. Suspension 3600.0. LastDisplay 997000.0. Now 1000000.0."},
      {"suspension just over", counter("old", 60, std::nullopt, 3600), true, nullptr},
      {"suspension without history", counter("none", 60, std::nullopt, 3600), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    logger->clear();
    auto chosen = evaluate({contentItem("item", 0, {{IPMContentEventTypes::view, {c.counter}}})});
    EXPECT_EQ(chosen.size(), c.chosen ? 1u : 0u);
    if (c.log) {
      ASSERT_EQ(logger->lines().size(), 1u);
      EXPECT_EQ(logger->lines()[0].level, IPMLogLevel::debug);
      EXPECT_EQ(logger->lines()[0].functionName, "evaluate(contents:for:with:)");
      EXPECT_EQ(logger->lines()[0].message, c.log);
    } else {
      EXPECT_THAT(logger->lines(), IsEmpty());
    }
  }
}

// A counter reads the first cookie of its name in the store, whatever its domain: one stored by
// another domain before the counter's own decides, until it goes.
TEST_F(IPMContentCounterCookiesManagerTest, TheFirstCookieOfTheNameIsReadWhateverItsDomain) {
  auto foreign = foundation::HTTPCookie::cookie({{foundation::HTTPCookiePropertyKey::name, "ViewCounter_view_seen"},
                                                 {foundation::HTTPCookiePropertyKey::value, "999990"},
                                                 {foundation::HTTPCookiePropertyKey::domain, "example.com"},
                                                 {foundation::HTTPCookiePropertyKey::path, "/"}});
  cookies->setCookie(*foreign);
  for (int i = 0; i < 40; ++i) view("filler" + std::to_string(i), T - 10);  // enough slots to compact later
  view("seen", T - 7200);
  auto item = contentItem("item", 0, {{IPMContentEventTypes::view, {counter("seen", 3600, 1)}}});
  EXPECT_THAT(evaluate({item}), IsEmpty());

  // Recording starts from the first one too, and writes the counter's own cookie.
  view("seen", T - 5);
  EXPECT_EQ(cookies->cookie("ViewCounter_view_seen", "dont-send-by-default", "/")->value(), "999990,999995");

  cookies->deleteCookie(*foreign);
  for (int i = 0; i < 40; ++i) {
    cookies->deleteCookie(*cookies->cookie("ViewCounter_view_filler" + std::to_string(i), "dont-send-by-default", "/"));
  }
  auto uncounted = contentItem("item", 0, {{IPMContentEventTypes::view, {counter("seen", 3, 1)}}});
  EXPECT_EQ(evaluate({uncounted}).size(), 1u);
  EXPECT_THAT(evaluate({item}), IsEmpty());
}

TEST_F(IPMContentCounterCookiesManagerTest, ChoosesAtMostTwoByPriorityAndSharesCounts) {
  EXPECT_THAT(ids(evaluate({contentItem("c", 3), contentItem("a", 1), contentItem("b", 2)})), ElementsAre("a", "b"));
  EXPECT_THAT(ids(evaluate({contentItem("x", 5), contentItem("y", 5), contentItem("z", 5)})), ElementsAre("x", "y"));

  // The first item in priority order takes the shared counter's only slot.
  IPMContentCounters once{{IPMContentEventTypes::view, {counter("shared", 60, 1)}}};
  EXPECT_THAT(ids(evaluate({contentItem("late", 2, once), contentItem("early", 1, once)})), ElementsAre("early"));

  // An item the validator refuses takes no slot.
  PredicateValidator refuseEarly([](const IPMContentMetadata& item) { return item.uniqueId() != "early"; });
  EXPECT_THAT(ids(evaluate({contentItem("late", 2, once), contentItem("early", 1, once)}, refuseEarly)),
              ElementsAre("late"));

  // A later counter of the same item rejecting it leaves the earlier one's count raised.
  IPMContentCounters raisedThenRejected{{IPMContentEventTypes::action, {counter("shared", 60, 1)}},
                                        {IPMContentEventTypes::view, {counter("blocked", 60, 0)}}};
  IPMContentCounters actionOnce{{IPMContentEventTypes::action, {counter("shared", 60, 1)}}};
  EXPECT_THAT(ids(evaluate({contentItem("first", 1, raisedThenRejected), contentItem("second", 2, actionOnce)})),
              IsEmpty());
}

}  // namespace
}  // namespace ipmcontent
