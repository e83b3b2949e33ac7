#include "Mosaicore/Implementation/Extensions/RelativeTimeFormatter.h"

#include <mutex>

namespace mosaicore {

using foundation::CalendarComponent;
using foundation::CalendarUnit;
using foundation::DateComponentsFormatter;

RelativeTimeFormatter::RelativeTimeFormatter() : calendar_(foundation::Calendar::gregorian()) {
  formatter_.setUnitsStyle(DateComponentsFormatter::UnitsStyle::abbreviated);
  formatter_.setZeroFormattingBehavior(DateComponentsFormatter::ZeroFormattingBehavior::dropAll);
  formatter_.setAllowedUnits(CalendarUnit::day | CalendarUnit::hour | CalendarUnit::minute);
}

std::shared_ptr<RelativeTimeFormatter> RelativeTimeFormatter::shared() {
  // The weak reference is guarded so that callers on different threads cannot race on it.
  static std::mutex mutex;
  static std::weak_ptr<RelativeTimeFormatter> instance;
  std::lock_guard lock(mutex);
  if (auto existing = instance.lock()) return existing;
  std::shared_ptr<RelativeTimeFormatter> made(new RelativeTimeFormatter());
  instance = made;
  return made;
}

std::optional<std::string> RelativeTimeFormatter::stringForDifference(foundation::Date first,
                                                                      foundation::Date second) const {
  // A calendar computes on state of its own: each call works on a copy, so that callers may share the
  // formatter across threads.
  foundation::Calendar calendar = calendar_;
  foundation::DateComponents difference = calendar.dateComponents(
      {CalendarComponent::year, CalendarComponent::month, CalendarComponent::day, CalendarComponent::hour,
       CalendarComponent::minute, CalendarComponent::second},
      first, second);
  return formatter_.string(difference);
}

std::optional<std::string> RelativeTimeFormatter::stringForDifference(double first, double second) const {
  return formatter_.string(second - first);
}

std::optional<std::string> RelativeTimeFormatter::stringForDifference(
    double first, double second, CalendarUnit withUnits, DateComponentsFormatter::UnitsStyle unitStyle,
    DateComponentsFormatter::ZeroFormattingBehavior zeroFormatting) {
  DateComponentsFormatter formatter;
  formatter.setAllowedUnits(withUnits);
  formatter.setUnitsStyle(unitStyle);
  formatter.setZeroFormattingBehavior(zeroFormatting);
  return formatter.string(second - first);
}

std::optional<int> RelativeTimeFormatter::daysBetweenDates(foundation::Date from, foundation::Date to) {
  return foundation::Calendar::current().dateComponents({CalendarComponent::day}, from, to).day;
}

}  // namespace mosaicore
