#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Mosaicore/Implementation/IPM/IPMProviderProtocol.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Loads the store tile's badge from the messaging provider and publishes it in `tileInfo`, which the
// tile's view follows. A load runs whenever the application status reports that the product state was
// not reset, and only when the owner's condition allows it; every failure publishes the empty value. A
// result that arrives after a newer load was started is dropped, so the badge always belongs to the
// latest load. Loads run on the thread that reports the application status; results are published on
// the thread that settles the provider's promise (`tileInfo` is thread-safe).
class IPMStoreTileDataLoader : public std::enable_shared_from_this<IPMStoreTileDataLoader> {
 public:
  // A badge: the server's style name and the text.
  struct BadgeInfo {
    std::string color;
    std::string text;
    friend bool operator==(const BadgeInfo&, const BadgeInfo&) = default;
  };
  // What the tile shows; the empty value shows no server content.
  struct TileInfo {
    std::optional<BadgeInfo> badgeInfo;
    bool display = false;
    friend bool operator==(const TileInfo&, const TileInfo&) = default;
  };
  // Whether a load may ask the provider; evaluated at every load.
  using LoadPredicate = std::function<bool()>;

  // The application status and the messaging provider are prerequisites: without either the process
  // stops. No load is started here.
  static std::shared_ptr<IPMStoreTileDataLoader> create(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& services, std::shared_ptr<ExceptionSafeLogger> logger,
      LoadPredicate predicate);

  IPMStoreTileDataLoader(const IPMStoreTileDataLoader&) = delete;
  IPMStoreTileDataLoader& operator=(const IPMStoreTileDataLoader&) = delete;

  const std::shared_ptr<toolkit::RxObservable<TileInfo>>& tileInfo() const { return tileInfo_; }

 private:
  IPMStoreTileDataLoader(std::shared_ptr<IPMProviderProtocol> ipm,
                         std::shared_ptr<ApplicationStatusProviding> appStatus,
                         std::shared_ptr<ExceptionSafeLogger> logger, LoadPredicate predicate);

  void load();
  // Publishes `info` when the load `generation` is still the latest one.
  void apply(std::uint64_t generation, const TileInfo& info);

  const std::shared_ptr<IPMProviderProtocol> ipm_;
  const std::shared_ptr<ApplicationStatusProviding> appStatus_;
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  toolkit::DisposablesHolder disposables_;
  const std::shared_ptr<toolkit::RxObservable<TileInfo>> tileInfo_;
  const LoadPredicate loadPredicate_;
  std::atomic<std::uint64_t> generation_{0};
};

// The store tile element's content: {"Badge": {"Class": <style>, "Text": <text>}}; other keys are
// ignored. Throws `foundation::JSONError` for anything else.
void from_json(const nlohmann::json& json, IPMStoreTileDataLoader::BadgeInfo& badge);

}  // namespace mosaicore
