#include "Mosaicore/ScheduledParser/ScheduledTaskParams.h"

#include "Platform/Foundation/JSON.h"
#include "ToolKit/DateExtensions.h"

namespace mosaicore {

using foundation::CalendarComponent;
using foundation::Date;
using koapi::KOAPITaskStartTypes;

std::optional<Date> TaskScheduleParams::nextRuntime(Date startTime, KOAPITaskStartTypes startType, Date now) {
  auto laterThanNow = [now](std::optional<Date> candidate, CalendarComponent unit, int period) -> std::optional<Date> {
    if (!candidate) return std::nullopt;
    if (now < *candidate) return candidate;
    return toolkit::add(*candidate, unit, period);
  };
  switch (startType) {
    case KOAPITaskStartTypes::daily:
      return laterThanNow(toolkit::combine(now, startTime, {CalendarComponent::hour, CalendarComponent::minute}),
                          CalendarComponent::day, 1);
    case KOAPITaskStartTypes::weekly: {
      auto startDay = toolkit::component(startTime, CalendarComponent::weekday);
      auto today = toolkit::component(now, CalendarComponent::weekday);
      if (!startDay || !today) return std::nullopt;
      int ahead = *startDay >= *today ? *startDay - *today : 7 - *today + *startDay;
      Date sameTime = toolkit::combine(now, startTime, {CalendarComponent::hour, CalendarComponent::minute});
      return laterThanNow(toolkit::add(sameTime, CalendarComponent::day, ahead), CalendarComponent::day, 7);
    }
    case KOAPITaskStartTypes::monthly:
      return laterThanNow(
          toolkit::combine(now, startTime,
                           {CalendarComponent::day, CalendarComponent::hour, CalendarComponent::minute}),
          CalendarComponent::month, 1);
    default:
      return std::nullopt;
  }
}

std::shared_ptr<ScheduledTaskParams> ScheduledTaskParams::createParamsCopy(const koapi::KOAPITaskInfoProtocol& from) {
  auto copy = std::make_shared<ScheduledTaskParams>(from.schedule());
  copy->setName(from.name());
  copy->setScanParams(from.scanParams());
  return copy;
}

KOAPITaskStartTypes taskStartType(ScheduleFrequency frequency) {
  switch (frequency) {
    case ScheduleFrequency::never:
      return KOAPITaskStartTypes::never;
    case ScheduleFrequency::daily:
      return KOAPITaskStartTypes::daily;
    case ScheduleFrequency::weekly:
      return KOAPITaskStartTypes::weekly;
    case ScheduleFrequency::monthly:
      return KOAPITaskStartTypes::monthly;
  }
  return KOAPITaskStartTypes::never;
}

void from_json(const nlohmann::json& json, ScheduleConfig& config) {
  config.startTime = foundation::json::get<double>(json, "startTime");
  config.frequency = foundation::json::get<ScheduleFrequency>(json, "frequency");
}

std::optional<int> days(Date date, Date to) {
  return foundation::Calendar::current().dateComponents({CalendarComponent::day}, date, to).day;
}

}  // namespace mosaicore
