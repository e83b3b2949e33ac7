#pragma once

// The options of the schedule pickers: the days of the week of a dropdown menu and the days of the
// month of a stepper. Names are in the user's locale as it is when they are asked for. Plain values;
// any thread.

#include <string>
#include <vector>

#include "Platform/Foundation/AnyHashable.h"
#include "Platform/KorvelUIKit/AccessibilityIdentifier.h"
#include "Platform/KorvelUIKit/OptionProtocols.h"
#include "Platform/KorvelUIKit/Weekdays.h"

namespace mosaicore {

// A day of the week as an entry of a dropdown menu.
class WeekdayOption final : public korvelui::DropdownMenuOptionsProtocol {
 public:
  explicit WeekdayOption(korvelui::Weekdays weekday) : weekday_(weekday) {}

  korvelui::Weekdays weekday() const { return weekday_; }
  // The standalone name of the day ("Monday", "Montag").
  std::string name() const override;
  // The raw value of the day (an `int`; Sunday is 1).
  foundation::AnyHashable value() const override;
  // "btn.dayOfWeek" for every day.
  korvelui::AccessibilityIdentifier accessibilityId() const override;

  // Monday to Sunday, whatever the locale's first day of the week.
  static std::vector<WeekdayOption> all();

  friend bool operator==(const WeekdayOption& a, const WeekdayOption& b) { return a.weekday_ == b.weekday_; }

 private:
  korvelui::Weekdays weekday_;
};

// A day of the month (1 to 31) as an option of a stepper.
class DayInMonthOptions final : public korvelui::OptionSelectorWithStepperOptionProtocol {
 public:
  DayInMonthOptions(int value) : value_(value) {}  // NOLINT: written as an integer literal

  // The localised template "Every %@" with the day as an ordinal number ("Every 1st", "Every 22nd").
  std::string name() const override;
  int value() const override { return value_; }
  // "select.dayInMonth" for every day.
  korvelui::AccessibilityIdentifier accessibilityId() const override;

  // The days 1 to 31, in order.
  static std::vector<DayInMonthOptions> all();

  friend bool operator==(const DayInMonthOptions& a, const DayInMonthOptions& b) { return a.value_ == b.value_; }

 private:
  int value_;
};

}  // namespace mosaicore
