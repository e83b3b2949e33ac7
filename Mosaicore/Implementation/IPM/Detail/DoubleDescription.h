#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace mosaicore::detail {

// A double in its standard description: the shortest text that reads back as the same value, a whole
// number keeping one zero after the point ("300.0", "0.1", "1e+16", "nan"). Any thread.
inline std::string doubleDescription(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

}  // namespace mosaicore::detail
