#pragma once

// The running system's version as text, and its test against a version range.

#include <string>
#include <string_view>

namespace mosaicore {

// The running system's version (`foundation::ProcessInfo::operatingSystemVersion()`) as its major, minor
// and patch numbers in decimal joined by "." ("15.0.0"). Any thread.
std::string customOperatingSystemVersionString();

// `isCompatibleFor` applied to `customOperatingSystemVersionString()`. Any thread.
bool osVersionCompatibleFor(std::string_view minVersion, std::string_view maxVersion);

}  // namespace mosaicore
