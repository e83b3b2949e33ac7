#pragma once

// Text with display attributes (font, colour, paragraph style, ...) keyed by attribute name.

#include <string>
#include <utility>

#include "Platform/Foundation/Values.h"

namespace foundation {

// A text whose attributes apply to the whole of it. Plain value.
struct AttributedString {
  AttributedString() = default;
  explicit AttributedString(std::string string, AnyDictionary attributes = {})
      : string(std::move(string)), attributes(std::move(attributes)) {}

  std::string string;
  AnyDictionary attributes;
};

}  // namespace foundation
