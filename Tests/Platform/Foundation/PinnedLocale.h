#pragma once

// Pins the process's default locale and time zone for the life of a test and puts the previous ones back
// afterwards, so that texts and calendar arithmetic do not depend on the machine running the tests; and
// names moments by their wall time in a zone.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.h"

namespace testsupport {

class PinnedLocale {
 public:
  PinnedLocale(std::string_view locale, std::string_view timeZone)
      : savedLocale_(foundation::defaultLocaleIdentifier()), savedZone_(foundation::defaultTimeZoneIdentifier()) {
    pin(locale, timeZone);
  }
  ~PinnedLocale() {
    foundation::setDefaultLocale(savedLocale_);
    foundation::setDefaultTimeZone(savedZone_);
  }
  PinnedLocale(const PinnedLocale&) = delete;
  PinnedLocale& operator=(const PinnedLocale&) = delete;

  // Pins another locale and zone within the same test.
  static void pin(std::string_view locale, std::string_view timeZone) {
    foundation::setDefaultLocale(locale);
    EXPECT_TRUE(foundation::setDefaultTimeZone(timeZone)) << "unknown zone " << timeZone;
  }

 private:
  std::string savedLocale_;
  std::string savedZone_;
};

// The moment at which the clocks in `zone` show the given Gregorian wall time.
inline foundation::Date at(const char* zone, int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0) {
  foundation::DateComponents components;
  components.year = year;
  components.month = month;
  components.day = day;
  components.hour = hour;
  components.minute = minute;
  components.second = second;
  return *foundation::Calendar::gregorian(zone)->date(components);
}

}  // namespace testsupport
