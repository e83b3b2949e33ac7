#include "Mosaicore/Implementation/IPM/IPMStoreTileDataLoader.h"

#include <string_view>
#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"

namespace mosaicore {

namespace {

namespace json = foundation::json;

// The server's form of the element, decoded strictly: the badge object with its style and text.
IPMStoreTileDataLoader::BadgeInfo decodeElement(const foundation::Data& data) {
  const auto document = foundation::parseJSON(foundation::charactersOf(data));
  const auto& badge = json::require(document, "Badge");
  json::PathScope scope("Badge");
  return {json::requireString(badge, "Class"), json::requireString(badge, "Text")};
}

}  // namespace

void from_json(const nlohmann::json& value, IPMStoreTileDataLoader::BadgeInfo& badge) {
  badge.color = json::requireString(value, "color");
  badge.text = json::requireString(value, "text");
}

std::shared_ptr<IPMStoreTileDataLoader> IPMStoreTileDataLoader::create(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services, std::shared_ptr<ExceptionSafeLogger> logger,
    LoadPredicate predicate) {
  auto status = appStatus(services);
  if (!status) foundation::fatalError("IPMStoreTileDataLoader: no application status service is registered");
  auto provider = mosaicore::ipm(services);
  if (!provider) foundation::fatalError("IPMStoreTileDataLoader: no messaging provider service is registered");

  std::shared_ptr<IPMStoreTileDataLoader> loader(
      new IPMStoreTileDataLoader(std::move(provider), std::move(status), std::move(logger), std::move(predicate)));
  std::weak_ptr<IPMStoreTileDataLoader> weak = loader;
  loader->disposables_.append(
      loader->appStatus_->productStateReset()->addObserver({}, nullptr, [weak](const bool& reset, const bool& /*old*/) {
        if (reset) return;
        if (auto self = weak.lock()) self->load();
      }));
  return loader;
}

IPMStoreTileDataLoader::IPMStoreTileDataLoader(std::shared_ptr<IPMProviderProtocol> ipm,
                                               std::shared_ptr<ApplicationStatusProviding> appStatus,
                                               std::shared_ptr<ExceptionSafeLogger> logger, LoadPredicate predicate)
    : ipm_(std::move(ipm)),
      appStatus_(std::move(appStatus)),
      logger_(std::move(logger)),
      tileInfo_(toolkit::Observable<TileInfo>::create(TileInfo{}, true)),
      loadPredicate_(std::move(predicate)) {}

void IPMStoreTileDataLoader::load() {
  const std::uint64_t generation = ++generation_;
  if (!loadPredicate_()) {
    apply(generation, TileInfo{});
    return;
  }
  std::weak_ptr<IPMStoreTileDataLoader> weak = weak_from_this();
  ipm_->requestContent(DORIPMElements::storeTile, std::nullopt)
      ->finally([weak, generation](const toolkit::Result<foundation::Data, IPMProviderError>& result) {
        auto self = weak.lock();
        if (!self) return;
        const foundation::Data* data = result.ifSuccess();
        if (data == nullptr) {
          self->apply(generation, TileInfo{});
          return;
        }
        std::optional<BadgeInfo> badge;
        try {
          badge = decodeElement(*data);
        } catch (const foundation::Error& error) {
          self->apply(generation, TileInfo{});
          self->logger_->warning("Invalid store tile data " + error.description());
          return;
        }
        self->apply(generation, TileInfo{std::move(badge), true});
      });
}

void IPMStoreTileDataLoader::apply(std::uint64_t generation, const TileInfo& info) {
  if (generation != generation_.load()) return;
  toolkit::assignIfChanged(tileInfo_, info);
}

}  // namespace mosaicore
