#pragma once

#include <optional>
#include <string_view>

namespace mosaicore {

// Panes of the system settings that screens send the user to.
enum class macOSPreferences {
  fileVault,
  swUpdate,
  gateKeeper,
  focus,
  sharing,
  firewall,
  location,
  fullDiskAccess,
  loginItems,
  networkExtensions,
  endpointSecurity,
};

// The address of the pane.
std::string_view systemSettingsAddress(macOSPreferences pane);

// Opens the pane's address through the workspace (`openInWorkspace`, which logs it); does nothing when
// the address does not form a URL. Reports no failure. Any thread.
void open(macOSPreferences pane);

}  // namespace mosaicore
