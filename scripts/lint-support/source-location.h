// Included first into every file that scripts/lint hands to clang-tidy. The standard library's
// std::source_location needs a compiler built-in that clang gained after version 14; without it, every file
// that takes a caller's location (the thread checks) would not parse. This stand-in has the class's
// interface, which is all an analysis needs; nothing is built with it.
#pragma once
#include <cstdint>
#include <source_location>
#ifndef __cpp_lib_source_location
namespace std {
struct source_location {
  static constexpr source_location current() noexcept { return {}; }
  constexpr source_location() noexcept = default;
  constexpr std::uint_least32_t line() const noexcept { return 0; }
  constexpr std::uint_least32_t column() const noexcept { return 0; }
  constexpr const char* file_name() const noexcept { return ""; }
  constexpr const char* function_name() const noexcept { return ""; }
};
}  // namespace std
#endif
