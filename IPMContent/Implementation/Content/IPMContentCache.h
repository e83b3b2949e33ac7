#pragma once

#include <memory>
#include <string>

#include "IPMContent/APIs/Content/IPMContentCaching.h"
#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"

namespace ipmcontent {

// The host's key-value store (IPMContentStoring.h), held here by pointer only.
class IPMContentStoring;

// The cache of selected items, one record per placement in the host's storage, valid for a day after it
// was stored. Has no lock of its own: it runs where it is called, and the storage decides what is safe.
class IPMContentCache final : public IPMContentCaching {
 public:
  // How long a record is answered after it was stored, in seconds.
  static constexpr double kValidity = 86400.0;

  // `timeProvider` defaults to the system clock.
  IPMContentCache(std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider,
                  std::shared_ptr<IPMContentStoring> storage);

  // The storage key of a placement's record: "ipm.cache.dashbooard" or "ipm.cache.messages".
  static std::string cacheKey(IPMContentPlacement placement);

  std::optional<IPMContentCacheContent> cachedContent(IPMContentPlacement placement) override;
  void storeCachedContent(const std::vector<IPMContentMetadata>& items, int product,
                          IPMContentPlacement placement) override;
  void removeCachedItem(const IPMContentMetadata& item) override;
  void clearCachedContent(IPMContentPlacement placement) override;

 private:
  std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider_;
  std::shared_ptr<IPMContentStoring> storage_;
};

}  // namespace ipmcontent
