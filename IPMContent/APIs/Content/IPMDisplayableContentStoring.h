#pragma once

// What host displayers currently show, per placement, as other parts of the application see it: one
// context per displayed item and a change pulse. The dashboard's status merger reads it; only the
// displayers that fill it (through `IPMDisplayableContentStorage`) change it.

#include <memory>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace ipmcontent {

// Whatever a host keeps for one displayed item; the store never looks inside it. A value is kept as an
// object of a class of the host's that derives from this one.
class IPMContentDisplayedContext : public virtual foundation::Object {};

// The displayed items of one placement. Any thread.
class IPMDisplayableContentPlacementStoring : public virtual foundation::Object {
 public:
  // Assigned true on every change, so it works as a pulse: it notifies even though the value stays true.
  // False only until the first change.
  virtual std::shared_ptr<toolkit::RxObservable<bool>> updated() const = 0;
  // Every stored context, in the order the items were first stored.
  virtual std::vector<std::shared_ptr<IPMContentDisplayedContext>> data() const = 0;
  // Removes the context of the item with `item`'s `uniqueId`; pulses only when there was one.
  virtual void invalidate(const IPMContentMetadataProtocol& item) = 0;
  // Removes every context and pulses, also when there was none.
  virtual void clear() = 0;
};

// The displayed items of every placement. Any thread.
class IPMDisplayableContentStoring : public virtual foundation::Object {
 public:
  // The store of `placement`; always present, the same object on every call.
  virtual std::shared_ptr<IPMDisplayableContentPlacementStoring> operator[](IPMContentPlacement placement) const = 0;
};

}  // namespace ipmcontent
