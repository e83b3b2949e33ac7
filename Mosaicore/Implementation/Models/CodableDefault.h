#pragma once

// Record fields that fall back to a fixed default instead of failing the whole record: a missing key, a
// null value or a value of the wrong kind gives the default; only a container that is not an object
// fails.
//
//   struct Options {
//     mosaicore::CodableDefault<mosaicore::CodableDefaultBoolTrue> notify;
//   };
//   void from_json(const nlohmann::json& j, Options& options) {
//     options.notify = mosaicore::decode<mosaicore::CodableDefault<mosaicore::CodableDefaultBoolTrue>>(j, "notify");
//   }
//
// The wrapped value itself is decoded strictly (Platform/Foundation/JSON.h): a number where a Boolean is
// expected is a value of the wrong kind, never converted. Every function here may be called from any
// thread.

#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"

namespace mosaicore {

// Names a default: `D::ValueType` (decodable, encodable, equatable) and `D::defaultValue()`.
template <class D>
concept CodableDefaultValueDefining = requires {
  typename D::ValueType;
  { D::defaultValue() } -> std::convertible_to<typename D::ValueType>;
}
&&std::equality_comparable<typename D::ValueType>;

// Defaults to true.
struct CodableDefaultBoolTrue {
  using ValueType = bool;
  static bool defaultValue() { return true; }
};

// Defaults to false.
struct CodableDefaultBoolFalse {
  using ValueType = bool;
  static bool defaultValue() { return false; }
};

// A field of type `D::ValueType` that decodes to `D::defaultValue()` when its value is absent, null or of
// the wrong kind. Encoded as the plain value. A plain value type.
template <CodableDefaultValueDefining D>
struct CodableDefault {
  using Defining = D;
  using ValueType = typename D::ValueType;

  CodableDefault() : wrappedValue(D::defaultValue()) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  CodableDefault(ValueType wrappedValue) : wrappedValue(std::move(wrappedValue)) {}

  ValueType wrappedValue;

  friend bool operator==(const CodableDefault& a, const CodableDefault& b) { return a.wrappedValue == b.wrappedValue; }
};

template <class T>
inline constexpr bool isCodableDefault = false;
template <class D>
inline constexpr bool isCodableDefault<CodableDefault<D>> = true;

// Decodes the value strictly; any failure to read it as a `D::ValueType` gives the default.
template <class D>
void from_json(const nlohmann::json& j, CodableDefault<D>& field) {
  try {
    field.wrappedValue = foundation::json::get<typename D::ValueType>(j);
  } catch (const foundation::JSONError&) {
    field.wrappedValue = D::defaultValue();
  }
}

// Writes the wrapped value itself, with no object or key of its own.
template <class D>
void to_json(nlohmann::json& j, const CodableDefault<D>& field) {
  j = field.wrappedValue;
}

// The field `forKey` of the object `container`: the default when the key is missing or null, else the
// value decoded as above. Throws `JSONError` only when `container` is not an object.
template <class W>
requires isCodableDefault<W> W decode(const nlohmann::json& container, std::string_view forKey) {
  if (auto present = foundation::json::getIfPresent<W>(container, forKey)) return std::move(*present);
  return W(W::Defining::defaultValue());
}

}  // namespace mosaicore

template <class D>
requires requires(const typename D::ValueType& value) { std::hash<typename D::ValueType>{}(value); }
struct std::hash<mosaicore::CodableDefault<D>> {
  std::size_t operator()(const mosaicore::CodableDefault<D>& field) const {
    return std::hash<typename D::ValueType>{}(field.wrappedValue);
  }
};
