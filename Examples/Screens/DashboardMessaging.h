#pragma once

// The example's in-product messaging, on the content module's pipeline: a fetcher per placement that
// fetches from the content server (at most every 900 seconds) with the view counters in the Cookie
// header, validates through the application's displayer, selects, caches and hands the selection to the
// content module's displayer, which offers each item to the application's displayer. That one keeps the
// shown messages in the displayable store (which the dashboard's status merges) and reports their views,
// closes and actions, whose tracking requests go to the server. A message's page opens in the message
// window. Every step is a line of the session.

#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "Mosaicore/Implementation/IPM/IPMDisplayableContentStoring.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"

namespace examplescreens {

class MessagePage;

// Main thread; the content server's answers are parsed and selected on the network callback queue, and
// the outcome comes back to the main queue, where it is cached, counted and displayed.
class DashboardMessaging : public std::enable_shared_from_this<DashboardMessaging> {
 public:
  // `contentURL`: the server's base address ("http://127.0.0.1:<port>"); `features`: the registry whose
  // features check the navigation of messages. The cache, the last-fetch times and the view-counter
  // cookies are kept in memory, so that every run starts from nothing.
  static std::shared_ptr<DashboardMessaging> create(std::string contentURL,
                                                    std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features);
  ~DashboardMessaging();

  // The messages shown, per placement.
  std::shared_ptr<mosaicore::IPMDisplayableContentStoring> displayedMessages() const;

  // Loads the placement's content: from the cache, from the server, or not at all within the throttle
  // window. Posts `MessagesDidLoadNotification` with the outcome when done.
  void load(ipmcontent::IPMContentPlacement placement);
  // The user closes every message the placement shows: each close is reported, and the message leaves
  // the cache and the display. Posts `MessagesDidCloseNotification`.
  void close(ipmcontent::IPMContentPlacement placement);
  // The user opens the first message the placement shows: its action is reported and the message page
  // opens in the message window.
  void open(ipmcontent::IPMContentPlacement placement);

 private:
  struct Parts;
  DashboardMessaging(std::string contentURL, std::shared_ptr<mosaicore::ProductFeaturesRegistrator> features);

  std::string contentURL_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace examplescreens
