#include "Platform/Foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.h"
#include "Tests/Platform/Foundation/PinnedLocale.h"

namespace {

using foundation::DateFormatter;
using Style = foundation::DateFormatter::Style;

// 29 February 2024, 13:05 UTC.
constexpr foundation::Date kLeapDay{1709211900.0};

class DateFormatterTest : public ::testing::Test {
 protected:
  testsupport::PinnedLocale pinned_{"en_US", "UTC"};
};

TEST_F(DateFormatterTest, StylesAndPatterns) {
  DateFormatter formatter;
  EXPECT_EQ(formatter.string(kLeapDay), "");
  formatter.setDateStyle(Style::medium);
  formatter.setTimeStyle(Style::short_);
  EXPECT_EQ(formatter.string(kLeapDay), "Feb 29, 2024, 1:05\u202FPM");
  formatter.setDateFormat("yyyy-MM-dd HH:mm");
  EXPECT_EQ(formatter.string(kLeapDay), "2024-02-29 13:05");
  testsupport::PinnedLocale::pin("de_DE", "Asia/Tokyo");
  EXPECT_EQ(formatter.string(kLeapDay), "2024-02-29 22:05");
  formatter.setDateStyle(Style::long_);
  EXPECT_EQ(formatter.string(kLeapDay), "29. Februar 2024 um 22:05");
}

TEST_F(DateFormatterTest, RelativeDaysAndTheirCapitalisation) {
  DateFormatter formatter;
  formatter.setDateStyle(Style::medium);
  formatter.setDoesRelativeDateFormatting(true);
  foundation::Date now = foundation::Date::now();
  EXPECT_EQ(formatter.string(now), "today");
  formatter.setFormattingContext(foundation::FormattingContext::beginningOfSentence);
  EXPECT_EQ(formatter.string(now), "Today");
  EXPECT_EQ(formatter.string(now.addingTimeInterval(-86400)), "Yesterday");
  EXPECT_EQ(formatter.string(kLeapDay), "Feb 29, 2024");
}

TEST_F(DateFormatterTest, ReadsDatesAndRefusesOverlongRunsOfDigits) {
  DateFormatter formatter;
  formatter.setLocale("en_US_POSIX");
  formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
  EXPECT_EQ(formatter.date("2024-02-29T13:05:00.000+0000"), kLeapDay);
  EXPECT_EQ(formatter.date("2024-02-29T13:05:00.0000000000000000000000000000000+0000"), kLeapDay);
  // Fractions of a second of 40 digits, in ASCII, full-width and Arabic-Indic digits: no date (the
  // calendar library divides by zero reading them).
  for (const std::string digit : {"0", "\uFF10", "\u0660"}) {
    std::string fraction;
    for (int i = 0; i < 40; ++i) fraction += digit;
    EXPECT_EQ(formatter.date("2024-02-29T13:05:00." + fraction + "+0000"), std::nullopt) << digit;
  }
  // The library reads a number with an exponent as one field: 30 digits and "e9461800" are 38 characters
  // of one fraction, which divide by zero as well.
  EXPECT_EQ(formatter.date("2024-01-31T12:00:00.999999999000000000000003889279e9461800"), std::nullopt);
  EXPECT_EQ(formatter.date("2024-02-29T13:05:00.0000000000000000000000000000000E+00+0000"), std::nullopt);
}

}  // namespace
