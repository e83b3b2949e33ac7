#pragma once

// The identifiers by which user-interface automation finds controls.

#include <string>
#include <utility>

#include "Platform/Foundation/RawRepresentable.h"

namespace korvelui {

// The accessibility identifier of a control; written as a string literal where an identifier is
// expected, compared and hashed by its text. Plain value; any thread.
struct AccessibilityIdentifier : foundation::StringIdentifier<AccessibilityIdentifier> {
  AccessibilityIdentifier(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are identifiers
  explicit AccessibilityIdentifier(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}
};

}  // namespace korvelui
