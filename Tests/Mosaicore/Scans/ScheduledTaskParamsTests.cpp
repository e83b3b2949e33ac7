/*
 * Checks when a scheduled scan runs next and how a schedule is described, stored and copied.
 * `nextRuntime` takes no time zone and works in the current one, so the date tests pin locale and
 * zone first and build their dates in a named zone. The remaining tests tie frequencies to task
 * start types, round-trip `ScheduleConfig` through JSON, and check what a copied task description
 * keeps.
 */
#include "Mosaicore/ScheduledParser/ScheduledTaskParams.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "Platform/Foundation/JSON.h"
#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::Date;
using koapi::KOAPITaskStartTypes;
using mosaicore::ScheduleConfig;
using mosaicore::ScheduleFrequency;
using mosaicore::TaskScheduleParams;
using testsupport::at;

// Converts without checking, so the tables can hold plain numbers. The numbers 1, 2 and 4 are the
// start types that the daily, weekly and monthly frequencies map to.
KOAPITaskStartTypes startType(int raw) { return static_cast<KOAPITaskStartTypes>(raw); }

// Next run times with the zone pinned; wall times are those of the pinned zone. 2024-06-03 is a Monday.
TEST(ScheduledTaskParamsTest, NextRunTimes) {
  testsupport::PinnedLocale pinned("en_US", "Europe/Vienna");
  const char* z = "Europe/Vienna";
  struct Case {
    const char* label;
    int startType;
    Date startTime;
    Date now;
    std::optional<Date> expected;
  };
  // The start time lends its time of day, plus its weekday for weekly and its day of the month for
  // monthly tasks; its date does not otherwise matter in these rows. The result must lie strictly
  // after `now`: at exactly 08:30 a daily 08:30 task moves to the next day. Wall time is kept
  // across clock changes, so Monday 10:00 stays 10:00 after winter time begins. Day 31 in February
  // 2024, which has 29 days, lands on 31 - 29 = 2 March.
  const Case cases[] = {
      {"daily, a minute before", 1, at(z, 2024, 1, 10, 8, 30), at(z, 2024, 6, 3, 8, 29), at(z, 2024, 6, 3, 8, 30)},
      {"daily, exactly then", 1, at(z, 2024, 1, 10, 8, 30), at(z, 2024, 6, 3, 8, 30), at(z, 2024, 6, 4, 8, 30)},
      {"daily, into the change to summer time", 1, at(z, 2024, 1, 10, 8, 30), at(z, 2024, 3, 30, 9, 0),
       at(z, 2024, 3, 31, 8, 30)},
      {"daily, at the end of a month", 1, at(z, 2024, 1, 10, 23, 0), at(z, 2024, 4, 30, 23, 15),
       at(z, 2024, 5, 1, 23, 0)},
      {"weekly, later the same weekday", 2, at(z, 2024, 5, 27, 10, 0), at(z, 2024, 6, 3, 11, 0),
       at(z, 2024, 6, 10, 10, 0)},
      {"weekly, the day before", 2, at(z, 2024, 5, 27, 10, 0), at(z, 2024, 6, 2, 12, 0), at(z, 2024, 6, 3, 10, 0)},
      {"weekly, from a Saturday to a Friday", 2, at(z, 2024, 5, 31, 7, 0), at(z, 2024, 6, 1, 7, 0),
       at(z, 2024, 6, 7, 7, 0)},
      {"weekly, across the change to winter time", 2, at(z, 2024, 5, 27, 10, 0), at(z, 2024, 10, 22, 12, 0),
       at(z, 2024, 10, 28, 10, 0)},
      {"monthly, past the day", 4, at(z, 2024, 1, 15, 9, 0), at(z, 2024, 6, 20, 9, 0), at(z, 2024, 7, 15, 9, 0)},
      {"monthly, before the day", 4, at(z, 2024, 1, 15, 9, 0), at(z, 2024, 6, 14, 9, 0), at(z, 2024, 6, 15, 9, 0)},
      {"monthly, past the day in December", 4, at(z, 2024, 1, 15, 9, 0), at(z, 2024, 12, 20), at(z, 2025, 1, 15, 9, 0)},
      // Day 31 in a month of 30 days rolls over into the next month.
      {"monthly, day 31 in April", 4, at(z, 2024, 1, 31, 9, 0), at(z, 2024, 4, 10), at(z, 2024, 5, 1, 9, 0)},
      {"monthly, day 31 in February", 4, at(z, 2024, 1, 31, 9, 0), at(z, 2024, 2, 10), at(z, 2024, 3, 2, 9, 0)},
      {"start type 0", 0, at(z, 2024, 1, 10), at(z, 2024, 6, 3), std::nullopt},
      {"start type 3", 3, at(z, 2024, 1, 10), at(z, 2024, 6, 3), std::nullopt},
      {"start type 5", 5, at(z, 2024, 1, 10), at(z, 2024, 6, 3), std::nullopt},
      {"start type 9", 9, at(z, 2024, 1, 10), at(z, 2024, 6, 3), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TaskScheduleParams::nextRuntime(c.startTime, startType(c.startType), c.now), c.expected) << c.label;
  }
}

// The same moments give the wall times of whatever zone is current: the user's calendar decides.
TEST(ScheduledTaskParamsTest, NextRunTimesFollowTheCurrentZone) {
  testsupport::PinnedLocale pinned("en_US", "America/New_York");
  const char* z = "America/New_York";
  // A winter date on purpose: 08:30 is 13:30 UTC in January but 12:30 UTC in June. Adding whole
  // days of 24 hours to the start would give 09:30 in June instead of 08:30.
  Date start = at(z, 2024, 1, 10, 8, 30);
  Date now = at(z, 2024, 6, 3, 9, 0);
  // 09:00 is already past 08:30 in New York, so the run falls on 4 June; in Tokyo, below, the same
  // moment comes before the run time, so it stays on 3 June.
  EXPECT_EQ(TaskScheduleParams::nextRuntime(start, KOAPITaskStartTypes::daily, now), at(z, 2024, 6, 4, 8, 30));
  testsupport::PinnedLocale::pin("en_US", "Asia/Tokyo");
  // 08:30 New York in January is 22:30 in Tokyo; now is 22:00 there on 3 June.
  EXPECT_EQ(TaskScheduleParams::nextRuntime(start, KOAPITaskStartTypes::daily, now),
            at("Asia/Tokyo", 2024, 6, 3, 22, 30));
}

TEST(ScheduledTaskParamsTest, DaysBetweenDates) {
  testsupport::PinnedLocale pinned("en_US", "Europe/Vienna");
  const char* z = "Europe/Vienna";
  // Summer time begins on 31 March, so only 71 hours pass here, yet it counts as three days.
  // Dividing seconds by 86400 would give two.
  EXPECT_EQ(mosaicore::days(at(z, 2024, 3, 30, 12), at(z, 2024, 4, 2, 12)), 3);
  // One hour short of the third day: incomplete days are dropped, not rounded.
  EXPECT_EQ(mosaicore::days(at(z, 2024, 3, 30, 12), at(z, 2024, 4, 2, 11)), 2);
  EXPECT_EQ(mosaicore::days(at(z, 2024, 4, 2, 12), at(z, 2024, 3, 30, 12)), -3);
  EXPECT_EQ(mosaicore::days(at(z, 2024, 4, 2, 12), at(z, 2024, 4, 2, 12)), 0);
}

// The raw value of a frequency is not its start type: monthly is raw value 3 but start type 4, and
// never maps to 5, for which the table above expects no next run.
TEST(ScheduledTaskParamsTest, FrequenciesAndTheirStartTypes) {
  EXPECT_EQ(foundation::allCases<ScheduleFrequency>(),
            (std::array<ScheduleFrequency, 4>{ScheduleFrequency::never, ScheduleFrequency::daily,
                                              ScheduleFrequency::weekly, ScheduleFrequency::monthly}));
  EXPECT_EQ(foundation::fromRawValue<ScheduleFrequency>(4), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<ScheduleFrequency>(3), ScheduleFrequency::monthly);
  EXPECT_EQ(mosaicore::taskStartType(ScheduleFrequency::never), startType(5));
  EXPECT_EQ(mosaicore::taskStartType(ScheduleFrequency::daily), startType(1));
  EXPECT_EQ(mosaicore::taskStartType(ScheduleFrequency::weekly), startType(2));
  EXPECT_EQ(mosaicore::taskStartType(ScheduleFrequency::monthly), startType(4));
}

TEST(ScheduledTaskParamsTest, StoredScheduleConfig) {
  ScheduleConfig config{1717400000.5, ScheduleFrequency::weekly};
  // The ordered variant keeps the fields in the order they were written, which makes the exact
  // text comparable; plain `nlohmann::json` sorts keys by name and would put `frequency` first.
  nlohmann::ordered_json ordered = config;
  EXPECT_EQ(ordered.dump(), R"({"startTime":1717400000.5,"frequency":2})");
  nlohmann::json plain = config;
  EXPECT_EQ(foundation::json::get<ScheduleConfig>(plain), config);

  // Each text is valid JSON, so the failure has to come from reading the config: an unknown
  // frequency, a missing field, a text for a number, a Boolean or a fraction for the frequency,
  // and an array in place of an object. Neither `true` nor 1.5 may be turned into 1.
  for (const char* bad : {R"({"startTime": 1, "frequency": 7})", R"({"startTime": 1})", R"({"frequency": 1})",
                          R"({"startTime": "1", "frequency": 1})", R"({"startTime": 1, "frequency": true})",
                          R"({"startTime": 1, "frequency": 1.5})", "[]"}) {
    EXPECT_THROW(foundation::json::get<ScheduleConfig>(nlohmann::json::parse(bad)), foundation::JSONError) << bad;
  }
}

// A task description with fixed answers. `schedule_` is public so that the test can compare the
// very object the copy refers to.
class FixedTaskInfo : public koapi::KOAPITaskInfoProtocol {
 public:
  std::optional<std::string> name() const override { return "Weekly scan"; }
  std::shared_ptr<koapi::KOAPITaskScheduleProtocol> schedule() const override { return schedule_; }
  std::shared_ptr<koapi::KOAPIVirusScanParamsProtocol> scanParams() const override { return nullptr; }

  std::shared_ptr<TaskScheduleParams> schedule_ = std::make_shared<TaskScheduleParams>(
      KOAPITaskStartTypes::weekly, Date{1000}, std::make_shared<koapi::KOAPITaskDays>(0b10));
};

TEST(ScheduledTaskParamsTest, ACopyOfATaskDescriptionKeepsScheduleNameAndScanOnly) {
  FixedTaskInfo info;
  auto copy = mosaicore::ScheduledTaskParams::createParamsCopy(info);
  // Compares pointers: the copy shares the schedule object instead of cloning it, so a change to
  // that schedule would be seen through both.
  EXPECT_EQ(copy->schedule(), info.schedule_);
  EXPECT_EQ(copy->name(), "Weekly scan");
  EXPECT_EQ(copy->scanParams(), nullptr);
  EXPECT_FALSE(copy->scanOnBatteries());
  EXPECT_FALSE(copy->wakeUpForScan());
  EXPECT_FALSE(copy->paused());
  EXPECT_FALSE(copy->contextData());
  // The mask 0b10 given to `KOAPITaskDays` contains 2 and not 1.
  EXPECT_TRUE(info.schedule_->selectedDays()->contains(2));
  EXPECT_FALSE(info.schedule_->selectedDays()->contains(1));
}

}  // namespace
