#pragma once

// Small value vocabulary shared by every module.

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// The empty value: the success value of an operation that yields nothing.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// A byte buffer.
using Data = std::vector<std::uint8_t>;

// Bytes read as characters, without a copy: the view is valid while the bytes are.
inline std::string_view charactersOf(const std::uint8_t* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}
inline std::string_view charactersOf(const Data& data) { return charactersOf(data.data(), data.size()); }

// A dictionary of values of any type keyed by text.
using AnyDictionary = std::map<std::string, std::any>;

// A point in time: seconds since 1 January 1970, UTC.
struct Date {
  double timeIntervalSince1970 = 0;

  static Date now();
  static Date distantPast() { return Date{-62135769600.0}; }
  static Date distantFuture() { return Date{64092211200.0}; }

  Date addingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }
  double timeIntervalSince(Date other) const { return timeIntervalSince1970 - other.timeIntervalSince1970; }

  friend auto operator<=>(const Date&, const Date&) = default;
  friend bool operator==(const Date&, const Date&) = default;
};

}  // namespace foundation
