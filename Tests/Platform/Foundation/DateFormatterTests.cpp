#include "Platform/Foundation/DateFormatter.h"

#include <gtest/gtest.h>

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

}  // namespace
