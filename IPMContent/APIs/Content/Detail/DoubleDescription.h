#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace ipmcontent::detail {

// A double in its standard description: the shortest text that reads back as the same value, a whole
// number below 1e16 in fixed notation with one zero after the point ("300.0", "100000.0", "0.1",
// "1e+16", "nan"). Any thread.
inline std::string doubleDescription(double value) {
  char buffer[64];
  // The shortest form of a whole number may be an exponent form ("1e+05"); below 1e16 every whole
  // number is exact and is written out in full.
  const bool wholeBelowLimit = std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e16;
  auto [end, error] = wholeBelowLimit
                          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1)
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

}  // namespace ipmcontent::detail
