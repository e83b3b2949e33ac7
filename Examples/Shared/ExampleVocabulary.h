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

// Posted by the session: the user switches the file shield on the settings screen. User info:
// `kEnabledKey`, "on" or "off".
inline const std::string SwitchFileShieldNotification = "MosaicoreExample.SwitchFileShield";
// Posted by the settings screen when its write of the file shield has settled. User info: `kOutcomeKey`,
// "success" or the error's description.
inline const std::string ShieldWriteDidSettleNotification = "MosaicoreExample.ShieldWriteDidSettle";
// Posted by the settings screen when its file shield's observable took a new value. User info:
// `kEnabledKey`.
inline const std::string ShieldDidChangeNotification = "MosaicoreExample.ShieldDidChange";
// Posted by the dashboard when the status items it shows changed. No user info.
inline const std::string DashboardStatusDidChangeNotification = "MosaicoreExample.DashboardStatusDidChange";

// Posted by the session: load the messages of a placement. User info: `kPlacementKey`, "dashboard" or
// "messages".
inline const std::string LoadMessagesNotification = "MosaicoreExample.LoadMessages";
// Posted by the messaging when a load has ended. User info: `kPlacementKey`, and `kOutcomeKey`,
// "displayed" or the error's description.
inline const std::string MessagesDidLoadNotification = "MosaicoreExample.MessagesDidLoad";
// Posted by the session: the user closes the messages a placement shows. User info: `kPlacementKey`.
inline const std::string CloseMessagesNotification = "MosaicoreExample.CloseMessages";
// Posted by the messaging once the closed messages have left the display. User info: `kPlacementKey`.
inline const std::string MessagesDidCloseNotification = "MosaicoreExample.MessagesDidClose";
// Posted by the session: the user opens the first message a placement shows, whose page opens in the
// message window. User info: `kPlacementKey`.
inline const std::string OpenMessageNotification = "MosaicoreExample.OpenMessage";
// Posted by the messaging when the message window shows a page, and when it has closed. No user info.
inline const std::string MessageWindowDidOpenNotification = "MosaicoreExample.MessageWindowDidOpen";
inline const std::string MessageWindowDidCloseNotification = "MosaicoreExample.MessageWindowDidClose";
// Posted by the messaging when it has answered a message page's call through the script bridge. No user
// info.
inline const std::string BridgeDidAnswerNotification = "MosaicoreExample.BridgeDidAnswer";
// Posted by the host's page engine when a script of the application ran in a page (the bridge's answer).
// No user info.
inline const std::string PageDidRunScriptNotification = "MosaicoreExample.PageDidRunScript";

// What the message page's script posts to the bridge's channel once it has loaded: it asks the
// application for its data, to be answered through the page's `showAnswer`.
inline const std::string kMessagePageBridgeCall = R"({"id":"1","function":"JsonRequest","callback":"showAnswer"})";

// The user's setting (application domain of the user defaults) naming the base address of the message
// content server to use instead of the built-in one; `--content-url` wins over it.
inline const std::string kContentURLDefaultsKey = "MosaicoreExample.ContentURL";
// The key (registration domain, for this run only; never stored) under which the host tells the plug-ins
// the base address it chose: the command line's, else the stored setting's, else the built-in server's.
inline const std::string kSessionContentURLDefaultsKey = "MosaicoreExample.SessionContentURL";

inline const std::string kEnabledKey = "enabled";
inline const std::string kOutcomeKey = "outcome";
inline const std::string kPlacementKey = "placement";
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
