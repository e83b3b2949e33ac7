#pragma once

// Small operators on optional values and byte buffers, as named functions.
//
//   isEqualOptional(a, b)           both absent, or both present and equal
//   isSameObject(a, b)              both present and the very same object
//   isLessOptional(a, b)            a < b when both are present; true when b is absent, false when only a is
//   isGreaterOptional(a, b)         the same with >
//   isGreaterOrEqualOptional(a, b)  the same with >=
//   assignIfPresent(variable, b)    variable = *b when b holds a value
//   xorBytes(a, b)                  a XOR b, with b repeated over the length of a
//
// The right operand of the optional comparisons converts (a plain value or `std::nullopt` will do). There
// is deliberately no less-or-equal counterpart. Every function here may be called from any thread.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Values.h"

namespace toolkit {

// A buffer as long as `a` whose byte i is a[i] XOR b[i modulo the length of b]; `a` unchanged when `b`
// is empty.
inline foundation::Data xorBytes(const foundation::Data& a, const foundation::Data& b) {
  if (b.empty()) return a;
  foundation::Data result(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) result[i] = static_cast<std::uint8_t>(a[i] ^ b[i % b.size()]);
  return result;
}

// True when both are absent, or both present and equal.
template <class T>
requires std::equality_comparable<T>
bool isEqualOptional(const std::optional<T>& a, const std::type_identity_t<std::optional<T>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || bool(*a == *b);
}

// True only when both are present and are the same object (two absent references are not the same
// object). Objects seen through different interfaces compare as the objects they are.
template <class A, class B>
bool isSameObject(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
  if (!a || !b) return false;
  if constexpr (std::is_polymorphic_v<A> && std::is_polymorphic_v<B>) {
    return dynamic_cast<const volatile void*>(a.get()) == dynamic_cast<const volatile void*>(b.get());
  } else {
    return a == b;
  }
}

namespace detail {

// The rule of the ordering operators: both present, the comparison; right absent, true; left absent and
// right present, false.
template <class T, class Compare>
bool compareOptional(const std::optional<T>& a, const std::optional<T>& b, Compare compare) {
  if (!b.has_value()) return true;
  if (!a.has_value()) return false;
  return compare(*a, *b);
}

}  // namespace detail

template <class T>
requires std::totally_ordered<T>
bool isLessOptional(const std::optional<T>& a, const std::type_identity_t<std::optional<T>>& b) {
  return detail::compareOptional(a, b, [](const T& x, const T& y) { return bool(x < y); });
}

template <class T>
requires std::totally_ordered<T>
bool isGreaterOptional(const std::optional<T>& a, const std::type_identity_t<std::optional<T>>& b) {
  return detail::compareOptional(a, b, [](const T& x, const T& y) { return bool(x > y); });
}

template <class T>
requires std::totally_ordered<T>
bool isGreaterOrEqualOptional(const std::optional<T>& a, const std::type_identity_t<std::optional<T>>& b) {
  return detail::compareOptional(a, b, [](const T& x, const T& y) { return bool(x >= y); });
}

// Assigns the value of `b` to `variable` when `b` holds one; does nothing otherwise.
template <class T, class U>
requires std::assignable_from<T&, const U&>
void assignIfPresent(T& variable, const std::optional<U>& b) {
  if (b.has_value()) variable = *b;
}
template <class T, class U>
requires std::assignable_from<T&, U&&>
void assignIfPresent(T& variable, std::optional<U>&& b) {
  if (b.has_value()) variable = std::move(*b);
}

}  // namespace toolkit
