#pragma once

// The host's displayers of message items and the handle each one receives with an item it takes.

#include <memory>
#include <optional>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMDisplayableContentStoring.h"
#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// What a displayer does with an item it took: report what the user did with it and drop it from the
// cache. Made by the content module's displayer; called on any thread.
class IPMContentMetadataOperating : public virtual foundation::Object {
 public:
  // Records the event's counters of the item and requests the event's tracking addresses.
  virtual void report(IPMContentEventTypes event) = 0;
  // Removes the item from its placement's cache.
  virtual void remove() = 0;
};

// A host displayer of message items. Called on the main queue after a fetch, on the thread that runs the
// cache's answer otherwise; `isValid` where the selection runs.
class IPMContentMetadataDisplayer : public virtual foundation::Object {
 public:
  // What the displayer currently shows, per placement.
  virtual std::shared_ptr<IPMDisplayableContentStoring> storage() const = 0;
  // True or false when the displayer has an opinion about the item, none when it has none.
  virtual std::optional<bool> isValid(const IPMContentMetadataProtocol& content) = 0;
  // Items of `placement` are about to be offered.
  virtual void willDisplay(IPMContentPlacement placement) = 0;
  // True when the displayer takes the item; it keeps `operator_` for as long as it reports on the item.
  virtual bool display(const IPMContentMetadataProtocol& content,
                       const std::shared_ptr<IPMContentMetadataOperating>& operator_) = 0;
  // Every item of `placement` has been offered.
  virtual void didDisplay(IPMContentPlacement placement) = 0;
};

// The registered displayers, in order; read anew by every call that uses them.
class IPMContentDisplayersRegistrator : public virtual foundation::Object {
 public:
  virtual std::vector<std::shared_ptr<IPMContentMetadataDisplayer>> displayers() const = 0;
};

}  // namespace ipmcontent
