#pragma once

// Enumerations with raw values, and identifiers backed by text.
//
// An enumeration with raw values is an `enum class` plus a specialisation of `EnumTraits` holding its case
// table, in declaration order. Raw values are integers or text:
//
//   enum class Shield { file, web, mail };
//   template <>
//   struct foundation::EnumTraits<Shield> {
//     static constexpr std::array cases{
//         std::pair{Shield::file, std::string_view("file")},
//         std::pair{Shield::web, std::string_view("web")},
//         std::pair{Shield::mail, std::string_view("mail")},
//     };
//   };
//
//   foundation::rawValue(Shield::web);                 // std::string("web")
//   foundation::fromRawValue<Shield>("mail");          // Shield::mail
//   foundation::fromRawValue<Shield>("Mail");          // std::nullopt: raw values match exactly
//   foundation::allCases<Shield>();                    // {file, web, mail}
//
// With integer raw values the table holds `std::pair{Level::low, 1}` and so on; `fromRawValue<Level>(x)`
// compares by value whatever the integer type of `x`, so 257 never matches a case whose raw value is 1 in a
// `std::uint8_t` table. Text raw values are written as `std::string_view` in the table and read back as
// `std::string`.
//
// A string-backed identifier derives `StringIdentifier` and stays an aggregate:
//
//   struct RouteID : foundation::StringIdentifier<RouteID> {};
//   RouteID dashboard{"dashboard"};   // dashboard.rawValue == "dashboard"
//
// and gets `==`, `<=>`, `std::hash` and printing.

#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

// Specialise for each enumeration with raw values: `static constexpr std::array<std::pair<E, Raw>, N>
// cases` lists every case with its raw value, in declaration order.
template <class E>
struct EnumTraits;

namespace detail {

template <class E>
using EnumCaseTable = std::remove_cvref_t<decltype(EnumTraits<E>::cases)>;

template <class E>
using EnumTableRaw = typename EnumCaseTable<E>::value_type::second_type;

template <class Raw>
inline constexpr bool isTextRaw = std::is_same_v<Raw, std::string_view> || std::is_same_v<Raw, const char*> ||
                                  std::is_same_v<Raw, std::string>;

}  // namespace detail

// An enumeration that has a case table.
template <class E>
concept RawRepresentableEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::cases;
};

// The type of `rawValue(e)`: `std::string` for text raw values, else the table's raw type.
template <RawRepresentableEnum E>
using RawValueType =
    std::conditional_t<detail::isTextRaw<detail::EnumTableRaw<E>>, std::string, detail::EnumTableRaw<E>>;

// The raw value of a case. A value that is not in the table (made with a cast) is a programming error.
template <RawRepresentableEnum E>
RawValueType<E> rawValue(E value) {
  for (const auto& [candidate, raw] : EnumTraits<E>::cases) {
    if (candidate == value) return RawValueType<E>(raw);
  }
  fatalError("rawValue: value " + std::to_string(static_cast<long long>(value)) + " is not a case of its enumeration");
}

// The case whose raw value equals `raw`, or nothing.
template <RawRepresentableEnum E, class T>
std::optional<E> fromRawValue(const T& raw) {
  using Raw = detail::EnumTableRaw<E>;
  for (const auto& [candidate, caseRaw] : EnumTraits<E>::cases) {
    if constexpr (detail::isTextRaw<Raw>) {
      static_assert(std::is_convertible_v<const T&, std::string_view>, "this enumeration has text raw values");
      if (std::string_view(caseRaw) == std::string_view(raw)) return candidate;
    } else if constexpr (std::is_integral_v<Raw> && !std::is_same_v<Raw, bool>) {
      static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "this enumeration has integer raw values");
      if (std::cmp_equal(caseRaw, raw)) return candidate;
    } else {
      if (caseRaw == raw) return candidate;
    }
  }
  return std::nullopt;
}

// Every case, in table order.
template <RawRepresentableEnum E>
constexpr auto allCases() {
  constexpr auto& table = EnumTraits<E>::cases;
  std::array<E, table.size()> result{};
  for (std::size_t i = 0; i < table.size(); ++i) result[i] = table[i].first;
  return result;
}

// Base of an identifier backed by text: `struct X : StringIdentifier<X> {};` is an aggregate initialised
// as `X{"text"}`, compared and hashed by its text. A plain value, usable from any thread, not synchronised.
template <class Derived>
struct StringIdentifier {
  std::string rawValue;

  friend bool operator==(const Derived& a, const Derived& b) { return a.rawValue == b.rawValue; }
  friend std::strong_ordering operator<=>(const Derived& a, const Derived& b) { return a.rawValue <=> b.rawValue; }
  friend std::ostream& operator<<(std::ostream& stream, const Derived& value) { return stream << value.rawValue; }
};

// An identifier type made with `StringIdentifier`.
template <class T>
concept StringIdentifierType = std::derived_from<T, StringIdentifier<T>>;

}  // namespace foundation

template <foundation::StringIdentifierType T>
struct std::hash<T> {
  std::size_t operator()(const T& value) const { return std::hash<std::string>{}(value.rawValue); }
};
