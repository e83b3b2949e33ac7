#include "ToolKit/DataExtensions.h"

namespace toolkit {

std::string hex(const foundation::Data& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  text.reserve(2 + data.size() * 2);
  for (std::uint8_t byte : data) {
    text += kDigits[byte >> 4U];
    text += kDigits[byte & 0x0FU];
  }
  return text;
}

}  // namespace toolkit
