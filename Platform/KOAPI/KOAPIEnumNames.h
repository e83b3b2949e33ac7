#pragma once

// The case names of back-end enumerations, for log lines. An enumeration whose values are logged by name
// lists them beside its raw values, in its `EnumTraits` specialisation:
//
//   template <>
//   struct foundation::EnumTraits<koapi::KOAPIHNSNetworkStates> {
//     static constexpr std::array cases{std::pair{E::unknown, std::int64_t{0}}, ...};
//     static constexpr std::array names{std::pair{E::unknown, std::string_view("unknown")}, ...};
//   };
//
//   koapi::caseName(koapi::KOAPIHNSNetworkStates::connected);   // "connected"
//
// The back end may send a value that is no case of the enumeration; its name is then its raw value in
// decimal, so that a log line still says what arrived.

#include <string>
#include <string_view>

#include "Platform/Foundation/RawRepresentable.h"

namespace koapi {

// An enumeration whose `EnumTraits` lists case names.
template <class E>
concept NamedBackEndEnum = foundation::RawRepresentableEnum<E> && requires {
  foundation::EnumTraits<E>::names;
};

// The case name of `value`, or its raw value in decimal for a value outside the cases. Any thread.
template <NamedBackEndEnum E>
std::string caseName(E value) {
  for (const auto& [candidate, name] : foundation::EnumTraits<E>::names) {
    if (candidate == value) return std::string(name);
  }
  return std::to_string(static_cast<long long>(value));
}

}  // namespace koapi
