#include "Platform/Foundation/DateComponentsFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::CalendarUnit;
using foundation::DateComponentsFormatter;
using Zero = foundation::DateComponentsFormatter::ZeroFormattingBehavior;
using UnitsStyle = foundation::DateComponentsFormatter::UnitsStyle;

class DateComponentsFormatterTest : public ::testing::Test {
 protected:
  testsupport::PinnedLocale pinned_{"en_US", "UTC"};
};

TEST_F(DateComponentsFormatterTest, LengthsInTheAllowedUnits) {
  const CalendarUnit dhm = CalendarUnit::day | CalendarUnit::hour | CalendarUnit::minute;
  struct Case {
    UnitsStyle style;
    CalendarUnit units;
    Zero zeros;
    double seconds;
    std::optional<std::string> expected;
  } cases[] = {
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, 0, "0m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, 90, "1m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, 93784, "1d 2h 3m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, 86580, "1d 3m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, -90, "-1m"},
      {UnitsStyle::abbreviated, dhm, Zero::none, 86580, "1d 0h 3m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropLeading, 180, "3m"},
      {UnitsStyle::abbreviated, dhm, Zero::dropTrailing, 86400, "1d"},
      {UnitsStyle::full, dhm, Zero::default_, 93784, "1 day, 2 hours, 3 minutes"},
      {UnitsStyle::short_, CalendarUnit::hour | CalendarUnit::minute, Zero::default_, 93784, "26 hr, 3 min"},
      {UnitsStyle::spellOut, CalendarUnit::minute, Zero::default_, 180, "three minutes"},
      {UnitsStyle::positional, CalendarUnit::hour | CalendarUnit::minute | CalendarUnit::second, Zero::default_, 3723,
       "1:02:03"},
      {UnitsStyle::positional, CalendarUnit::hour | CalendarUnit::minute | CalendarUnit::second, Zero::default_, 63,
       "1:03"},
      {UnitsStyle::abbreviated, CalendarUnit::era, Zero::dropAll, 60, std::nullopt},
      {UnitsStyle::abbreviated, dhm, Zero::dropAll, NAN, std::nullopt},
  };
  for (const Case& c : cases) {
    DateComponentsFormatter formatter;
    formatter.setUnitsStyle(c.style);
    formatter.setAllowedUnits(c.units);
    formatter.setZeroFormattingBehavior(c.zeros);
    EXPECT_EQ(formatter.string(c.seconds), c.expected) << c.seconds << " in style " << static_cast<int>(c.style);
  }
}

TEST_F(DateComponentsFormatterTest, CalendarLengthsAreMeasuredFromTheReferenceDate) {
  DateComponentsFormatter formatter;
  formatter.setUnitsStyle(UnitsStyle::abbreviated);
  formatter.setAllowedUnits(CalendarUnit::day);
  formatter.setReferenceDate(foundation::Date{1706659200.0});  // 31 January 2024
  foundation::DateComponents oneMonth;
  oneMonth.month = 1;
  EXPECT_EQ(formatter.string(oneMonth), "29d");
  formatter.setAllowedUnits(CalendarUnit::month | CalendarUnit::day);
  EXPECT_EQ(formatter.string(30 * 86400.0), "1m 1d");
}

}  // namespace
