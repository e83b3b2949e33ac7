#pragma once

// The example's in-product messaging: the content of a placement fetched from the content server with
// the view counters in the Cookie header, parsed, validated, selected by priority and the counters,
// cached, and counted once it is shown. Every step is a line of the session.

#include <memory>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"

namespace examplescreens {

// Main thread; the HTTP answer is parsed and selected on the network callback queue, and the outcome
// comes back to the main queue, where the selection is cached and counted.
class DashboardMessaging : public std::enable_shared_from_this<DashboardMessaging> {
 public:
  // `contentURL`: the server's base address ("http://127.0.0.1:<port>").
  static std::shared_ptr<DashboardMessaging> create(std::string contentURL);
  ~DashboardMessaging();

  // Loads the placement's content; posts `MessagesDidLoadNotification` with the outcome when done.
  void load(ipmcontent::IPMContentPlacement placement);

 private:
  struct Parts;
  explicit DashboardMessaging(std::string contentURL);
  // Caches the selection and counts its views (main queue).
  void show(const std::vector<ipmcontent::IPMContentMetadata>& items, ipmcontent::IPMContentPlacement placement);

  std::string contentURL_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace examplescreens
