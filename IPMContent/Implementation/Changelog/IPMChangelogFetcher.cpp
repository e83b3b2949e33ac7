#include "IPMContent/Implementation/Changelog/IPMChangelogFetcher.h"

#include <map>
#include <string>
#include <string_view>

#include "IPMContent/Implementation/Content/IPMContentHTTPFetcher.h"
#include "Platform/Foundation/FileManager.h"

namespace ipmcontent {

using Items = std::vector<IPMChangelogItem>;
using ItemsPromise = toolkit::Promise<Items, IPMErrors>;

IPMChangelogFetcher::IPMChangelogFetcher(std::shared_ptr<IPMLogger> logger,
                                         std::shared_ptr<IPMChangelogURLBuilding> urlBuilder)
    : urlBuilder_(std::move(urlBuilder)),
      parser_(std::make_shared<const IPMChangelogParser>(logger)),
      fetcher_(IPMContentHTTPFetcher::create()),
      logger_(std::move(logger)) {}

std::shared_ptr<ItemsPromise> IPMChangelogFetcher::loadChangelog() const {
  // The chain holds what it uses, not the fetcher: a run may outlive it.
  return urlBuilder_->changelogURL()->then([parser = parser_, fetcher = fetcher_, logger = logger_](
                                               const foundation::URL& url) -> std::shared_ptr<ItemsPromise> {
    if (url.isFileURL()) {
      logger->info([text = url.absoluteString()] { return "Fetching IPM changelog from file " + text; },
                   "fetchContent(fromFile:)");
      auto data = foundation::FileManager::defaultManager()->contents(url.path());
      if (!data) return ItemsPromise::error(IPMErrors::noContent());
      try {
        return ItemsPromise::value(parser->parse(*data));
      } catch (const IPMErrors&) {
        return ItemsPromise::error(IPMErrors::invalidData());
      }
    }
    logger->info([text = url.absoluteString()] { return "Fetching IPM changelog from web " + text; },
                 "fetchContent(fromWeb:)");
    return fetcher->performFetch(url, {})->thenMap(
        [parser](const foundation::Data& data) { return parser->parse(data); });
  });
}

}  // namespace ipmcontent
