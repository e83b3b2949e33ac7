#pragma once

// View counters: how often and how recently an item's events happened, kept in cookies, sent to the
// message server and consulted when items are chosen.

#include <map>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Platform/Foundation/Object.h"

namespace ipmcontent {

// Answers whether an item may be chosen at all (before its counters are looked at).
class IPMContentMetadataValidating : public virtual foundation::Object {
 public:
  virtual bool isValid(const IPMContentMetadata& content) const = 0;
};

// Records counter events, builds the request header that carries the counters and chooses the items
// that may be shown. Any thread.
class IPMContentCounterCookiesManaging : public virtual foundation::Object {
 public:
  // Appends the current time to the history of each of `counters` under `event`.
  virtual void recordCounterEvent(IPMContentEventTypes event, const std::vector<IPMContentCounter>& counters) = 0;
  // The header fields that carry the counter cookies: one "Cookie" field, or none without counters.
  virtual std::map<std::string, std::string> counterCookieRequestHeaders() = 0;
  // The items to show, in priority order (lowest first) and at most two: those the validator accepts and
  // whose counters allow it. `for_` does not change the choice.
  virtual std::vector<IPMContentMetadata> evaluate(const std::vector<IPMContentMetadata>& contents,
                                                   IPMContentPlacement for_,
                                                   const IPMContentMetadataValidating& with) = 0;
};

}  // namespace ipmcontent
