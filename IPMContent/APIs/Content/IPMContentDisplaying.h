#pragma once

// What the content fetcher hands its selection to, and where it asks for the address of a placement's
// content request. Both are the host's (`IPMContentDisplayer` implements the first).

#include <memory>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

// Shows a placement's selected items and takes them away again. Called on the main queue after a fetch,
// on the thread that runs the cache's answer otherwise.
class IPMContentDisplaying : public virtual foundation::Object {
 public:
  // Shows `items` (selected, in order) in `for_`.
  virtual void display(const std::vector<IPMContentMetadata>& items, IPMContentPlacement for_) = 0;
  // Removes whatever `placement` shows.
  virtual void clear(IPMContentPlacement placement) = 0;
};

// The address of a placement's content request; a failed promise fails the load with its error. Threads
// as the implementation says.
class IPMContentURLBuilding : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::Promise<foundation::URL, IPMErrors>> url(IPMContentPlacement for_) = 0;
};

}  // namespace ipmcontent
