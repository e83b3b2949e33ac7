#include "Platform/Foundation/Calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::Calendar;
using foundation::CalendarComponent;
using foundation::Date;
using foundation::DateComponents;

using testsupport::at;

class CalendarTest : public ::testing::Test {
 protected:
  testsupport::PinnedLocale pinned_{"en_US", "Europe/Berlin"};
};

TEST_F(CalendarTest, ComponentsOfADateInTheDefaultZone) {
  // 23:30 UTC on the leap day is already 1 March in Berlin.
  Date date{at("UTC", 2024, 2, 29, 23, 30, 15).timeIntervalSince1970 + 0.25};
  Calendar calendar = Calendar::current();
  EXPECT_EQ(calendar.identifier(), "gregorian");
  EXPECT_EQ(calendar.timeZoneIdentifier(), "Europe/Berlin");
  struct Case {
    CalendarComponent component;
    std::optional<int> value;
  } cases[] = {
      {CalendarComponent::era, 1},
      {CalendarComponent::year, 2024},
      {CalendarComponent::month, 3},
      {CalendarComponent::day, 1},
      {CalendarComponent::hour, 0},
      {CalendarComponent::minute, 30},
      {CalendarComponent::second, 15},
      {CalendarComponent::weekday, 6},
      {CalendarComponent::quarter, 1},
      {CalendarComponent::weekdayOrdinal, 1},
      {CalendarComponent::nanosecond, 250000000},
      {CalendarComponent::calendar, std::nullopt},
      {CalendarComponent::timeZone, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendar.component(c.component, date), c.value) << static_cast<int>(c.component);
  }
}

TEST_F(CalendarTest, AddingKeepsTheWallTimeAndClampsToMonthEnds) {
  Calendar calendar = Calendar::current();
  struct Case {
    const char* name;
    Date start;
    CalendarComponent unit;
    int amount;
    Date expected;
  } cases[] = {
      {"month from 31 January", at("Europe/Berlin", 2024, 1, 31, 10), CalendarComponent::month, 1,
       at("Europe/Berlin", 2024, 2, 29, 10)},
      {"year from the leap day", at("Europe/Berlin", 2024, 2, 29, 10), CalendarComponent::year, 1,
       at("Europe/Berlin", 2025, 2, 28, 10)},
      {"day back over a month end", at("Europe/Berlin", 2024, 3, 1, 10), CalendarComponent::day, -1,
       at("Europe/Berlin", 2024, 2, 29, 10)},
      // The night the clocks go forward has 23 hours: a day later is the same wall time.
      {"day over the spring change", at("Europe/Berlin", 2024, 3, 30, 12), CalendarComponent::day, 1,
       at("Europe/Berlin", 2024, 3, 31, 12)},
      {"24 hours over the spring change", at("Europe/Berlin", 2024, 3, 30, 12), CalendarComponent::hour, 24,
       at("Europe/Berlin", 2024, 3, 31, 13)},
      {"quarter", at("Europe/Berlin", 2024, 11, 30, 8), CalendarComponent::quarter, 1,
       at("Europe/Berlin", 2025, 2, 28, 8)},
  };
  for (const Case& c : cases) {
    std::optional<Date> result = calendar.dateByAdding(c.unit, c.amount, c.start);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
  EXPECT_EQ(calendar.dateByAdding(CalendarComponent::day, 1, at("UTC", 2024, 3, 30, 12))
                ->timeIntervalSince(at("UTC", 2024, 3, 30, 12)),
            23 * 3600);
  EXPECT_FALSE(calendar.dateByAdding(CalendarComponent::timeZone, 1, Date{0}));
  EXPECT_FALSE(calendar.dateByAdding(CalendarComponent::quarter, 1 << 30, Date{0}));
}

TEST_F(CalendarTest, DifferencesCountTheLargestUnitFirst) {
  Calendar calendar = Calendar::current();
  foundation::CalendarComponents units{CalendarComponent::month, CalendarComponent::day, CalendarComponent::hour};
  DateComponents forward = calendar.dateComponents(units, at("Europe/Berlin", 2024, 1, 31, 10),
                                                   at("Europe/Berlin", 2024, 3, 1, 9));
  EXPECT_EQ(forward.month, 1);  // 31 January + 1 month is 29 February
  EXPECT_EQ(forward.day, 0);
  EXPECT_EQ(forward.hour, 23);
  EXPECT_FALSE(forward.year);

  foundation::CalendarComponents days{CalendarComponent::day};
  Date before = at("Europe/Berlin", 2024, 3, 30, 12);
  Date after = at("Europe/Berlin", 2024, 3, 31, 12);
  EXPECT_EQ(calendar.dateComponents(days, before, after).day, 1);
  EXPECT_EQ(calendar.dateComponents(days, after, before).day, -1);
}

TEST_F(CalendarTest, DatesFromComponentsCarryOverflowingValues) {
  Calendar calendar = Calendar::current();
  DateComponents components;
  components.year = 2023;
  components.month = 13;
  components.day = 1;
  EXPECT_EQ(calendar.date(components), at("Europe/Berlin", 2024, 1, 1));
  components.month = 2;
  components.day = 30;
  EXPECT_EQ(calendar.date(components), at("Europe/Berlin", 2023, 3, 2));
}

TEST_F(CalendarTest, StartOfDayIsLaterThanMidnightWhereTheZoneSkipsIt) {
  EXPECT_EQ(Calendar::current().startOfDay(at("Europe/Berlin", 2024, 3, 31, 18)), at("Europe/Berlin", 2024, 3, 31));
  // On 4 November 2018 the clocks in São Paulo went from midnight straight to one o'clock.
  testsupport::PinnedLocale::pin("pt_BR", "America/Sao_Paulo");
  Date start = Calendar::current().startOfDay(at("America/Sao_Paulo", 2018, 11, 4, 12));
  EXPECT_EQ(start, at("UTC", 2018, 11, 4, 3));
  EXPECT_EQ(Calendar::current().component(CalendarComponent::hour, start), 1);
}

TEST_F(CalendarTest, TheCurrentCalendarFollowsTheLocale) {
  testsupport::PinnedLocale::pin("th_TH", "Asia/Bangkok");
  Calendar calendar = Calendar::current();
  EXPECT_EQ(calendar.identifier(), "buddhist");
  EXPECT_EQ(calendar.component(CalendarComponent::year, at("UTC", 2024, 6, 1)), 2567);
  EXPECT_EQ(Calendar::gregorian().component(CalendarComponent::year, at("UTC", 2024, 6, 1)), 2024);
}

TEST_F(CalendarTest, UnknownZonesAreRefused) {
  EXPECT_FALSE(Calendar::gregorian("Mars/Olympus_Mons"));
  EXPECT_FALSE(foundation::setDefaultTimeZone("Mars/Olympus_Mons"));
  EXPECT_EQ(foundation::defaultTimeZoneIdentifier(), "Europe/Berlin");
}

}  // namespace
