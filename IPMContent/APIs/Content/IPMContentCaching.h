#pragma once

// The one-day cache of the items selected for each placement.

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// One cached record: the items selected for a placement (in display order), the product they were
// fetched for and when they were stored (seconds since 1970). A plain value.
struct IPMContentCacheContent {
  int product = 0;
  double timestamp = 0;
  std::vector<IPMContentMetadata> data;
};

// Encoded with the keys "product", "timestamp" and "data", all required.
void to_json(nlohmann::json& j, const IPMContentCacheContent& content);
void from_json(const nlohmann::json& j, IPMContentCacheContent& content);

// The cache of selected items per placement. Not synchronised: used where it is called.
class IPMContentCaching : public virtual foundation::Object {
 public:
  // The placement's record while it is valid; an expired record is deleted and none answered.
  virtual std::optional<IPMContentCacheContent> cachedContent(IPMContentPlacement placement) = 0;
  // Stores a new record of `items` for the placement, stamped now.
  virtual void storeCachedContent(const std::vector<IPMContentMetadata>& items, int product,
                                  IPMContentPlacement placement) = 0;
  // Removes every item with `item`'s identifier from the record of its placement.
  virtual void removeCachedItem(const IPMContentMetadata& item) = 0;
  virtual void clearCachedContent(IPMContentPlacement placement) = 0;
};

}  // namespace ipmcontent
