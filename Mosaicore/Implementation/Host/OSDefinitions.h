#pragma once

// Checks of the running operating system's version, as features and screens need them.

namespace mosaicore::OSDefinitions {

// Each is true when the running system (`foundation::ProcessInfo::operatingSystemVersion()`) is at least
// the version given, read at each call. Any thread.

bool isMontereyPlus();                       // 12.0.0
bool systemSettingsHaveLoginItems();         // 12.0.0, the same test as `isMontereyPlus`
bool isVenturaPlus();                        // 13.0.0
bool systemSettingsHaveNetworkExtensions();  // 15.0.0

}  // namespace mosaicore::OSDefinitions
