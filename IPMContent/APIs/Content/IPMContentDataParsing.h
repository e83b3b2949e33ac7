#pragma once

// What the content fetcher uses to turn a server answer into message items.

#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace ipmcontent {

class IPMContentDataParsing : public virtual foundation::Object {
 public:
  // The items of the server's document `data`, fetched for placement `for_`, in document order. A bad
  // item is left out; only a document that cannot be read as a whole throws (`IPMErrors::invalidData`).
  virtual std::vector<IPMContentMetadata> parse(const foundation::Data& data, IPMContentPlacement for_) const = 0;
};

}  // namespace ipmcontent
