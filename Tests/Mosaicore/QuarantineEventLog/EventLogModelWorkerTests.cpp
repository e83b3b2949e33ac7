/*
 * Exercises event-log queries, the requests that load and count events, text search in detail
 * items and the grouping of rows by day. A request is a promise that does nothing until qtest::run
 * starts it and pumps the main loop until it settles. Requests share one process-wide manager
 * taken from the installed factory, so their fixture installs a simulated back end and resets that
 * manager around each test. The other tests need no back end and work on values they build
 * themselves.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/EventLog/EventLogModelWorker.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/Calendar.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Tests/Mosaicore/QuarantineEventLog/QuarantineEventLogTestSupport.h"

namespace {

using koapi::KOAPIEventLogEventTypes;
using mosaicore::EventLogCategory;
using mosaicore::EventLogCategoryGroups;
using mosaicore::EventLogModelWorker;
using mosaicore::EventLogQuerySpec;

// Only the event types can be chosen; the other filters stay absent. Absent types mean no
// restriction, so query() selects every event.
std::shared_ptr<EventLogQuerySpec> query(std::optional<std::vector<KOAPIEventLogEventTypes>> types = std::nullopt) {
  return std::make_shared<EventLogQuerySpec>(std::move(types), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

TEST(EventLogQuerySpecTest, KeepsRawValuesAndTellsEmptyFromAbsent) {
  // An empty list is a filter with no members, while an absent one is no filter. Both must survive
  // construction, or the back end could not tell them apart.
  EventLogQuerySpec empty(std::vector<KOAPIEventLogEventTypes>{}, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt);
  ASSERT_TRUE(empty.types().has_value());
  EXPECT_TRUE(empty.types()->empty());
  EXPECT_FALSE(empty.severities().has_value());

  EventLogQuerySpec spec(std::vector{KOAPIEventLogEventTypes{7}, KOAPIEventLogEventTypes{3}},
                         std::vector{koapi::KOAPIEventLogEventSeverities{2}}, std::vector<std::uint32_t>{501},
                         foundation::Date{10}, foundation::Date{20});
  // The enum values come back as signed 64-bit numbers in the order given, 7 before 3, without
  // sorting.
  EXPECT_EQ(spec.types(), (std::vector<std::int64_t>{7, 3}));
  EXPECT_EQ(spec.severities(), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(spec.userIds(), (std::vector<std::uint32_t>{501}));
  EXPECT_EQ(spec.from(), foundation::Date{10});
  EXPECT_EQ(spec.to(), foundation::Date{20});
}

TEST(EventLogCategoryTest, GroupsAndEquality) {
  // The raw values have gaps: 20 and 30 are groups, while 15 names none and gives nullopt instead
  // of a neighbouring group.
  EXPECT_EQ(foundation::fromRawValue<EventLogCategoryGroups>(std::int64_t{15}), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<EventLogCategoryGroups>(std::int64_t{30}), EventLogCategoryGroups::update);
  EXPECT_EQ(foundation::rawValue(EventLogCategoryGroups::licensing), 20);

  EventLogCategory scan{EventLogCategoryGroups::security, "Scan", mosaicore::ProductFeatureIdentifiers::scans};
  EventLogCategory other = scan;
  other.feature = mosaicore::ProductFeatureIdentifiers::shields;
  EXPECT_NE(scan, other);
  // The two categories differ in their feature only, so equality has to include it. The repeated
  // scan is dropped, which also needs equal categories to hash alike: three insertions leave two
  // elements.
  std::unordered_set<EventLogCategory> set{scan, other, scan};
  EXPECT_EQ(set.size(), 2U);
}

// ----- Requests against the simulated back end

class EventLogRequestTest : public qtest::BackEndTest {};

TEST_F(EventLogRequestTest, LoadsAndCountsTheSelectedEventsOffTheMainThread) {
  backEnd->eventLog().addEvent(1, 0, 501, foundation::Date{100}, "scan");
  backEnd->eventLog().addEvent(2, 0, 501, foundation::Date{200}, "update");
  backEnd->eventLog().addEvent(1, 0, 501, foundation::Date{300}, "scan again");

  // Type 1 selects the events dated 100 and 300 and leaves out the update at 200.
  auto loaded = qtest::run(EventLogModelWorker::LoadEvents(query(std::vector{KOAPIEventLogEventTypes{1}})));
  ASSERT_TRUE(loaded.result.isSuccess());
  // The promise settles on another thread, so a caller that needs the main thread has to switch to
  // it, as qtest::run does for its own result.
  EXPECT_FALSE(loaded.onMainThread);
  auto events = (*loaded.result.ifSuccess())->events();
  ASSERT_EQ(events.size(), 2U);
  // The events were added oldest first but come back newest first: the one dated 300 is at index
  // 0.
  EXPECT_EQ(events[0]->message(), "scan again");
  EXPECT_EQ(backEnd->receivedCalls().back(),
            (koapi::simulator::ReceivedCall{"loadEventsDataWithQuery", "types=[1] severities=none userIds=none"}));

  // Without a type filter the count covers all three events, the update included.
  auto counted = qtest::run(EventLogModelWorker::LoadCount(query()));
  EXPECT_EQ(counted.result.value(), 3);
  // One manager serves the process.
  EXPECT_EQ(backEnd->callCount("createEventLogManager"), 1U);
}

TEST_F(EventLogRequestTest, NothingIsAskedUntilThePromiseRuns) {
  auto promise = EventLogModelWorker::LoadCount(query());
  // Gives work queued on the main loop a chance to run, so a request started too early would show
  // up in the call count below.
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(backEnd->callCount("countEventsDataWithQuery"), 0U);
  qtest::run(promise);
  EXPECT_EQ(backEnd->callCount("countEventsDataWithQuery"), 1U);
}

TEST_F(EventLogRequestTest, FailuresOfTheBackEnd) {
  // Has to be armed before the promise runs, because it applies to the next call of that name. The
  // back end's error then reaches the caller with its domain and code intact.
  backEnd->failNextCall("loadEventsDataWithQuery", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::timedOut));
  auto failed = qtest::run(EventLogModelWorker::LoadEvents(query()));
  ASSERT_TRUE(failed.result.isFailure());
  EXPECT_TRUE(qtest::isApiError(*failed.result.ifFailure(), koapi::KOAPIErrorCodes::timedOut));

  // Here the back end answers with neither a value nor an error. The worker must turn that into a
  // failure of its own, with code 1, since there is no count to succeed with.
  backEnd->answerNextCallEmpty("countEventsDataWithQuery");
  auto empty = qtest::run(EventLogModelWorker::LoadCount(query()));
  ASSERT_TRUE(empty.result.isFailure());
  EXPECT_TRUE(qtest::isCode1(*empty.result.ifFailure()));
}

TEST_F(EventLogRequestTest, WithoutAFactoryEveryRequestFails) {
  // The fixture has just reset the manager and no request has run yet, so the first request below
  // finds no factory to create one from.
  koapi::KOAPIFactory::setSharedInstance(nullptr);
  auto events = qtest::run(EventLogModelWorker::LoadEvents(query()));
  auto count = qtest::run(EventLogModelWorker::LoadCount(query()));
  ASSERT_TRUE(events.result.isFailure() && count.result.isFailure());
  EXPECT_TRUE(qtest::isCode1(*events.result.ifFailure()));
  EXPECT_TRUE(qtest::isCode1(*count.result.ifFailure()));
  // The manager stays absent for good, also once a factory is there.
  koapi::KOAPIFactory::setSharedInstance(backEnd);
  // The outcome of the first attempt is kept even when it is null; only the fixture's reset allows
  // another attempt.
  EXPECT_TRUE(qtest::run(EventLogModelWorker::LoadCount(query())).result.isFailure());
}

TEST_F(EventLogRequestTest, AnErrorWinsOverAnAnswer) {
  // Replacing the factory is still in time, because the manager is fetched at the first request
  // and not when the fixture is set up.
  koapi::KOAPIFactory::setSharedInstance(
      std::make_shared<qtest::SingleManagerFactory>(std::make_shared<qtest::BothAnswersEventLogManager>()));
  // The completion delivers the number 7 together with a busy error. Looking at the value first
  // would report a count of 7 for a failed request.
  auto count = qtest::run(EventLogModelWorker::LoadCount(query()));
  auto events = qtest::run(EventLogModelWorker::LoadEvents(query()));
  ASSERT_TRUE(count.result.isFailure() && events.result.isFailure());
  EXPECT_TRUE(qtest::isApiError(*count.result.ifFailure(), koapi::KOAPIErrorCodes::busy));
  EXPECT_TRUE(qtest::isApiError(*events.result.ifFailure(), koapi::KOAPIErrorCodes::busy));
}

// ----- Matching

TEST(EventLogDetailItemTest, MatchesIgnoringCaseAndDiacritics) {
  using mosaicore::EventLogPathDetailItem;
  using mosaicore::EventLogTextDetailItem;
  using mosaicore::EventLogTwoColumnsDetailItem;
  auto scan = std::make_shared<EventLogTextDetailItem>("Scan", "Done", std::nullopt);
  // The accented word appears only in the third argument, so the search for "resume" shows both
  // that this text is searched and that accents are ignored.
  auto helped = std::make_shared<EventLogTextDetailItem>("Threat", "Moved", "See the Résumé of the scan");
  auto path = std::make_shared<EventLogPathDetailItem>("File", "/Users/ana/Downloads/setup.pkg");
  struct Case {
    std::shared_ptr<mosaicore::SearchableItemProtocol> item;
    std::string text;
    bool matches;
  };
  // An empty text matches an item that has text of its own. A two-column item answers through its
  // columns, so with both null it matches nothing, not even the empty text. One null column is
  // skipped and the other still decides; with two columns, a match in either is enough.
  const Case cases[] = {
      {scan, "", true},
      {scan, "DONE", true},
      {scan, "x", false},
      {helped, "resume", true},
      {helped, "moved", true},
      {path, "DOWNLOADS", true},
      {path, "file", true},
      {path, "mail", false},
      {std::make_shared<EventLogTwoColumnsDetailItem>(nullptr, nullptr), "", false},
      {std::make_shared<EventLogTwoColumnsDetailItem>(nullptr, nullptr), "scan", false},
      {std::make_shared<EventLogTwoColumnsDetailItem>(nullptr, path), "setup", true},
      {std::make_shared<EventLogTwoColumnsDetailItem>(scan, path), "done", true},
      {std::make_shared<EventLogTwoColumnsDetailItem>(scan, path), "nothing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->matches(c.text), c.matches) << "text: " << c.text;
}

// ----- Grouping by day

class Row final : public mosaicore::EventLogItemProviding {
 public:
  // Only the date differs between rows; everything else is constant, so the group sizes can depend
  // on nothing but the dates.
  explicit Row(foundation::Date date) : date_(date) {}
  bool matches(const std::string&) const override { return true; }
  EventLogCategory category() const override {
    return {EventLogCategoryGroups::security, "Scan", mosaicore::ProductFeatureIdentifiers::scans};
  }
  std::string title() const override { return "row"; }
  std::vector<std::shared_ptr<mosaicore::EventLogSearchableDetailItem>> details() const override { return {}; }
  foundation::Date date() const override { return date_; }

 private:
  foundation::Date date_;
};

class EventLogSplitTest : public ::testing::Test {
 protected:
  // The date at the wall time in the calendar's zone.
  foundation::Date at(int year, int month, int day, int hour, int minute = 0) const {
    foundation::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    components.hour = hour;
    components.minute = minute;
    // The result is dereferenced unchecked, so the components must yield a date.
    return *calendar.date(components);
  }
  // The sizes of the groups of rows at these dates.
  std::vector<std::size_t> sizes(const std::vector<foundation::Date>& dates, foundation::Date now) const {
    mosaicore::EventLogItems rows;
    // The rows keep the order of the dates passed in. That matters because split groups neighbours
    // and does not sort.
    for (foundation::Date date : dates) rows.push_back(std::make_shared<Row>(date));
    std::vector<std::size_t> result;
    for (const auto& group : mosaicore::split(rows, calendar, now)) result.push_back(group.size());
    return result;
  }

  // A fixed zone makes the results independent of the machine's own, and this one has the clock
  // changes that the last test needs.
  foundation::Calendar calendar = *foundation::Calendar::gregorian("Europe/Vienna");
};

TEST_F(EventLogSplitTest, GroupsRunsOfOneDay) {
  foundation::Date now = at(2024, 5, 14, 12);
  EXPECT_TRUE(mosaicore::split({}, calendar, now).empty());
  // The first two rows fall on the 14th, the third on the 13th and the last on the 14th again. It
  // does not rejoin the first group, since only consecutive rows are joined: 2, 1, 1.
  EXPECT_EQ(sizes({at(2024, 5, 14, 10), at(2024, 5, 14, 9), at(2024, 5, 13, 23), at(2024, 5, 14, 8)}, now),
            (std::vector<std::size_t>{2, 1, 1}));
  // Midnight belongs to its own day; a later row of tomorrow forms its own group.
  EXPECT_EQ(sizes({at(2024, 5, 15, 9), at(2024, 5, 14, 11), at(2024, 5, 14, 0), at(2024, 5, 13, 23, 59)}, now),
            (std::vector<std::size_t>{1, 2, 1}));
}

// Days of 23 and 25 hours count as one day each.
TEST_F(EventLogSplitTest, AcrossDaylightSavingChanges) {
  // On 31 March the clock skips an hour, so the day has 23 hours. Going back a flat 24 hours from
  // midnight on 1 April would land at 23:00 on 30 March and pull the 23:30 row into the group,
  // giving 4 instead of 3 and 1.
  EXPECT_EQ(sizes({at(2024, 3, 31, 23), at(2024, 3, 31, 3, 30), at(2024, 3, 31, 0, 30), at(2024, 3, 30, 23, 30)},
                  at(2024, 4, 1, 0, 30)),
            (std::vector<std::size_t>{3, 1}));
  // On 27 October an hour repeats, so the day has 25 hours. A flat 24 hours back from the
  // following midnight would reach only 01:00 summer time, and the 0:10 row would slip into the
  // 26th, giving 1 and 2.
  EXPECT_EQ(
      sizes({at(2024, 10, 27, 23, 30), at(2024, 10, 27, 0, 10), at(2024, 10, 26, 23, 50)}, at(2024, 10, 28, 0, 20)),
      (std::vector<std::size_t>{2, 1}));
}

}  // namespace
