#include "Platform/Foundation/DateComponentsFormatter.h"

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace foundation {

namespace {

using ZeroFormatting = DateComponentsFormatter::ZeroFormattingBehavior;
using UnitsStyle = DateComponentsFormatter::UnitsStyle;

struct UnitInfo {
  CalendarUnit unit;
  CalendarComponent component;
  double seconds;  // fixed length; 0 for units of calendar length
  icu::MeasureUnit* (*create)(UErrorCode&);
};

// The units a length of time is written in, the largest first.
const std::vector<UnitInfo>& unitTable() {
  static const std::vector<UnitInfo> table = {
      {CalendarUnit::year, CalendarComponent::year, 0, icu::MeasureUnit::createYear},
      {CalendarUnit::month, CalendarComponent::month, 0, icu::MeasureUnit::createMonth},
      {CalendarUnit::weekOfMonth, CalendarComponent::weekOfMonth, 0, icu::MeasureUnit::createWeek},
      {CalendarUnit::day, CalendarComponent::day, 86400, icu::MeasureUnit::createDay},
      {CalendarUnit::hour, CalendarComponent::hour, 3600, icu::MeasureUnit::createHour},
      {CalendarUnit::minute, CalendarComponent::minute, 60, icu::MeasureUnit::createMinute},
      {CalendarUnit::second, CalendarComponent::second, 1, icu::MeasureUnit::createSecond},
  };
  return table;
}

struct Amount {
  const UnitInfo* unit;
  std::int64_t value;
};

// Drops the zero units that `behavior` asks to drop; when every unit is dropped the smallest stays, so a
// zero length still reads as zero of something.
std::vector<Amount> dropZeros(const std::vector<Amount>& amounts, ZeroFormatting behavior) {
  std::size_t first = 0;
  while (first < amounts.size() && amounts[first].value == 0) ++first;
  if (first == amounts.size()) return {amounts.back()};
  std::size_t last = amounts.size() - 1;
  while (amounts[last].value == 0) --last;
  std::vector<Amount> kept;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    bool zero = amounts[i].value == 0;
    if (zero && i < first && behavior.contains(ZeroFormatting::dropLeading)) continue;
    if (zero && i > last && behavior.contains(ZeroFormatting::dropTrailing)) continue;
    if (zero && i > first && i < last && behavior.contains(ZeroFormatting::dropMiddle)) continue;
    kept.push_back(amounts[i]);
  }
  return kept;
}

std::string positional(const std::vector<Amount>& amounts, bool pad) {
  std::string text;
  bool negative = false;
  for (const Amount& amount : amounts) negative = negative || amount.value < 0;
  if (negative) text = "-";
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    std::int64_t value = amounts[i].value < 0 ? -amounts[i].value : amounts[i].value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, (i > 0 && pad) ? "%02lld" : "%lld", static_cast<long long>(value));
    if (i > 0) text += ':';
    text += buffer;
  }
  return text;
}

std::optional<std::string> labelled(const std::vector<Amount>& amounts, UnitsStyle style) {
  const icu::Locale& locale = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  UMeasureFormatWidth width = UMEASFMT_WIDTH_SHORT;
  if (style == UnitsStyle::abbreviated) width = UMEASFMT_WIDTH_NARROW;
  if (style == UnitsStyle::full || style == UnitsStyle::spellOut) width = UMEASFMT_WIDTH_WIDE;
  std::unique_ptr<icu::MeasureFormat> format;
  if (style == UnitsStyle::spellOut) {
    auto* spelled = new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, locale, status);
    format = std::make_unique<icu::MeasureFormat>(locale, width, spelled, status);
  } else {
    format = std::make_unique<icu::MeasureFormat>(locale, width, status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  std::vector<icu::Measure> measures;
  measures.reserve(amounts.size());
  for (const Amount& amount : amounts) {
    measures.emplace_back(icu::Formattable(static_cast<std::int64_t>(amount.value)), amount.unit->create(status),
                          status);
  }
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text;
  icu::FieldPosition position;
  format->formatMeasures(measures.data(), static_cast<std::int32_t>(measures.size()), text, position, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace

std::optional<std::string> DateComponentsFormatter::string(double seconds) const {
  if (!std::isfinite(seconds)) return std::nullopt;
  Date start = referenceDate_.value_or(Date::now());
  return format(start, start.addingTimeInterval(seconds));
}

std::optional<std::string> DateComponentsFormatter::string(const DateComponents& components) const {
  Calendar calendar = calendar_.value_or(Calendar::current());
  Date start = referenceDate_.value_or(Date::now());
  std::optional<Date> end = calendar.dateByAdding(components, start);
  if (!end) return std::nullopt;
  return format(start, *end);
}

std::optional<std::string> DateComponentsFormatter::format(Date start, Date end) const {
  static constexpr CalendarUnit kAllUnits = CalendarUnit::year | CalendarUnit::month | CalendarUnit::weekOfMonth |
                                            CalendarUnit::day | CalendarUnit::hour | CalendarUnit::minute |
                                            CalendarUnit::second;
  CalendarUnit allowed = allowedUnits_.rawValue == 0 ? kAllUnits : (allowedUnits_ & kAllUnits);
  std::vector<const UnitInfo*> units;
  bool calendarLength = false;
  for (const UnitInfo& info : unitTable()) {
    if (!allowed.contains(info.unit)) continue;
    units.push_back(&info);
    calendarLength = calendarLength || info.seconds == 0;
  }
  if (units.empty()) return std::nullopt;

  std::vector<Amount> amounts;
  if (calendarLength) {
    // Years, months and weeks have no fixed length: measure them in the calendar.
    Calendar calendar = calendar_.value_or(Calendar::current());
    CalendarComponents wanted;
    for (const UnitInfo* unit : units) wanted.insert(unit->component);
    DateComponents difference = calendar.dateComponents(wanted, start, end);
    for (const UnitInfo* unit : units) amounts.push_back({unit, difference.value(unit->component).value_or(0)});
  } else {
    double remaining = end.timeIntervalSince(start);
    bool negative = remaining < 0;
    remaining = std::fabs(remaining);
    for (const UnitInfo* unit : units) {
      double whole = std::floor(remaining / unit->seconds);
      if (whole > static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      remaining -= whole * unit->seconds;
      auto value = static_cast<std::int64_t>(whole);
      amounts.push_back({unit, negative ? -value : value});
    }
  }

  ZeroFormatting behavior = zeroFormatting_;
  if (behavior.contains(ZeroFormatting::default_)) {
    behavior = unitsStyle_ == UnitsStyle::positional ? (ZeroFormatting::dropLeading | ZeroFormatting::pad)
                                                     : ZeroFormatting::dropAll;
  }
  std::vector<Amount> kept = dropZeros(amounts, behavior);
  if (unitsStyle_ == UnitsStyle::positional) {
    return positional(kept,
                      behavior.contains(ZeroFormatting::pad) || zeroFormatting_.contains(ZeroFormatting::default_));
  }
  return labelled(kept, unitsStyle_);
}

}  // namespace foundation
