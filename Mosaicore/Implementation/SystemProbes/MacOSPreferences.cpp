#include "Mosaicore/Implementation/SystemProbes/MacOSPreferences.h"

#include "Mosaicore/Implementation/SharedLogger/OpenInWorkspace.h"
#include "Platform/Foundation/URL.h"

namespace mosaicore {

std::string_view systemSettingsAddress(macOSPreferences pane) {
  switch (pane) {
    case macOSPreferences::fileVault:
      return "x-apple.systempreferences:com.apple.preference.security?FDE";
    case macOSPreferences::swUpdate:
      return "x-apple.systempreferences:com.apple.preferences.softwareupdate";
    case macOSPreferences::gateKeeper:
      return "x-apple.systempreferences:com.apple.preference.security?General";
    case macOSPreferences::focus:
      return "x-apple.systempreferences:com.apple.preference.security?Privacy_Focus";
    case macOSPreferences::sharing:
      return "x-apple.systempreferences:com.apple.preferences.sharing";
    case macOSPreferences::firewall:
      return "x-apple.systempreferences:com.apple.preference.security?Firewall";
    case macOSPreferences::location:
      return "x-apple.systempreferences:com.apple.preference.security?Privacy_Location";
    case macOSPreferences::fullDiskAccess:
      return "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    case macOSPreferences::loginItems:
      return "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
    case macOSPreferences::networkExtensions:
      return "x-apple.systempreferences:com.apple.ExtensionsPreferences?extensionPointIdentifier=com.apple."
             "system_extension.network_extension.extension-point";
    case macOSPreferences::endpointSecurity:
      return "x-apple.systempreferences:com.apple.ExtensionsPreferences?extensionPointIdentifier=com.apple."
             "system_extension.endpoint_security.extension-point";
  }
  return {};
}

void open(macOSPreferences pane) {
  if (auto url = foundation::URL::string(systemSettingsAddress(pane))) openInWorkspace(*url);
}

}  // namespace mosaicore
