#pragma once

#include <string_view>

namespace mosaicore {

// Opens the product's uninstaller. Static members only.
class MCUninstallLauncher {
 public:
  MCUninstallLauncher() = delete;

  // Where the product installs its uninstaller.
  static constexpr std::string_view kUninstallerPath =
      "/Applications/Zem Lumetrail.app/Contents/Backend/utils/com.zem.osx.lumetrail.uninstaller.app";

  // Logs "Opening URL <file URL>" and asks the workspace to open the uninstaller's file URL (the
  // workspace's opener takes it as one argument, never through a shell); the answer is not looked at.
  // Runs on the calling thread.
  static void runUninstaller();
};

}  // namespace mosaicore
