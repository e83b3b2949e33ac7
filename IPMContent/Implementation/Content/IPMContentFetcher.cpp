#include "IPMContent/Implementation/Content/IPMContentFetcher.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "IPMContent/Implementation/Content/IPMContentCache.h"
#include "IPMContent/Implementation/Content/IPMContentCounterCookiesManager.h"
#include "IPMContent/Implementation/Content/IPMContentHTTPFetcher.h"
#include "IPMContent/Implementation/Content/IPMContentParser.h"
#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/FileManager.h"

namespace ipmcontent {
namespace {

constexpr double kNoFetch = std::numeric_limits<double>::quiet_NaN();

// A header dictionary as log lines show it: ["Name": "value", ...], or [:] when empty.
std::string describe(const std::map<std::string, std::string>& headers) {
  if (headers.empty()) return "[:]";
  std::string text = "[";
  for (const auto& [name, value] : headers) {
    if (text.size() > 1) text += ", ";
    text.append(1, '"').append(name).append("\": \"").append(value).append(1, '"');
  }
  return text + "]";
}

}  // namespace

std::string IPMContentFetcher::lastFetchKey(IPMContentPlacement placement) {
  return placement == IPMContentPlacement::dashboard ? "ipm.fetch.dashbooard" : "ipm.fetch.messages";
}

std::shared_ptr<IPMContentFetcher> IPMContentFetcher::create(
    std::shared_ptr<IPMContentStoring> storage, IPMContentPlacement placement,
    std::shared_ptr<IPMContentMetadataValidating> validator, std::shared_ptr<IPMContentDisplaying> display,
    std::shared_ptr<IPMContentURLBuilding> urlBuilder, std::shared_ptr<IPMLogger> logger,
    std::shared_ptr<IPMContentTimeProviderProtocol> time, std::shared_ptr<IPMContentHTTPFetching> fetcher,
    std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage) {
  return std::shared_ptr<IPMContentFetcher>(new IPMContentFetcher(
      std::move(storage), placement, std::move(validator), std::move(display), std::move(urlBuilder), std::move(logger),
      std::move(time), std::move(fetcher), std::move(cookieStorage)));
}

IPMContentFetcher::IPMContentFetcher(std::shared_ptr<IPMContentStoring> storage, IPMContentPlacement placement,
                                     std::shared_ptr<IPMContentMetadataValidating> validator,
                                     std::shared_ptr<IPMContentDisplaying> display,
                                     std::shared_ptr<IPMContentURLBuilding> urlBuilder,
                                     std::shared_ptr<IPMLogger> logger,
                                     std::shared_ptr<IPMContentTimeProviderProtocol> time,
                                     std::shared_ptr<IPMContentHTTPFetching> fetcher,
                                     std::shared_ptr<foundation::HTTPCookieStorage> cookieStorage)
    : logger_(std::move(logger)),
      time_(time ? std::move(time) : std::make_shared<IPMContentSystemTimeProvider>()),
      storage_(std::move(storage)),
      validator_(std::move(validator)),
      placement_(placement),
      cookies_(std::make_shared<IPMContentCounterCookiesManager>(logger_, time_, std::move(cookieStorage))),
      cache_(std::make_shared<IPMContentCache>(time_, storage_)),
      display_(std::move(display)),
      urlBuilder_(std::move(urlBuilder)),
      fetcher_(fetcher ? std::move(fetcher) : IPMContentHTTPFetcher::create()),
      parser_(std::make_shared<IPMContentParser>(logger_)),
      lastFetch_(storage_->double_(lastFetchKey(placement)).value_or(kNoFetch)) {}

void IPMContentFetcher::handleProductChange(int product) {
  std::optional<IPMContentCacheContent> record = cache_->cachedContent(placement_);
  if (!record || record->product == product) return;
  cache_->clearCachedContent(placement_);
  display_->clear(placement_);
}

std::shared_ptr<IPMContentFetcher::LoadPromise> IPMContentFetcher::loadContent(int withProduct) {
  std::optional<IPMContentCacheContent> record = cache_->cachedContent(placement_);
  if (record && record->product == withProduct) {
    return LoadPromise::sync([self = shared_from_this(), items = std::move(record->data)] {
      self->logger_->info([] { return std::string("Using content from cache"); }, "loadContent(withProduct:)");
      self->display_->display(items, self->placement_);
    });
  }

  const double now = time_->currentTime();
  const double last = lastFetch_.load();
  // A last attempt in the future (a clock set back, a damaged stored value) does not hold fetches back.
  if (!std::isnan(last) && last <= now && last + kRefetchInterval > now) {
    logger_->info([] { return std::string("Not yet time for refetch"); }, "loadContent(withProduct:)");
    return LoadPromise::error(IPMErrors::tooEarly());
  }

  auto self = shared_from_this();
  return fetchFromServer(std::nullopt)
      ->thenMap(dispatch::DispatchQueue::main(),
                [self, withProduct](const std::vector<IPMContentMetadata>& items) {
                  self->storeFetchResult(items, withProduct);
                })
      ->anywayMap([self](toolkit::Result<foundation::Unit, IPMErrors> outcome) {
        self->recordAttempt();
        return outcome;
      });
}

std::shared_ptr<IPMContentFetcher::LoadPromise> IPMContentFetcher::loadContent(
    int withProduct, const std::optional<foundation::URL>& from, const std::optional<foundation::URL>& debug) {
  auto self = shared_from_this();
  std::shared_ptr<ItemsPromise> items;
  if (!from) {
    items = fetchFromServer(debug);
  } else if (from->isFileURL()) {
    items = toolkit::Promise<foundation::Data, IPMErrors>::sync([path = from->path()] {
              std::optional<foundation::Data> bytes = foundation::FileManager::defaultManager()->contents(path);
              if (!bytes) throw IPMErrors::invalidData();
              return std::move(*bytes);
            })->thenMap([self](const foundation::Data& data) {
                return self->parser_->parse(data, self->placement_);
              })->thenMap([self](const std::vector<IPMContentMetadata>& parsed) {
      return self->cookies_->evaluate(parsed, self->placement_, *self->validator_);
    });
  } else {
    items = LoadPromise::value()->then(
        [self, url = *from, debug](foundation::Unit) { return self->fetchContent(url, debug); });
  }
  return items->thenMap(dispatch::DispatchQueue::main(),
                        [self, withProduct](const std::vector<IPMContentMetadata>& chosen) {
                          self->logger_->info([] { return std::string("Sending fetched content for display"); },
                                              "loadContent(withProduct:from:debug:)");
                          self->storeCachedItems(chosen, withProduct);
                          self->display_->display(chosen, self->placement_);
                        });
}

std::shared_ptr<IPMContentFetcher::ItemsPromise> IPMContentFetcher::fetchFromServer(
    std::optional<foundation::URL> debug) {
  return urlBuilder_->url(placement_)
      ->then(dispatch::DispatchQueue::main(),
             [self = shared_from_this(), debug](const foundation::URL& url) { return self->fetchContent(url, debug); });
}

std::shared_ptr<IPMContentFetcher::ItemsPromise> IPMContentFetcher::fetchContent(const foundation::URL& fromWeb,
                                                                                 std::optional<foundation::URL> debug) {
  std::map<std::string, std::string> headers = cookies_->counterCookieRequestHeaders();
  logger_->info([text = fromWeb.absoluteString()] { return "Fetching IPM content from " + text; },
                "fetchContent(fromWeb:with:debug:)");
  logger_->debug([text = describe(headers)] { return "Cookie headers " + text; }, "fetchContent(fromWeb:with:debug:)");
  auto self = shared_from_this();
  return fetcher_->performFetch(fromWeb, headers)
      ->anywayMap([self](toolkit::Result<foundation::Data, IPMErrors> outcome) {
        if (const IPMErrors* error = outcome.ifFailure()) self->logFetchFailure(*error);
        return outcome;
      })
      ->thenMap([self, debug = std::move(debug)](const foundation::Data& data) {
        if (debug) self->dump(data, *debug);
        return self->parser_->parse(data, self->placement_);
      })
      ->thenMap([self](const std::vector<IPMContentMetadata>& parsed) {
        return self->cookies_->evaluate(parsed, self->placement_, *self->validator_);
      });
}

void IPMContentFetcher::logFetchFailure(const IPMErrors& error) const {
  logger_->warning(
      [text = error.description(), cause = error.cause() ? error.cause()->description() : std::string("no cause")] {
        return "Fetching IPM content failed with " + text + ": " + cause;
      },
      "fetchContent(fromWeb:with:debug:)");
}

void IPMContentFetcher::dump(const foundation::Data& data, const foundation::URL& to) const {
  std::string failure;
  if (!to.isFileURL()) {
    failure = "not a file URL: " + to.absoluteString();
  } else if (!foundation::FileManager::defaultManager()->createFile(to.path(), data)) {
    failure = foundation::posixError(errno, to.path(), "write").description();
  }
  if (failure.empty()) return;
  logger_->debug([failure] { return "Error dumping data " + failure; }, "dump(data:to:)");
}

void IPMContentFetcher::storeCachedItems(const std::vector<IPMContentMetadata>& items, int product) {
  cache_->storeCachedContent(items, product, placement_);
}

void IPMContentFetcher::storeFetchResult(const std::vector<IPMContentMetadata>& items, int product) {
  logger_->info([] { return std::string("Sending fetched content for display"); }, "loadContent(withProduct:)");
  storeCachedItems(items, product);
  std::vector<IPMContentCounter> downloads;
  for (const IPMContentMetadata& item : items) {
    const auto& counters = item.counters();
    if (auto found = counters.find(IPMContentEventTypes::download); found != counters.end()) {
      downloads.insert(downloads.end(), found->second.begin(), found->second.end());
    }
  }
  if (!downloads.empty()) cookies_->recordCounterEvent(IPMContentEventTypes::download, downloads);
  display_->display(items, placement_);
}

void IPMContentFetcher::recordAttempt() {
  const double now = time_->currentTime();
  lastFetch_.store(now);
  try {
    storage_->setDouble(now, lastFetchKey(placement_));
  } catch (const foundation::Error&) {
    // The host's storage failed to keep it: the interval then holds only until the next launch.
  }
}

}  // namespace ipmcontent
