#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace foundation {

// A number or a Boolean stored as a value of any type (user info, context values, decoded JSON); it
// remembers which of a Boolean, a signed or unsigned 64-bit integer or a double it holds and converts on
// request. A plain value: usable from any thread, not synchronised.
//
// Conversions follow the platform's number object: a Boolean reads as 0 or 1; any non-zero number (and
// NaN) reads as true; between integer kinds the bits are kept (so -1 reads as the largest unsigned value
// and `intValue()` of an integer keeps its low 32 bits); a double converts to an integer by truncation
// toward zero, saturating at the limits of the target, with NaN reading as 0.
//
// Comparison is numeric and exact across kinds: `Number(true) == Number(1)`, `Number(1) == Number(1.0)`,
// `Number(-1) < Number(std::uint64_t{1})`, and an integer above 2^53 differs from the nearest double.
// So that numbers can be keys, the order is total: NaN equals NaN and sorts after every other number.
class Number {
 public:
  enum class Kind { boolean, int64, uint64, double_ };

  // Zero as a signed integer.
  constexpr Number() = default;
  // Only a real `bool` makes a Boolean number (a pointer does not convert).
  template <class T>
  requires std::same_as<T, bool>
  constexpr Number(T value)  // NOLINT(google-explicit-constructor): numbers convert as literals do
      : kind_(Kind::boolean), int_(value ? 1 : 0) {}
  template <std::signed_integral T>
  constexpr Number(T value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::int64), int_(value) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) constexpr Number(T value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::uint64), uint_(value) {}
  template <std::floating_point T>
  constexpr Number(T value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::double_), double_(static_cast<double>(value)) {}

  constexpr Kind kind() const { return kind_; }
  constexpr bool isBool() const { return kind_ == Kind::boolean; }
  // True for the two integer kinds (not for a Boolean, not for a double holding a whole number).
  constexpr bool isInteger() const { return kind_ == Kind::int64 || kind_ == Kind::uint64; }
  constexpr bool isDouble() const { return kind_ == Kind::double_; }

  bool boolValue() const;
  int intValue() const;
  std::int64_t int64Value() const;
  std::uint64_t uint64Value() const;
  double doubleValue() const;
  // The number as text: "1" or "0" for a Boolean, decimal digits for an integer, the shortest text that
  // reads back as the same double otherwise ("0.1", "1e+100", "nan", "inf").
  std::string stringValue() const;

  friend bool operator==(const Number& a, const Number& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Number& a, const Number& b) { return compare(a, b) <=> 0; }

  // Equal numbers hash alike, whatever their kinds.
  std::size_t hash() const;

 private:
  // Negative, zero or positive as a is below, equal to or above b.
  static int compare(const Number& a, const Number& b);

  Kind kind_ = Kind::int64;
  union {
    std::int64_t int_ = 0;
    std::uint64_t uint_;
    double double_;
  };
};

// Prints the kind and value, for test failure messages.
std::ostream& operator<<(std::ostream& stream, const Number& number);

}  // namespace foundation

template <>
struct std::hash<foundation::Number> {
  std::size_t operator()(const foundation::Number& number) const { return number.hash(); }
};
