#pragma once

// How long ago something happened, or how long lies between two moments, as short text ("1d 2h 3m").

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/DateComponentsFormatter.h"
#include "Platform/Foundation/Values.h"

namespace mosaicore {

// A formatter of elapsed time with fixed settings: abbreviated units, every zero unit dropped, days,
// hours and minutes only (what remains below a minute is cut off). One instance is shared while anyone
// holds it. Any thread.
class RelativeTimeFormatter {
 public:
  // The shared formatter: the one still held somewhere, or a new one when the last holder let it go.
  static std::shared_ptr<RelativeTimeFormatter> shared();

  virtual ~RelativeTimeFormatter() = default;
  RelativeTimeFormatter(const RelativeTimeFormatter&) = delete;
  RelativeTimeFormatter& operator=(const RelativeTimeFormatter&) = delete;

  // The calendar difference from `first` to `second` (years to seconds, in the Gregorian calendar),
  // formatted; none when the formatter gives no text.
  virtual std::optional<std::string> stringForDifference(foundation::Date first, foundation::Date second) const;
  // The interval `second` minus `first` (seconds), formatted.
  virtual std::optional<std::string> stringForDifference(double first, double second) const;

  // The interval `second` minus `first` formatted by a formatter made for this call with these settings.
  static std::optional<std::string> stringForDifference(
      double first, double second, foundation::CalendarUnit withUnits,
      foundation::DateComponentsFormatter::UnitsStyle unitStyle,
      foundation::DateComponentsFormatter::ZeroFormattingBehavior zeroFormatting);

  // The whole days from `from` to `to` in the user's current calendar; negative when `to` lies before
  // `from`, none when the calendar gives none.
  static std::optional<int> daysBetweenDates(foundation::Date from, foundation::Date to);

 protected:
  RelativeTimeFormatter();

 private:
  foundation::DateComponentsFormatter formatter_;
  const foundation::Calendar calendar_;
};

}  // namespace mosaicore
