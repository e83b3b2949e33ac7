#pragma once

// How the dates of list entries are grouped and written: today, yesterday or older, and short texts
// relative to today. In the user's current calendar, time zone and locale as they are at the call. Any
// thread.

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"
#include "Platform/Foundation/Values.h"

namespace mosaicore {

// How long ago a list entry's date lies.
enum class EventsTimeIndex { today = 0, yesterday = 1, older = 2 };

// The whole days the current calendar counts from `date` to `to` (24-hour days, not midnights passed):
// 0 is `today` (also for `to` less than a day before `date`), 1 `yesterday`, more `older`; none for a
// negative difference (`to` a whole day or more before `date`) or when the calendar gives none.
std::optional<EventsTimeIndex> dateClass(foundation::Date date, foundation::Date to);

// The date in the short date style, with the short time when `withTime`, nearby days named relative to
// today and capitalised as the locale writes a stand-alone text ("Today", "Yesterday" in English).
std::string relativeShort(foundation::Date date, bool withTime);

// The time of the date in the short time style.
std::string timeString(foundation::Date date);

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::EventsTimeIndex> {
  using E = mosaicore::EventsTimeIndex;
  static constexpr std::array cases{std::pair{E::today, 0}, std::pair{E::yesterday, 1}, std::pair{E::older, 2}};
};
