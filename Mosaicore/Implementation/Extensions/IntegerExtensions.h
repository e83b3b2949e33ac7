#pragma once

// Saturating conversions and arithmetic on unsigned integers, and byte-size units. Every result that
// would not fit saturates at the limit instead of wrapping. Any thread.

#include <cstdint>
#include <limits>

namespace mosaicore {

// `value` as a signed 64-bit integer; values above the signed maximum give the signed maximum.
constexpr std::int64_t int64(std::uint64_t value) {
  constexpr auto kMaximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return value > kMaximum ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
}

// `value` as an unsigned 32-bit integer when it fits; any larger value gives 0 (not the maximum).
constexpr std::uint32_t suint32(std::uint64_t value) {
  return value > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(value);
}

// `value` minus `other`; 0 when `other` is larger.
constexpr std::uint64_t subtractOrZero(std::uint64_t value, std::uint64_t other) {
  return other > value ? 0 : value - other;
}
constexpr std::uint32_t subtractOrZero(std::uint32_t value, std::uint32_t other) {
  return other > value ? 0 : value - other;
}

// `value` plus `other`; the unsigned 64-bit maximum when the sum does not fit.
constexpr std::uint64_t addOrMax(std::uint64_t value, std::uint64_t other) {
  return other > std::numeric_limits<std::uint64_t>::max() - value ? std::numeric_limits<std::uint64_t>::max()
                                                                   : value + other;
}

namespace detail {

constexpr std::uint64_t multiplyOrMax(std::uint64_t n, std::uint64_t factor) {
  return n > std::numeric_limits<std::uint64_t>::max() / factor ? std::numeric_limits<std::uint64_t>::max()
                                                                : n * factor;
}

}  // namespace detail

// `n` units in bytes, decimal (powers of 1,000) and binary (powers of 1,024); the unsigned 64-bit maximum
// when the product does not fit.
constexpr std::uint64_t KiloByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1000ULL); }
constexpr std::uint64_t MegaByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1000ULL * 1000ULL); }
constexpr std::uint64_t GigaByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1000ULL * 1000ULL * 1000ULL); }
constexpr std::uint64_t KibiByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1ULL << 10U); }
constexpr std::uint64_t MibiByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1ULL << 20U); }
constexpr std::uint64_t GibiByte(std::uint64_t n) { return detail::multiplyOrMax(n, 1ULL << 30U); }

}  // namespace mosaicore
