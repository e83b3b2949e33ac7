#pragma once

// Text of a length of time in calendar units ("1d 2h 3m", "2 hours, 5 minutes"), in the user's locale.
//
// The labelled styles come from ICU's measure formatting: `abbreviated` is its narrow width, `short_` and
// `brief` its short width, `full` its wide width and `spellOut` the wide width with the numbers spelled
// out by ICU's rule-based number format. Written here by hand, since ICU offers neither: the split of a
// length into the allowed units, the dropping and padding of zero units, and the `positional` style
// ("1:02:03", hours, minutes and seconds with two digits after the first unit).

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Values.h"

namespace foundation {

// Calendar units as a bit mask, with the platform's values.
struct CalendarUnit {
  std::uint64_t rawValue = 0;

  static const CalendarUnit era;
  static const CalendarUnit year;
  static const CalendarUnit month;
  static const CalendarUnit day;
  static const CalendarUnit hour;
  static const CalendarUnit minute;
  static const CalendarUnit second;
  static const CalendarUnit weekOfMonth;

  constexpr bool contains(CalendarUnit other) const { return (rawValue & other.rawValue) == other.rawValue; }
  friend constexpr CalendarUnit operator|(CalendarUnit a, CalendarUnit b) { return {a.rawValue | b.rawValue}; }
  friend constexpr CalendarUnit operator&(CalendarUnit a, CalendarUnit b) { return {a.rawValue & b.rawValue}; }
  friend constexpr bool operator==(CalendarUnit, CalendarUnit) = default;
};

inline constexpr CalendarUnit CalendarUnit::era{1U << 1U};
inline constexpr CalendarUnit CalendarUnit::year{1U << 2U};
inline constexpr CalendarUnit CalendarUnit::month{1U << 3U};
inline constexpr CalendarUnit CalendarUnit::day{1U << 4U};
inline constexpr CalendarUnit CalendarUnit::hour{1U << 5U};
inline constexpr CalendarUnit CalendarUnit::minute{1U << 6U};
inline constexpr CalendarUnit CalendarUnit::second{1U << 7U};
inline constexpr CalendarUnit CalendarUnit::weekOfMonth{1U << 12U};

// A formatter of lengths of time. Settings stay until changed; the locale is the process's default at
// the moment of formatting. Used by one thread at a time.
class DateComponentsFormatter {
 public:
  // Raw values as the platform numbers them.
  enum class UnitsStyle { positional = 0, abbreviated = 1, short_ = 2, full = 3, spellOut = 4, brief = 5 };

  // What happens to units whose value is zero, as a bit mask with the platform's values.
  struct ZeroFormattingBehavior {
    std::uint64_t rawValue = 0;

    static const ZeroFormattingBehavior none;
    // Labelled styles drop every zero unit; positional drops leading zeros and pads the rest.
    static const ZeroFormattingBehavior default_;
    static const ZeroFormattingBehavior dropLeading;
    static const ZeroFormattingBehavior dropMiddle;
    static const ZeroFormattingBehavior dropTrailing;
    static const ZeroFormattingBehavior dropAll;
    // Positional style: every unit but the first with two digits.
    static const ZeroFormattingBehavior pad;

    constexpr bool contains(ZeroFormattingBehavior other) const {
      return (rawValue & other.rawValue) == other.rawValue;
    }
    friend constexpr ZeroFormattingBehavior operator|(ZeroFormattingBehavior a, ZeroFormattingBehavior b) {
      return {a.rawValue | b.rawValue};
    }
    friend constexpr bool operator==(ZeroFormattingBehavior, ZeroFormattingBehavior) = default;
  };

  UnitsStyle unitsStyle() const { return unitsStyle_; }
  void setUnitsStyle(UnitsStyle style) { unitsStyle_ = style; }
  // Units the text may use; an empty mask means year, month, weekOfMonth, day, hour, minute and second.
  // Other units (era) are ignored.
  CalendarUnit allowedUnits() const { return allowedUnits_; }
  void setAllowedUnits(CalendarUnit units) { allowedUnits_ = units; }
  ZeroFormattingBehavior zeroFormattingBehavior() const { return zeroFormatting_; }
  void setZeroFormattingBehavior(ZeroFormattingBehavior behavior) { zeroFormatting_ = behavior; }

  // The calendar that turns components of calendar length (years, months) into others; the current
  // calendar when none is set.
  void setCalendar(std::optional<Calendar> calendar) { calendar_ = std::move(calendar); }
  // The date from which components of calendar length are measured; now when none is set.
  void setReferenceDate(std::optional<Date> date) { referenceDate_ = date; }

  // `seconds` in the allowed units, the largest first; what remains below the smallest allowed unit is
  // cut off (90 seconds in minutes is "1m"). Lengths of years and months are measured from the
  // reference date. None when no allowed unit is left or the length is not finite.
  std::optional<std::string> string(double seconds) const;
  // The components turned into the allowed units: added to the reference date in the calendar, then
  // measured back in the allowed units.
  std::optional<std::string> string(const DateComponents& components) const;

 private:
  std::optional<std::string> format(Date start, Date end) const;

  UnitsStyle unitsStyle_ = UnitsStyle::positional;
  CalendarUnit allowedUnits_{};
  ZeroFormattingBehavior zeroFormatting_ = ZeroFormattingBehavior::default_;
  std::optional<Calendar> calendar_;
  std::optional<Date> referenceDate_;
};

inline constexpr DateComponentsFormatter::ZeroFormattingBehavior DateComponentsFormatter::ZeroFormattingBehavior::none{
    0};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior
    DateComponentsFormatter::ZeroFormattingBehavior::default_{1};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior
    DateComponentsFormatter::ZeroFormattingBehavior::dropLeading{2};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior
    DateComponentsFormatter::ZeroFormattingBehavior::dropMiddle{4};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior
    DateComponentsFormatter::ZeroFormattingBehavior::dropTrailing{8};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior
    DateComponentsFormatter::ZeroFormattingBehavior::dropAll{14};
inline constexpr DateComponentsFormatter::ZeroFormattingBehavior DateComponentsFormatter::ZeroFormattingBehavior::pad{
    0x10000};

}  // namespace foundation
