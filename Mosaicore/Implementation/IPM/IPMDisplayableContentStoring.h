#pragma once

// What the host displayers of in-product messages currently show, per placement, as the framework's
// readers see it: the dashboard's status merger watches every placement and reads what is shown. The
// host's store implements these interfaces and fills them.

#include <memory>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Whatever the host keeps for one displayed message; the store never looks inside it. A context that is
// also a `ProductFeatureStatusInfo` joins the dashboard's status list.
class IPMContentDisplayedContext : public virtual foundation::Object {};

// The displayed messages of one placement. Threads as the implementation says; `updated` is thread-safe.
class IPMDisplayableContentPlacementStoring : public virtual foundation::Object {
 public:
  // Assigned (and so notifying) on every insertion, replacement, invalidation or clearing of the
  // placement's content, also when the value stays the same: a change pulse.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> updated() const = 0;
  // The contexts currently displayed.
  virtual std::vector<std::shared_ptr<IPMContentDisplayedContext>> data() const = 0;
  // Drops the context of `item`.
  virtual void invalidate(const ipmcontent::IPMContentMetadataProtocol& item) = 0;
  // Drops every context.
  virtual void clear() = 0;
};

// The displayed messages of every placement: one placement store per `IPMContentPlacement`, the same
// store on every look-up. Threads as the implementation says.
class IPMDisplayableContentStoring : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<IPMDisplayableContentPlacementStoring> operator[](
      ipmcontent::IPMContentPlacement placement) const = 0;
};

}  // namespace mosaicore
