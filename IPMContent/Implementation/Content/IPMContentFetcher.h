#pragma once

// The messaging pipeline of one placement: cached content of the current product, or a fetch from the
// message server at most every 900 seconds, selected, cached, counted and displayed.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentCaching.h"
#include "IPMContent/APIs/Content/IPMContentCounterCookiesManaging.h"
#include "IPMContent/APIs/Content/IPMContentDataParsing.h"
#include "IPMContent/APIs/Content/IPMContentDisplaying.h"
#include "IPMContent/APIs/Content/IPMContentHTTPFetching.h"
#include "IPMContent/APIs/Content/IPMContentTimeProviderProtocol.h"
#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace ipmcontent {

// The host's key-value store (IPMContentStoring.h), held here by pointer only.
class IPMContentStoring;

// Loads the content of one placement for a product. Call it from any one thread; its promises continue
// on the main queue where the request starts and where results are cached, counted and displayed, and on
// the network callback queue where answers are parsed and selected. The last-fetch time is atomic.
class IPMContentFetcher final : public foundation::Object, public std::enable_shared_from_this<IPMContentFetcher> {
 public:
  using LoadPromise = toolkit::Promise<foundation::Unit, IPMErrors>;

  // Seconds that must pass after an attempt before the next fetch.
  static constexpr double kRefetchInterval = 900.0;

  // Reads the placement's last-fetch time from `storage`. The fetcher makes its own counter manager,
  // cache and parser; `time` defaults to the system clock, `fetcher` (the HTTP transport of the content
  // request) to a fetcher on the shared URL session, `cookieStorage` (where the view counters are kept)
  // to the process's shared cookie store.
  static std::shared_ptr<IPMContentFetcher> create(
      std::shared_ptr<IPMContentStoring> storage, IPMContentPlacement placement,
      std::shared_ptr<IPMContentMetadataValidating> validator, std::shared_ptr<IPMContentDisplaying> display,
      std::shared_ptr<IPMContentURLBuilding> urlBuilder, std::shared_ptr<IPMLogger> logger,
      std::shared_ptr<IPMContentTimeProviderProtocol> time = nullptr,
      std::shared_ptr<IPMContentHTTPFetching> fetcher = nullptr,
      std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage = nullptr);

  // Drops the cached content of another product and clears the display; leaves the last-fetch time alone.
  void handleProductChange(int product);

  // The cached content when it is of `withProduct`; otherwise, no sooner than 900 seconds after the last
  // attempt (else `tooEarly` at once), a fetch whose outcome, success or failure, sets the last-fetch time.
  [[nodiscard]] std::shared_ptr<LoadPromise> loadContent(int withProduct);

  // A diagnostic load from `from` (none: the server; a file URL: that file; otherwise that address),
  // writing the raw answer of a web load to `debug` when given. No cache lookup, no interval, no
  // last-fetch time, no download counters.
  [[nodiscard]] std::shared_ptr<LoadPromise> loadContent(int withProduct, const std::optional<foundation::URL>& from,
                                                         const std::optional<foundation::URL>& debug);

  // The key under which the placement's last-fetch time is stored (its cache record is under
  // `IPMContentCache::cacheKey`).
  static std::string lastFetchKey(IPMContentPlacement placement);

 private:
  using ItemsPromise = toolkit::Promise<std::vector<IPMContentMetadata>, IPMErrors>;

  IPMContentFetcher(std::shared_ptr<IPMContentStoring> storage, IPMContentPlacement placement,
                    std::shared_ptr<IPMContentMetadataValidating> validator,
                    std::shared_ptr<IPMContentDisplaying> display, std::shared_ptr<IPMContentURLBuilding> urlBuilder,
                    std::shared_ptr<IPMLogger> logger, std::shared_ptr<IPMContentTimeProviderProtocol> time,
                    std::shared_ptr<IPMContentHTTPFetching> fetcher,
                    std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage);

  std::shared_ptr<ItemsPromise> fetchFromServer(std::optional<foundation::URL> debug);
  std::shared_ptr<ItemsPromise> fetchContent(const foundation::URL& fromWeb, std::optional<foundation::URL> debug);
  // A warning naming the failure of the content request and its cause (a transport error, an HTTP
  // status), so that a server that is down reads differently from one that answered junk.
  void logFetchFailure(const IPMErrors& error) const;
  void dump(const foundation::Data& data, const foundation::URL& to) const;
  void storeCachedItems(const std::vector<IPMContentMetadata>& items, int product);
  void storeFetchResult(const std::vector<IPMContentMetadata>& items, int product);
  void recordAttempt();

  std::shared_ptr<IPMLogger> logger_;
  std::shared_ptr<IPMContentTimeProviderProtocol> time_;
  std::shared_ptr<IPMContentStoring> storage_;
  std::shared_ptr<IPMContentMetadataValidating> validator_;
  IPMContentPlacement placement_;
  std::shared_ptr<IPMContentCounterCookiesManaging> cookies_;
  std::shared_ptr<IPMContentCaching> cache_;
  std::shared_ptr<IPMContentDisplaying> display_;
  std::shared_ptr<IPMContentURLBuilding> urlBuilder_;
  std::shared_ptr<IPMContentHTTPFetching> fetcher_;
  std::shared_ptr<IPMContentDataParsing> parser_;
  // Seconds since 1970 of the last completed attempt; NaN for none. Written on the main queue or the
  // network callback queue, read on the caller's thread.
  std::atomic<double> lastFetch_;
};

}  // namespace ipmcontent
