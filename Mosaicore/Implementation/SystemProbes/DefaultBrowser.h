#pragma once

#include <optional>
#include <string>

#include "Platform/AppKit/Workspace.h"

namespace mosaicore {

// The identifier of the application that opens "http://" URLs: the desktop file ID of the default
// handler of "x-scheme-handler/http" without its ".desktop" suffix ("org.example.Browser"), found as the
// desktop's MIME associations define it: the "[Default Applications]" of the "mimeapps.list" files, in
// the XDG search order (the user's configuration, the system's configuration, the user's and the
// system's application folders, each with the desktop-specific file of `XDG_CURRENT_DESKTOP` first). The
// first listed handler that is installed (has its desktop file in an application folder) wins; none when
// no file names one that is. Usable from any thread.
std::optional<std::string> defaultBrowserBundleId(const appkit::Workspace& workspace);

}  // namespace mosaicore
