#include "ToolKit/DateExtensions.h"

namespace toolkit {

using foundation::Calendar;
using foundation::CalendarComponent;
using foundation::Date;
using foundation::DateFormatter;

Date combine(Date date, Date with, const foundation::CalendarComponents& updating) {
  static constexpr CalendarComponent kCombined[] = {CalendarComponent::year, CalendarComponent::month,
                                                    CalendarComponent::day, CalendarComponent::hour,
                                                    CalendarComponent::minute};
  Calendar calendar = Calendar::current();
  const foundation::CalendarComponents five(std::begin(kCombined), std::end(kCombined));
  foundation::DateComponents result = calendar.dateComponents(five, date);
  foundation::DateComponents other = calendar.dateComponents(five, with);
  for (CalendarComponent component : kCombined) {
    if (updating.contains(component)) result.setValue(other.value(component), component);
  }
  return calendar.date(result).value_or(date);
}

std::optional<Date> add(Date date, CalendarComponent unit, int amount) {
  return Calendar::current().dateByAdding(unit, amount, date);
}

std::optional<int> component(Date date, CalendarComponent component) {
  return Calendar::current().component(component, date);
}

Date midnightToday() {
  Calendar calendar = Calendar::current();
  Date now = Date::now();
  return calendar.startOfDay(
      calendar.dateByAdding(CalendarComponent::day, 1, now).value_or(now.addingTimeInterval(86400)));
}

std::shared_ptr<DateFormatter> formatter(DateFormatter::Style withDateStyle, DateFormatter::Style timeStyle,
                                         bool relative) {
  auto made = std::make_shared<DateFormatter>();
  made->setDateStyle(withDateStyle);
  made->setTimeStyle(timeStyle);
  made->setDoesRelativeDateFormatting(relative);
  return made;
}

std::string string(Date fromDate, DateFormatter::Style withDateStyle, DateFormatter::Style timeStyle, bool relative,
                   std::optional<foundation::FormattingContext> context) {
  DateFormatter made;
  return string(made, fromDate, withDateStyle, timeStyle, relative, context);
}

std::string string(DateFormatter& formatter, Date fromDate, DateFormatter::Style withDateStyle,
                   DateFormatter::Style timeStyle, bool relative,
                   std::optional<foundation::FormattingContext> context) {
  formatter.setDateStyle(withDateStyle);
  formatter.setTimeStyle(timeStyle);
  formatter.setDoesRelativeDateFormatting(relative);
  if (context) formatter.setFormattingContext(*context);
  return formatter.string(fromDate);
}

std::string lastUpdateTime(Date fromDate, std::optional<foundation::FormattingContext> contex) {
  return string(fromDate, DateFormatter::Style::medium, DateFormatter::Style::short_, true, contex);
}

std::string string(Date fromDate, std::string_view withFormat) {
  DateFormatter made;
  made.setDateFormat(std::string(withFormat));
  return made.string(fromDate);
}

}  // namespace toolkit
