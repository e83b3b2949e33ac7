#include "Mosaicore/Implementation/Formatters/OptionLists.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <memory>

#include "Mosaicore/Implementation/Formatters/PositionalFormat.h"
#include "Platform/Foundation/LocalizedStrings.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

namespace {

constexpr const char* kDayInMonthKey = "customscan_createSheet_dayInMonth_template";
// "Day in month selector option, instead of %@ there is ordinal number -> 1st, 2nd, 3rd etc."
constexpr const char* kDayInMonthTemplate = "Every %@";

// The locale's ordinal of `value` ("22nd"); the plain number should the locale have no ordinal rules.
std::string ordinal(int value) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RuleBasedNumberFormat formatter(icu::URBNF_ORDINAL, icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return std::to_string(value);
  icu::UnicodeString text;
  formatter.format(static_cast<int32_t>(value), text);
  std::string result;
  return text.toUTF8String(result);
}

}  // namespace

std::string WeekdayOption::name() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return {};
  int32_t count = 0;
  // ICU's list is indexed by the same numbers as the days (Sunday 1), with nothing at index 0.
  const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                                                        icu::DateFormatSymbols::WIDE);
  int index = foundation::rawValue(weekday_);
  if (names == nullptr || index >= count) return {};
  std::string result;
  return names[index].toUTF8String(result);
}

foundation::AnyHashable WeekdayOption::value() const { return foundation::rawValue(weekday_); }

korvelui::AccessibilityIdentifier WeekdayOption::accessibilityId() const { return "btn.dayOfWeek"; }

std::vector<WeekdayOption> WeekdayOption::all() {
  using korvelui::Weekdays;
  return {WeekdayOption(Weekdays::monday),   WeekdayOption(Weekdays::tuesday), WeekdayOption(Weekdays::wednesday),
          WeekdayOption(Weekdays::thursday), WeekdayOption(Weekdays::friday),  WeekdayOption(Weekdays::saturday),
          WeekdayOption(Weekdays::sunday)};
}

std::string DayInMonthOptions::name() const {
  std::vector<std::string> arguments{ordinal(value_)};
  try {
    return formatPositional(foundation::FrameworkBundle::localizedString(kDayInMonthKey, kDayInMonthTemplate),
                            arguments);
  } catch (const PositionalFormatError&) {
    return formatPositional(kDayInMonthTemplate, arguments);
  }
}

korvelui::AccessibilityIdentifier DayInMonthOptions::accessibilityId() const { return "select.dayInMonth"; }

std::vector<DayInMonthOptions> DayInMonthOptions::all() {
  std::vector<DayInMonthOptions> days;
  for (int day = 1; day <= 31; ++day) days.emplace_back(day);
  return days;
}

}  // namespace mosaicore
