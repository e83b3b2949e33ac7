#pragma once

// The parts under the display side of the messaging pipeline: the host's key-value storage and clock,
// the one-day cache of a placement's items, the HTTP fetch of the server answer and the view counters
// kept in cookies, with the validator that the selection consults.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "IPMContent/APIs/Content/IPMContentEnumerations.h"
#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

// The host's key-value store of the pipeline; its backing and persistence are the host's. Any thread.
class IPMContentStoring : public virtual foundation::Object {
 public:
  virtual void setDouble(double value, const std::string& forKey) = 0;
  // The number stored under `forKey`, or none.
  virtual std::optional<double> double_(const std::string& forKey) const = 0;
  // Stores an encoded value; throws a `foundation::Error` when it cannot be stored.
  virtual void set(const nlohmann::json& value, const std::string& forKey) = 0;
  // The encoded value under `forKey`; throws a `foundation::Error` when the key holds nothing.
  virtual nlohmann::json get(const std::string& forKey) const = 0;
  virtual void remove(const std::string& forKey) = 0;
};

// The pipeline's clock in seconds since 1970. Any thread.
class IPMContentTimeProviderProtocol : public virtual foundation::Object {
 public:
  virtual double currentTime() const = 0;
};

// A placement's cached selection: the product it was fetched for, when it was stored and its items.
struct IPMContentCacheContent {
  int product = 0;
  double timestamp = 0;
  std::vector<IPMContentMetadata> data;
};

// The one-day cache of a placement's selected items. Any thread.
class IPMContentCaching : public virtual foundation::Object {
 public:
  virtual std::optional<IPMContentCacheContent> cachedContent(IPMContentPlacement placement) = 0;
  virtual void storeCachedContent(const std::vector<IPMContentMetadata>& items, int product,
                                  IPMContentPlacement placement) = 0;
  virtual void removeCachedItem(const IPMContentMetadata& item) = 0;
  virtual void clearCachedContent(IPMContentPlacement placement) = 0;
};

// The HTTP GET of the server answer. Any thread.
class IPMContentHTTPFetching : public virtual foundation::Object {
 public:
  virtual std::shared_ptr<toolkit::Promise<foundation::Data, IPMErrors>> performFetch(
      const foundation::URL& url, const std::map<std::string, std::string>& headers) = 0;
};

// Whether an item may be shown, asked by the selection. Threads as the implementation says.
class IPMContentMetadataValidating : public virtual foundation::Object {
 public:
  virtual bool isValid(const IPMContentMetadata& content) const = 0;
};

// The view counters of items kept in cookies: recording, the request header and the selection. Any thread.
class IPMContentCounterCookiesManaging : public virtual foundation::Object {
 public:
  virtual void recordCounterEvent(IPMContentEventTypes event, const std::vector<IPMContentCounter>& counters) = 0;
  virtual std::map<std::string, std::string> counterCookieRequestHeaders() = 0;
  virtual std::vector<IPMContentMetadata> evaluate(const std::vector<IPMContentMetadata>& contents,
                                                   IPMContentPlacement for_,
                                                   const IPMContentMetadataValidating& with) = 0;
};

}  // namespace ipmcontent
