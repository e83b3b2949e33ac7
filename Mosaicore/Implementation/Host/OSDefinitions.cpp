#include "Mosaicore/Implementation/Host/OSDefinitions.h"

#include "Mosaicore/Implementation/Extensions/ProcessInfoExtensions.h"

namespace mosaicore::OSDefinitions {

bool isMontereyPlus() { return osVersionCompatibleFor("12.0.0", ""); }

bool systemSettingsHaveLoginItems() { return isMontereyPlus(); }

bool isVenturaPlus() { return osVersionCompatibleFor("13.0.0", ""); }

bool systemSettingsHaveNetworkExtensions() { return osVersionCompatibleFor("15.0.0", ""); }

}  // namespace mosaicore::OSDefinitions
