#include "Mosaicore/Implementation/Formatters/PositionalFormat.h"

#include <charconv>
#include <cstddef>

namespace mosaicore {

std::string formatPositional(std::string_view format, const std::vector<std::string>& arguments) {
  std::string result;
  std::vector<bool> used(arguments.size(), false);
  std::size_t next = 0;
  bool sequential = false;
  bool positional = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      result += format[i];
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    if (rest.starts_with('%')) {
      result += '%';
      i += 1;
      continue;
    }
    std::size_t index = 0;
    if (rest.starts_with('@')) {
      sequential = true;
      index = next++;
      i += 1;
    } else {
      std::size_t position = 0;
      auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), position);
      std::size_t digits = static_cast<std::size_t>(end - rest.data());
      if (error != std::errc() || digits == 0 || position == 0 || rest.substr(digits, 2) != "$@") {
        throw PositionalFormatError("unsupported conversion at offset " + std::to_string(i) + " of \"" +
                                    std::string(format) + "\"");
      }
      positional = true;
      index = position - 1;
      i += digits + 2;
    }
    if (sequential && positional) {
      throw PositionalFormatError("\"" + std::string(format) + "\" mixes \"%@\" with numbered arguments");
    }
    if (index >= arguments.size()) {
      throw PositionalFormatError("\"" + std::string(format) + "\" asks for argument " + std::to_string(index + 1) +
                                  " of " + std::to_string(arguments.size()));
    }
    used[index] = true;
    result += arguments[index];
  }
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (!used[index]) {
      throw PositionalFormatError("\"" + std::string(format) + "\" leaves argument " + std::to_string(index + 1) +
                                  " unused");
    }
  }
  return result;
}

}  // namespace mosaicore
