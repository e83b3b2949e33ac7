#pragma once

// What the example host and its plug-ins agree on: the names of their own notifications with their
// user-info keys, and the one way they all print a line of the session. Plug-ins are built with hidden
// visibility, so nothing polymorphic of the example itself crosses a bundle boundary: the parts talk
// through the framework's interfaces and through these notifications.

#include <cstdio>
#include <string>

namespace example {

// Posted on the default centre by a screen of the example when its transition has ended and it is on
// screen. User info: `kRouteKey` and `kNavigatorIDKey`, both `std::string`.
inline const std::string ScreenDidAppearNotification = "MosaicoreExample.ScreenDidAppear";
// Posted by the (simulated) back end when the scan that the scan-progress screen started has finished.
// No user info.
inline const std::string ScanDidFinishNotification = "MosaicoreExample.ScanDidFinish";

inline const std::string kRouteKey = "route";
inline const std::string kNavigatorIDKey = "navigatorID";

// Writes one line of the session to standard output and flushes it, so that the lines keep their order
// with the log lines on standard error when both go to one terminal. Any thread; in this application
// every line is printed on the main thread.
inline void printLine(const std::string& line) {
  std::string text = line + '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace example
