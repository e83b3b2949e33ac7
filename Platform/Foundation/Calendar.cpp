#include "Platform/Foundation/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

UDate toUDate(Date date) { return date.timeIntervalSince1970 * kMillisecondsPerSecond; }
Date toDate(UDate udate) { return Date{udate / kMillisecondsPerSecond}; }

std::string toUTF8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

// A POSIX locale name without its codeset ("de_AT.UTF-8@euro" is "de_AT@euro"); ICU names pass unchanged.
std::string withoutCodeset(std::string_view identifier) {
  std::size_t dot = identifier.find('.');
  if (dot == std::string_view::npos) return std::string(identifier);
  std::size_t at = identifier.find('@', dot);
  std::string result(identifier.substr(0, dot));
  if (at != std::string_view::npos) result += identifier.substr(at);
  return result;
}

// The ICU field that holds `component` directly; none for the components computed or not held.
std::optional<UCalendarDateFields> fieldOf(CalendarComponent component) {
  switch (component) {
    case CalendarComponent::era:
      return UCAL_ERA;
    case CalendarComponent::year:
      return UCAL_YEAR;
    case CalendarComponent::month:
      return UCAL_MONTH;
    case CalendarComponent::day:
      return UCAL_DATE;
    case CalendarComponent::hour:
      return UCAL_HOUR_OF_DAY;
    case CalendarComponent::minute:
      return UCAL_MINUTE;
    case CalendarComponent::second:
      return UCAL_SECOND;
    case CalendarComponent::weekday:
      return UCAL_DAY_OF_WEEK;
    case CalendarComponent::weekdayOrdinal:
      return UCAL_DAY_OF_WEEK_IN_MONTH;
    case CalendarComponent::weekOfMonth:
      return UCAL_WEEK_OF_MONTH;
    case CalendarComponent::weekOfYear:
      return UCAL_WEEK_OF_YEAR;
    case CalendarComponent::yearForWeekOfYear:
      return UCAL_YEAR_WOY;
    case CalendarComponent::quarter:
    case CalendarComponent::nanosecond:
    case CalendarComponent::calendar:
    case CalendarComponent::timeZone:
      return std::nullopt;
  }
  return std::nullopt;
}

// The platform's wall-time rules: a time the zone repeats is its first occurrence, a time the zone skips
// moves forward by the length of the gap.
void applyWallTimeRules(icu::Calendar& calendar) {
  calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
}

std::unique_ptr<icu::Calendar> checked(icu::Calendar* calendar, UErrorCode status) {
  std::unique_ptr<icu::Calendar> owned(calendar);
  if (U_FAILURE(status) || !owned) fatalError("ICU could not create a calendar");
  applyWallTimeRules(*owned);
  return owned;
}

std::optional<int> toInt(std::int64_t value) {
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::string defaultLocaleIdentifier() { return icu::Locale::getDefault().getName(); }

void setDefaultLocale(std::string_view identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(withoutCodeset(identifier).c_str()), status);
  if (U_FAILURE(status)) fatalError("ICU could not set the default locale " + std::string(identifier));
}

std::string defaultTimeZoneIdentifier() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  return toUTF8(zone->getID(id));
}

bool setDefaultTimeZone(std::string_view identifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return false;
  icu::TimeZone::adoptDefault(zone.release());
  return true;
}

std::optional<int> DateComponents::value(CalendarComponent component) const {
  switch (component) {
    case CalendarComponent::era:
      return era;
    case CalendarComponent::year:
      return year;
    case CalendarComponent::month:
      return month;
    case CalendarComponent::day:
      return day;
    case CalendarComponent::hour:
      return hour;
    case CalendarComponent::minute:
      return minute;
    case CalendarComponent::second:
      return second;
    case CalendarComponent::weekday:
      return weekday;
    case CalendarComponent::weekdayOrdinal:
      return weekdayOrdinal;
    case CalendarComponent::quarter:
      return quarter;
    case CalendarComponent::weekOfMonth:
      return weekOfMonth;
    case CalendarComponent::weekOfYear:
      return weekOfYear;
    case CalendarComponent::yearForWeekOfYear:
      return yearForWeekOfYear;
    case CalendarComponent::nanosecond:
      return nanosecond;
    case CalendarComponent::calendar:
    case CalendarComponent::timeZone:
      return std::nullopt;
  }
  return std::nullopt;
}

void DateComponents::setValue(std::optional<int> value, CalendarComponent component) {
  switch (component) {
    case CalendarComponent::era:
      era = value;
      break;
    case CalendarComponent::year:
      year = value;
      break;
    case CalendarComponent::month:
      month = value;
      break;
    case CalendarComponent::day:
      day = value;
      break;
    case CalendarComponent::hour:
      hour = value;
      break;
    case CalendarComponent::minute:
      minute = value;
      break;
    case CalendarComponent::second:
      second = value;
      break;
    case CalendarComponent::weekday:
      weekday = value;
      break;
    case CalendarComponent::weekdayOrdinal:
      weekdayOrdinal = value;
      break;
    case CalendarComponent::quarter:
      quarter = value;
      break;
    case CalendarComponent::weekOfMonth:
      weekOfMonth = value;
      break;
    case CalendarComponent::weekOfYear:
      weekOfYear = value;
      break;
    case CalendarComponent::yearForWeekOfYear:
      yearForWeekOfYear = value;
      break;
    case CalendarComponent::nanosecond:
      nanosecond = value;
      break;
    case CalendarComponent::calendar:
    case CalendarComponent::timeZone:
      break;
  }
}

Calendar::Calendar(std::unique_ptr<icu::Calendar> calendar, std::string localeIdentifier)
    : calendar_(std::move(calendar)), localeIdentifier_(std::move(localeIdentifier)) {}

Calendar::Calendar(const Calendar& other)
    : calendar_(other.calendar_->clone()), localeIdentifier_(other.localeIdentifier_) {}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) {
    calendar_.reset(other.calendar_->clone());
    localeIdentifier_ = other.localeIdentifier_;
  }
  return *this;
}

Calendar::Calendar(Calendar&& other) noexcept = default;
Calendar& Calendar::operator=(Calendar&& other) noexcept = default;
Calendar::~Calendar() = default;

Calendar Calendar::current() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale& locale = icu::Locale::getDefault();
  return Calendar(checked(icu::Calendar::createInstance(locale, status), status), locale.getName());
}

Calendar Calendar::gregorian() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale& locale = icu::Locale::getDefault();
  return Calendar(checked(new icu::GregorianCalendar(locale, status), status), locale.getName());
}

std::optional<Calendar> Calendar::gregorian(std::string_view timeZoneIdentifier) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
      icu::StringPiece(timeZoneIdentifier.data(), static_cast<std::int32_t>(timeZoneIdentifier.size())))));
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale& locale = icu::Locale::getDefault();
  return Calendar(checked(new icu::GregorianCalendar(zone.release(), locale, status), status), locale.getName());
}

std::string Calendar::identifier() const { return calendar_->getType(); }

std::string Calendar::timeZoneIdentifier() const {
  icu::UnicodeString id;
  return toUTF8(calendar_->getTimeZone().getID(id));
}

std::string Calendar::localeIdentifier() const { return localeIdentifier_; }

std::optional<int> Calendar::component(CalendarComponent component, Date date) const {
  if (component == CalendarComponent::calendar || component == CalendarComponent::timeZone) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(toUDate(date), status);
  if (U_FAILURE(status)) return std::nullopt;
  if (component == CalendarComponent::quarter) {
    std::int32_t month = calendar_->get(UCAL_MONTH, status);
    if (U_FAILURE(status)) return std::nullopt;
    return month / 3 + 1;
  }
  if (component == CalendarComponent::nanosecond) {
    // ICU holds milliseconds; the rest of the nanoseconds comes from the date itself.
    double seconds = date.timeIntervalSince1970;
    double fraction = seconds - std::floor(seconds);
    return toInt(std::llround(fraction * 1e9) % 1000000000);
  }
  std::int32_t value = calendar_->get(*fieldOf(component), status);
  if (U_FAILURE(status)) return std::nullopt;
  if (component == CalendarComponent::month) ++value;
  return value;
}

DateComponents Calendar::dateComponents(const CalendarComponents& components, Date date) const {
  DateComponents result;
  for (CalendarComponent component : components) result.setValue(this->component(component, date), component);
  return result;
}

DateComponents Calendar::dateComponents(const CalendarComponents& components, Date start, Date end) const {
  DateComponents result;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(toUDate(start), status);
  if (U_FAILURE(status)) return result;
  const UDate target = toUDate(end);
  // `fieldDifference` moves the calendar on by the whole units it counts, so each smaller unit gets what
  // the larger ones leave.
  auto difference = [&](UCalendarDateFields field) -> std::optional<int> {
    UErrorCode fieldStatus = U_ZERO_ERROR;
    std::int32_t value = calendar_->fieldDifference(target, field, fieldStatus);
    if (U_FAILURE(fieldStatus)) return std::nullopt;
    return value;
  };
  auto has = [&](CalendarComponent component) { return components.count(component) != 0; };
  if (has(CalendarComponent::era)) result.era = difference(UCAL_ERA);
  if (has(CalendarComponent::year)) result.year = difference(UCAL_YEAR);
  if (has(CalendarComponent::quarter)) {
    UDate before = calendar_->getTime(status);
    std::optional<int> months = difference(UCAL_MONTH);
    if (months) {
      int quarters = *months / 3;
      calendar_->setTime(before, status);
      calendar_->add(UCAL_MONTH, quarters * 3, status);
      result.quarter = quarters;
    }
  }
  if (has(CalendarComponent::month)) result.month = difference(UCAL_MONTH);
  if (has(CalendarComponent::weekOfYear)) result.weekOfYear = difference(UCAL_WEEK_OF_YEAR);
  if (has(CalendarComponent::weekOfMonth)) result.weekOfMonth = difference(UCAL_WEEK_OF_YEAR);
  if (has(CalendarComponent::day)) result.day = difference(UCAL_DATE);
  if (has(CalendarComponent::hour)) result.hour = difference(UCAL_HOUR_OF_DAY);
  if (has(CalendarComponent::minute)) result.minute = difference(UCAL_MINUTE);
  if (has(CalendarComponent::second)) result.second = difference(UCAL_SECOND);
  if (has(CalendarComponent::nanosecond)) {
    UDate reached = calendar_->getTime(status);
    if (U_SUCCESS(status)) result.nanosecond = toInt(std::llround((target - reached) * 1e6));
  }
  return result;
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
  calendar_->clear();
  // Set from the largest unit down, so that the day of the month wins over week-based fields.
  auto set = [&](UCalendarDateFields field, const std::optional<int>& value, int offset = 0) {
    if (value) calendar_->set(field, *value + offset);
  };
  set(UCAL_ERA, components.era);
  set(UCAL_YEAR_WOY, components.yearForWeekOfYear);
  set(UCAL_YEAR, components.year);
  if (components.quarter && !components.month) calendar_->set(UCAL_MONTH, (*components.quarter - 1) * 3);
  set(UCAL_MONTH, components.month, -1);
  set(UCAL_WEEK_OF_YEAR, components.weekOfYear);
  set(UCAL_WEEK_OF_MONTH, components.weekOfMonth);
  set(UCAL_DAY_OF_WEEK_IN_MONTH, components.weekdayOrdinal);
  set(UCAL_DAY_OF_WEEK, components.weekday);
  set(UCAL_DATE, components.day);
  set(UCAL_HOUR_OF_DAY, components.hour);
  set(UCAL_MINUTE, components.minute);
  set(UCAL_SECOND, components.second);
  UErrorCode status = U_ZERO_ERROR;
  UDate time = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  Date result = toDate(time);
  if (components.nanosecond) result = result.addingTimeInterval(*components.nanosecond / 1e9);
  return result;
}

std::optional<Date> Calendar::dateByAdding(CalendarComponent component, int amount, Date date) const {
  if (component == CalendarComponent::nanosecond) return date.addingTimeInterval(amount / 1e9);
  std::int64_t count = amount;
  UCalendarDateFields field{};
  switch (component) {
    case CalendarComponent::year:
      field = UCAL_YEAR;
      break;
    case CalendarComponent::yearForWeekOfYear:
      field = UCAL_YEAR_WOY;
      break;
    case CalendarComponent::quarter:
      field = UCAL_MONTH;
      count *= 3;
      break;
    case CalendarComponent::month:
      field = UCAL_MONTH;
      break;
    case CalendarComponent::weekOfYear:
    case CalendarComponent::weekOfMonth:
    case CalendarComponent::weekdayOrdinal:
      field = UCAL_WEEK_OF_YEAR;
      break;
    case CalendarComponent::day:
    case CalendarComponent::weekday:
      field = UCAL_DATE;
      break;
    case CalendarComponent::hour:
      field = UCAL_HOUR_OF_DAY;
      break;
    case CalendarComponent::minute:
      field = UCAL_MINUTE;
      break;
    case CalendarComponent::second:
      field = UCAL_SECOND;
      break;
    case CalendarComponent::era:
    case CalendarComponent::nanosecond:
    case CalendarComponent::calendar:
    case CalendarComponent::timeZone:
      return std::nullopt;
  }
  std::optional<int> checkedCount = toInt(count);
  if (!checkedCount) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(toUDate(date), status);
  calendar_->add(field, *checkedCount, status);
  UDate time = calendar_->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  // Keep the part of the second below a millisecond that ICU does not hold.
  double below = date.timeIntervalSince1970 * kMillisecondsPerSecond;
  below -= std::floor(below);
  return toDate(time + below);
}

std::optional<Date> Calendar::dateByAdding(const DateComponents& components, Date date) const {
  static constexpr CalendarComponent kOrder[] = {
      CalendarComponent::year,           CalendarComponent::yearForWeekOfYear,
      CalendarComponent::quarter,        CalendarComponent::month,
      CalendarComponent::weekOfYear,     CalendarComponent::weekOfMonth,
      CalendarComponent::weekdayOrdinal, CalendarComponent::day,
      CalendarComponent::weekday,        CalendarComponent::hour,
      CalendarComponent::minute,         CalendarComponent::second,
      CalendarComponent::nanosecond,
  };
  std::optional<Date> result = date;
  for (CalendarComponent component : kOrder) {
    if (auto amount = components.value(component); amount && result) result = dateByAdding(component, *amount, *result);
  }
  return result;
}

Date Calendar::startOfDay(Date date) const {
  UErrorCode status = U_ZERO_ERROR;
  calendar_->setTime(toUDate(date), status);
  calendar_->set(UCAL_HOUR_OF_DAY, 0);
  calendar_->set(UCAL_MINUTE, 0);
  calendar_->set(UCAL_SECOND, 0);
  calendar_->set(UCAL_MILLISECOND, 0);
  UDate time = calendar_->getTime(status);
  if (U_FAILURE(status)) return date;
  return toDate(time);
}

}  // namespace foundation
