/*
 * Reads, stamps and prunes the stored records of selected items. Storing stamps a record with the
 * current time, and reading compares that stamp with the clock and deletes a record that is too
 * old. Removing one item goes through the same read, then writes the rest back under the old
 * stamp, so a removal never prolongs a record's life.
 */
#include "IPMContent/Implementation/Content/IPMContentCache.h"

#include <algorithm>

#include <exception>
#include "IPMContent/APIs/Content/IPMContentStoring.h"
#include "IPMContent/Implementation/Content/IPMContentSystemTimeProvider.h"
#include "Platform/Foundation/JSON.h"

namespace ipmcontent {

// The three keys must stay the same as those from_json reads, or stored records no longer decode.
void to_json(nlohmann::json& j, const IPMContentCacheContent& content) {
  j = nlohmann::json{{"product", content.product}, {"timestamp", content.timestamp}, {"data", content.data}};
}

void from_json(const nlohmann::json& j, IPMContentCacheContent& content) {
  namespace json = foundation::json;
  content.product = json::requireInt(j, "product");
  content.timestamp = json::requireDouble(j, "timestamp");
  content.data = json::get<std::vector<IPMContentMetadata>>(j, "data");
}

// The storage has no default and is used unchecked, so it must not be null.
IPMContentCache::IPMContentCache(std::shared_ptr<IPMContentTimeProviderProtocol> timeProvider,
                                 std::shared_ptr<IPMContentStoring> storage)
    : timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<IPMContentSystemTimeProvider>()),
      storage_(std::move(storage)) {}

std::string IPMContentCache::cacheKey(IPMContentPlacement placement) {
  // These texts identify persisted records: changing one leaves what was stored under it
  // unreachable.
  switch (placement) {
    case IPMContentPlacement::dashboard:
      return "ipm.cache.dashbooard";
    case IPMContentPlacement::messages:
      return "ipm.cache.messages";
  }
  return "ipm.cache.messages";
}

std::optional<IPMContentCacheContent> IPMContentCache::cachedContent(IPMContentPlacement placement) {
  const std::string key = cacheKey(placement);
  IPMContentCacheContent content;
  try {
    content = storage_->get<IPMContentCacheContent>(key);
  } catch (const std::exception&) {
    // Nothing stored, or a record that no longer decodes: no record, and the key stays as it is.
    return std::nullopt;
  }
  // The limit is inclusive: a record stamped 1000 is answered up to 87400 and removed on the first
  // read after that.
  if (content.timestamp + kValidity >= timeProvider_->currentTime()) return content;
  storage_->remove(key);
  return std::nullopt;
}

void IPMContentCache::storeCachedContent(const std::vector<IPMContentMetadata>& items, int product,
                                         IPMContentPlacement placement) {
  IPMContentCacheContent content{product, timeProvider_->currentTime(), items};
  try {
    storage_->set(content, cacheKey(placement));
  } catch (const std::exception&) {
  }
}

void IPMContentCache::removeCachedItem(const IPMContentMetadata& item) {
  auto content = cachedContent(item.placement());
  if (!content) return;
  const std::string key = cacheKey(item.placement());
  std::erase_if(content->data, [&](const IPMContentMetadata& cached) { return cached.uniqueId() == item.uniqueId(); });
  // An emptied record is deleted, so the next read finds none instead of an empty list.
  if (content->data.empty()) {
    storage_->remove(key);
    return;
  }
  try {
    storage_->set(*content, key);
  } catch (const std::exception&) {
  }
}

void IPMContentCache::clearCachedContent(IPMContentPlacement placement) { storage_->remove(cacheKey(placement)); }

}  // namespace ipmcontent
