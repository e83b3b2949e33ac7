#include "Mosaicore/Implementation/Formatters/DateClassification.h"

#include "Platform/Foundation/Calendar.h"
#include "ToolKit/DateExtensions.h"

namespace mosaicore {

std::optional<EventsTimeIndex> dateClass(foundation::Date date, foundation::Date to) {
  auto days = foundation::Calendar::current().dateComponents({foundation::CalendarComponent::day}, date, to).day;
  if (!days || *days < 0) return std::nullopt;
  if (*days == 0) return EventsTimeIndex::today;
  if (*days == 1) return EventsTimeIndex::yesterday;
  return EventsTimeIndex::older;
}

std::string relativeShort(foundation::Date date, bool withTime) {
  using Style = foundation::DateFormatter::Style;
  // The text stands alone (a list's date column): "Today", not the "today" of a sentence.
  return toolkit::string(date, Style::short_, withTime ? Style::short_ : Style::none, true,
                         foundation::FormattingContext::standalone);
}

std::string timeString(foundation::Date date) {
  using Style = foundation::DateFormatter::Style;
  return toolkit::string(date, Style::none, Style::short_, false);
}

}  // namespace mosaicore
