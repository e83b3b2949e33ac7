#include "ToolKit/DateExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::CalendarComponent;
using foundation::Date;
using foundation::FormattingContext;
using Style = foundation::DateFormatter::Style;

using testsupport::at;

class DateExtensionsTest : public ::testing::Test {
 protected:
  testsupport::PinnedLocale pinned_{"en_US", "America/New_York"};
};

TEST_F(DateExtensionsTest, CombineTakesTheChosenComponentsAndZeroesTheSeconds) {
  const char* zone = "America/New_York";
  Date date = at(zone, 2024, 1, 31, 9, 15, 42);
  Date other = at(zone, 2023, 2, 28, 18, 45, 59);
  struct Case {
    const char* name;
    foundation::CalendarComponents updating;
    Date expected;
  } cases[] = {
      {"nothing", {}, at(zone, 2024, 1, 31, 9, 15)},
      {"the time", {CalendarComponent::hour, CalendarComponent::minute}, at(zone, 2024, 1, 31, 18, 45)},
      {"the day only",
       {CalendarComponent::year, CalendarComponent::month, CalendarComponent::day},
       at(zone, 2023, 2, 28, 9, 15)},
      {"seconds are never taken",
       {CalendarComponent::second, CalendarComponent::nanosecond},
       at(zone, 2024, 1, 31, 9, 15)},
      // 31 with February's month carries into March, as the calendar forms it.
      {"the month alone", {CalendarComponent::month}, at(zone, 2024, 3, 2, 9, 15)},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkit::combine(date, other, c.updating), c.expected) << c.name;

  // The wall time is kept over the change to summer time on 10 March.
  EXPECT_EQ(toolkit::combine(at(zone, 2024, 3, 9, 12), at(zone, 2024, 3, 10, 0), {CalendarComponent::day}),
            at(zone, 2024, 3, 10, 12));
}

TEST_F(DateExtensionsTest, AddAndComponentUseTheCurrentCalendar) {
  const char* zone = "America/New_York";
  EXPECT_EQ(toolkit::add(at(zone, 2024, 2, 28, 22), CalendarComponent::day, 1), at(zone, 2024, 2, 29, 22));
  EXPECT_EQ(toolkit::add(at(zone, 2024, 2, 29, 22), CalendarComponent::day, 1), at(zone, 2024, 3, 1, 22));
  EXPECT_EQ(
      toolkit::add(at(zone, 2024, 3, 9, 22), CalendarComponent::day, 1)->timeIntervalSince(at(zone, 2024, 3, 9, 22)),
      23 * 3600);
  EXPECT_EQ(toolkit::add(at(zone, 2024, 3, 31), CalendarComponent::month, -1), at(zone, 2024, 2, 29));
  EXPECT_EQ(toolkit::add(Date{0}, CalendarComponent::era, 1), std::nullopt);

  Date evening = at("UTC", 2024, 3, 1, 2);  // still 29 February in New York
  EXPECT_EQ(toolkit::component(evening, CalendarComponent::day), 29);
  EXPECT_EQ(toolkit::component(evening, CalendarComponent::month), 2);
  EXPECT_EQ(toolkit::component(evening, CalendarComponent::timeZone), std::nullopt);
}

TEST_F(DateExtensionsTest, MidnightTodayIsTheStartOfTomorrow) {
  Date before = Date::now();
  Date midnight = toolkit::midnightToday();
  EXPECT_GT(midnight, before);
  EXPECT_LE(midnight.timeIntervalSince(before), 25 * 3600);
  EXPECT_EQ(toolkit::component(midnight, CalendarComponent::hour), 0);
  EXPECT_EQ(toolkit::component(midnight, CalendarComponent::minute), 0);
  EXPECT_EQ(toolkit::component(midnight, CalendarComponent::second), 0);
  EXPECT_EQ(toolkit::component(*toolkit::add(before, CalendarComponent::day, 1), CalendarComponent::day),
            toolkit::component(midnight, CalendarComponent::day));
}

TEST_F(DateExtensionsTest, FormattersInTheInterfaceStyles) {
  Date leapDay = at("UTC", 2024, 2, 29, 18, 5);  // 13:05 in New York
  EXPECT_EQ(toolkit::string(leapDay, Style::medium, Style::short_, false), "Feb 29, 2024, 1:05\u202FPM");
  EXPECT_EQ(toolkit::string(leapDay, Style::short_, Style::none, false), "2/29/24");
  EXPECT_EQ(toolkit::string(leapDay, "yyyy-MM-dd'T'HH:mm"), "2024-02-29T13:05");
  EXPECT_EQ(toolkit::lastUpdateTime(leapDay), "Feb 29, 2024, 1:05\u202FPM");

  Date now = Date::now();
  std::string today = toolkit::lastUpdateTime(now);
  EXPECT_EQ(today.rfind("today, ", 0), 0U) << today;
  std::string capitalised = toolkit::lastUpdateTime(now, FormattingContext::beginningOfSentence);
  EXPECT_EQ(capitalised.rfind("Today, ", 0), 0U) << capitalised;

  // The instance form leaves its settings on the formatter; a context given once stays.
  auto formatter = toolkit::formatter(Style::none, Style::short_, false);
  EXPECT_EQ(formatter->string(leapDay), "1:05\u202FPM");
  EXPECT_EQ(toolkit::string(*formatter, now, Style::medium, Style::none, true, FormattingContext::listItem), "Today");
  EXPECT_EQ(formatter->dateStyle(), Style::medium);
  EXPECT_TRUE(formatter->doesRelativeDateFormatting());
  EXPECT_EQ(toolkit::string(*formatter, now, Style::medium, Style::none, true), "Today");
  EXPECT_EQ(toolkit::string(now, Style::medium, Style::none, true), "today");
}

}  // namespace
