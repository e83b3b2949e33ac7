#pragma once

// Calendar arithmetic on dates, and date texts in the styles the user interface uses.
//
// Everything here works in the user's current calendar, time zone and locale (the process's defaults,
// `foundation::Calendar::current()`) as they are at the moment of the call. The formatter functions build
// a new formatter on every call, so nothing is shared between calls. Any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

// The date formed in the current calendar from this date's year, month, day, hour and minute, where
// each of those five that is in `updating` is taken from `with` instead; other components in `updating`
// are ignored, and seconds and below are always zero. `date` itself should the calendar not form the
// combination.
foundation::Date combine(foundation::Date date, foundation::Date with, const foundation::CalendarComponents& updating);

// `date` moved by `amount` of `unit` in the current calendar, without wrapping (larger units change
// with it). None for a unit that cannot be added (`era`, `calendar`, `timeZone`) or a result out of range.
std::optional<foundation::Date> add(foundation::Date date, foundation::CalendarComponent unit, int amount);

// The integer value of `component` of `date` in the current calendar; none for `calendar` and
// `timeZone`, which have none.
std::optional<int> component(foundation::Date date, foundation::CalendarComponent component);

// The start of the day that follows today: now plus one day, then the start of that day.
foundation::Date midnightToday();

// A new formatter with these settings; `relative` names nearby days relative to today.
std::shared_ptr<foundation::DateFormatter> formatter(foundation::DateFormatter::Style withDateStyle,
                                                     foundation::DateFormatter::Style timeStyle, bool relative);

// `fromDate` formatted by a new formatter with these settings; `context` is applied only when given.
std::string string(foundation::Date fromDate, foundation::DateFormatter::Style withDateStyle,
                   foundation::DateFormatter::Style timeStyle, bool relative,
                   std::optional<foundation::FormattingContext> context = std::nullopt);

// The same with `formatter`, which keeps the settings afterwards.
std::string string(foundation::DateFormatter& formatter, foundation::Date fromDate,
                   foundation::DateFormatter::Style withDateStyle, foundation::DateFormatter::Style timeStyle,
                   bool relative, std::optional<foundation::FormattingContext> context = std::nullopt);

// `fromDate` with date style medium, time style short and relative days ("today, 1:05 PM"); `contex`
// is applied only when given.
std::string lastUpdateTime(foundation::Date fromDate,
                           std::optional<foundation::FormattingContext> contex = std::nullopt);

// `fromDate` formatted after the pattern `withFormat` ("yyyy-MM-dd HH:mm") by a new formatter.
std::string string(foundation::Date fromDate, std::string_view withFormat);

}  // namespace toolkit
