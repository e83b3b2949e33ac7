#pragma once

// The days of the week as the user interface's pickers number them.

#include <array>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace korvelui {

// A day of the week. The raw values follow the platform's calendar: Sunday, which stands first in its
// list of weekday names, is 1, Saturday 7.
enum class Weekdays { sunday = 1, monday, tuesday, wednesday, thursday, friday, saturday };

}  // namespace korvelui

template <>
struct foundation::EnumTraits<korvelui::Weekdays> {
  static constexpr std::array cases{
      std::pair{korvelui::Weekdays::sunday, 1},   std::pair{korvelui::Weekdays::monday, 2},
      std::pair{korvelui::Weekdays::tuesday, 3},  std::pair{korvelui::Weekdays::wednesday, 4},
      std::pair{korvelui::Weekdays::thursday, 5}, std::pair{korvelui::Weekdays::friday, 6},
      std::pair{korvelui::Weekdays::saturday, 7},
  };
};
