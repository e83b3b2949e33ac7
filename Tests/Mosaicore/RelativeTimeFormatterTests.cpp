/*
 * Checks the texts made for time differences and the counting of days between dates, under a fixed
 * locale and time zone. The shared formatter gives short texts in days, hours and minutes, and
 * static calls take their own units and style.
 */
#include "Mosaicore/Implementation/Extensions/RelativeTimeFormatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::Date;
using mosaicore::RelativeTimeFormatter;

using testsupport::at;

class RelativeTimeFormatterTest : public ::testing::Test {
 protected:
  // Held for the whole test, because the texts depend on the language and the day counts on the
  // time zone of the machine.
  testsupport::PinnedLocale pinned_{"en_US", "Europe/Vienna"};
};

TEST_F(RelativeTimeFormatterTest, SharedWhileHeldAndRemadeAfterwards) {
  auto first = RelativeTimeFormatter::shared();
  EXPECT_EQ(RelativeTimeFormatter::shared(), first);
  std::weak_ptr<RelativeTimeFormatter> watched = first;
  // `first` was the last owner, so the formatter goes away here. The class itself must hold no
  // strong reference to it.
  first.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_NE(RelativeTimeFormatter::shared(), nullptr);
}

TEST_F(RelativeTimeFormatterTest, DifferencesInDaysHoursAndMinutes) {
  auto formatter = RelativeTimeFormatter::shared();
  // Seconds are cut off and zero units left out: 93784 is 86400 + 7200 + 180 + 4, hence "1d 2h
  // 3m". When nothing remains, "0m" is given instead of an empty text.
  struct Case {
    double first, second;
    std::string expected;
  } cases[] = {
      {1000, 1000, "0m"}, {0, 90, "1m"}, {0, 93784, "1d 2h 3m"}, {0, 7200, "2h"}, {0, 86460, "1d 1m"}, {90, 0, "-1m"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatter->stringForDifference(c.first, c.second), c.expected) << c.second;

  // 2024 is a leap year, so 29 February lies between and the difference is two days, not one.
  EXPECT_EQ(formatter->stringForDifference(at("UTC", 2024, 2, 28, 10), at("UTC", 2024, 3, 1, 12, 30)), "2d 2h 30m");
  EXPECT_EQ(formatter->stringForDifference(Date{500}, Date{500}), "0m");
}

TEST_F(RelativeTimeFormatterTest, FormattersMadeForOneCall) {
  using Style = foundation::DateComponentsFormatter::UnitsStyle;
  using Zero = foundation::DateComponentsFormatter::ZeroFormattingBehavior;
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the seconds were not asked for. With only
  // the era as unit there is no text at all.
  EXPECT_EQ(RelativeTimeFormatter::stringForDifference(
                0, 3723, foundation::CalendarUnit::hour | foundation::CalendarUnit::minute, Style::full, Zero::dropAll),
            "1 hour, 2 minutes");
  EXPECT_EQ(
      RelativeTimeFormatter::stringForDifference(0, 3723, foundation::CalendarUnit::era, Style::full, Zero::dropAll),
      std::nullopt);
}

TEST_F(RelativeTimeFormatterTest, DaysBetweenDatesCountsCalendarDays) {
  struct Case {
    Date from, to;
    int days;
  } cases[] = {
      {at("Europe/Vienna", 2024, 2, 28, 9), at("Europe/Vienna", 2024, 2, 29, 9), 1},
      {at("Europe/Vienna", 2024, 2, 29, 9), at("Europe/Vienna", 2024, 2, 28, 9), -1},
      {at("Europe/Vienna", 2024, 2, 28, 9), at("Europe/Vienna", 2024, 3, 1, 8), 1},
      // The 23-hour day of the spring change still counts as a day.
      {at("Europe/Vienna", 2024, 3, 30, 12), at("Europe/Vienna", 2024, 3, 31, 12), 1},
      {at("Europe/Vienna", 2023, 12, 31), at("Europe/Vienna", 2024, 12, 31), 366},
  };
  // Whole days count, not midnights passed: from 28 February 9:00 to 1 March 8:00 is 47 hours and
  // gives 1.
  for (const Case& c : cases) EXPECT_EQ(RelativeTimeFormatter::daysBetweenDates(c.from, c.to), c.days);
}

}  // namespace
