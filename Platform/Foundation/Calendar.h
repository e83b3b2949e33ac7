#pragma once

// Calendars: the components of a date (year, month, day, ...) in a calendar, a time zone and a locale,
// dates formed from components, calendar arithmetic and differences, backed by ICU.
//
// The process's default locale and time zone are ICU's defaults (taken from the environment at start-up,
// or set with `setDefaultLocale` / `setDefaultTimeZone`); the current calendar is the locale's default
// calendar in the default zone, read at the moment it is made.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Foundation/Values.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace foundation {

// The identifier of the process's default locale ("en_US"). Any thread.
std::string defaultLocaleIdentifier();
// Makes `identifier` (an ICU or POSIX locale name) the process's default locale. Meant for start-up and
// for tests that pin the locale; not to be called while other threads format or compare text.
void setDefaultLocale(std::string_view identifier);
// The identifier of the process's default time zone ("Europe/Vienna"). Any thread.
std::string defaultTimeZoneIdentifier();
// Makes the zone `identifier` the process's default time zone; false (and nothing changes) when the zone
// is unknown. Same restrictions as `setDefaultLocale`.
bool setDefaultTimeZone(std::string_view identifier);

// A unit of a calendar. `calendar` and `timeZone` name the calendar and zone themselves and have no
// integer value.
enum class CalendarComponent {
  era,
  year,
  month,
  day,
  hour,
  minute,
  second,
  weekday,
  weekdayOrdinal,
  quarter,
  weekOfMonth,
  weekOfYear,
  yearForWeekOfYear,
  nanosecond,
  calendar,
  timeZone,
};

using CalendarComponents = std::set<CalendarComponent>;

// Calendar components, each present or absent. Months and days count from 1; weekdays from 1 (Sunday).
// Plain value.
struct DateComponents {
  std::optional<int> era;
  std::optional<int> year;
  std::optional<int> month;
  std::optional<int> day;
  std::optional<int> hour;
  std::optional<int> minute;
  std::optional<int> second;
  std::optional<int> weekday;
  std::optional<int> weekdayOrdinal;
  std::optional<int> quarter;
  std::optional<int> weekOfMonth;
  std::optional<int> weekOfYear;
  std::optional<int> yearForWeekOfYear;
  std::optional<int> nanosecond;

  // The value of `component`; always none for `calendar` and `timeZone`.
  std::optional<int> value(CalendarComponent component) const;
  // Sets the value of `component` (ignored for `calendar` and `timeZone`).
  void setValue(std::optional<int> value, CalendarComponent component);

  friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// A calendar in a time zone and a locale. A value type: copies are independent. One instance is used by
// one thread at a time; distinct instances may be used on any threads.
class Calendar {
 public:
  // The default calendar of the default locale, in the default time zone, as they are now.
  static Calendar current();
  // The Gregorian calendar in the default locale and time zone.
  static Calendar gregorian();
  // The Gregorian calendar in the time zone `timeZoneIdentifier` (none when the zone is unknown).
  static std::optional<Calendar> gregorian(std::string_view timeZoneIdentifier);

  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  Calendar(Calendar&& other) noexcept;
  Calendar& operator=(Calendar&& other) noexcept;
  ~Calendar();

  // The kind of calendar ("gregorian", "buddhist", ...).
  std::string identifier() const;
  std::string timeZoneIdentifier() const;
  std::string localeIdentifier() const;

  // The integer value of `component` at `date`; none for `calendar` and `timeZone`, and when the
  // calendar cannot compute it.
  std::optional<int> component(CalendarComponent component, Date date) const;
  // The values of `components` at `date`.
  DateComponents dateComponents(const CalendarComponents& components, Date date) const;
  // The difference from `start` to `end` in `components`, the largest unit first (each component holds
  // what the larger ones leave); negative when `end` lies before `start`. Only era, year, quarter (as
  // months), month, weekOfYear/weekOfMonth (weeks), day, hour, minute, second and nanosecond count.
  DateComponents dateComponents(const CalendarComponents& components, Date start, Date end) const;
  // The date the components name; absent ones take their lowest values (1 January of year 1970 at
  // midnight for year, month and day). Values out of range carry into the next unit (month 13 is January
  // of the next year). None when the calendar cannot form a date.
  std::optional<Date> date(const DateComponents& components) const;
  // `date` moved by `amount` of `component`: larger units change with it (no wrapping), and the wall
  // time is kept across changes of the zone's offset where it exists. None for a component that cannot
  // be added (`calendar`, `timeZone`, `era`) or when the result is out of the calendar's range.
  std::optional<Date> dateByAdding(CalendarComponent component, int amount, Date date) const;
  // `date` moved by every component present in `components`, the largest first.
  std::optional<Date> dateByAdding(const DateComponents& components, Date date) const;
  // The first moment of the day that holds `date` (later than midnight where the zone skips midnight).
  Date startOfDay(Date date) const;

 private:
  Calendar(std::unique_ptr<icu::Calendar> calendar, std::string localeIdentifier);
  std::unique_ptr<icu::Calendar> calendar_;
  std::string localeIdentifier_;
};

}  // namespace foundation
