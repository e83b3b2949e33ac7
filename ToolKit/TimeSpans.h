#pragma once

// Named lengths of time, in seconds.

namespace toolkit {

inline constexpr double minute = 60;
inline constexpr double hour = 3600;
inline constexpr double day = 86400;
// Thirty days.
inline constexpr double month = 2592000;

// `inDays` whole days in seconds.
constexpr double seconds(long long inDays) { return static_cast<double>(inDays) * day; }

}  // namespace toolkit
