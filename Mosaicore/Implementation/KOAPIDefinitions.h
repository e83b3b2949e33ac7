#pragma once

// What the framework tells the back-end framework about the product it runs in.

#include <string_view>

#include "Platform/KOAPI/KOAPIBrandConfigurations.h"

namespace mosaicore::KOAPIDefinitions {

// The brand configuration the framework runs the back end with.
inline constexpr koapi::KOAPIBrandConfigurations config = koapi::KOAPIBrandConfigurations::suite;
static_assert(static_cast<int>(config) == 5);

// The back end's service name: the product's bundle identifier followed by ".api.xpc".
inline constexpr std::string_view koapiXpcName = "com.zem.osx.lumetrail.api.xpc";

}  // namespace mosaicore::KOAPIDefinitions
