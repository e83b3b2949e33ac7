#pragma once

// The two code-signing facts of the product.

#include <string>
#include <string_view>

#include "Mosaicore/Implementation/BrandDefinitions.h"

namespace mosaicore::SignatureDefinitions {

// The maker's 10-character code-signing team identifier (a setting of the build). May be read from any
// thread.
const std::string& teamId();

inline constexpr std::string_view bundleId = BrandDefinitions::bundleIdentifier;

}  // namespace mosaicore::SignatureDefinitions
