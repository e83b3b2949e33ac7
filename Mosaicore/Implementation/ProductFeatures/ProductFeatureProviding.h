#pragma once

// The contract by which a product feature plugs into the application, and the base class features derive
// from. A feature names itself, says which routes it owns, publishes its widgets and status items as
// observables and may offer contributions to the status bar, the development menu, messaging, the Finder
// extension, the event log, the smart scan and onboarding.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/Services/EventLogProvider.h"
#include "ModuleKit/Services/SmartScanProviders.h"
#include "ModuleKit/SharedServices.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "Mosaicore/Implementation/FinderExtension/FinderExtensionService.h"
#include "Mosaicore/Implementation/Host/HostVocabularies.h"
#include "Mosaicore/Implementation/IPM/IPMIntegratorProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureStatusInfo.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureWidgetRegistration.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The contributions a feature may offer besides its widgets and status items. The application declares
// and calls their members; the framework only passes them on. Threads as each implementation says.

// What the feature shows in the status bar. Main thread.
class StatusBarInfo : public virtual foundation::Object {};
// What the feature adds to the development menu. Main thread.
class DevelopmentMenuInfo : public virtual foundation::Object {};
// Told when the feature's navigator is destroyed. Main thread.
class NavigatorDestructionHandler : public virtual foundation::Object {};
// The feature's part in onboarding. Main thread.
class ProductFeatureOnboarding : public virtual foundation::Object {};
// What the user visited of the feature.
class ProductFeatureVisitHistory : public virtual foundation::Object {};

using ProductFeatureStatusInfos = std::vector<std::shared_ptr<ProductFeatureStatusInfo>>;
using EventLogProviders = std::vector<std::shared_ptr<modulekit::EventLogProvider>>;
using SmartScanWidgetProviders = std::vector<std::shared_ptr<modulekit::SmartScanWidgetProvider>>;

// A route table of a feature or a module: route -> navigator, screen class and route description.
using RouteMapping = std::map<std::string, modulekit::RouteMappingEntry>;
// Route -> depth.
using RouteDepthMapping = std::map<std::string, int>;

// One product feature as the dashboard, the router and the registry see it. The host's features implement
// it, usually through `ProductFeatureProviderBase`. Main thread, except the two observables, which are
// thread-safe.
class ProductFeatureProviding : public virtual foundation::Object {
 public:
  virtual ProductFeatureIdentifiers identifier() const = 0;
  virtual std::set<std::string> featureRoutes() const = 0;
  virtual std::shared_ptr<StatusBarInfo> statusBarInformation() const = 0;
  virtual std::shared_ptr<DevelopmentMenuInfo> developmentMenuInformation() const = 0;
  virtual std::shared_ptr<IPMIntegratorProtocol> ipmIntegrator() const = 0;
  virtual FeatureCategories category() const = 0;
  virtual std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets() const = 0;
  virtual std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation() const = 0;
  virtual std::shared_ptr<NavigatorDestructionHandler> navigatorDestructionHandler() const = 0;
  virtual std::shared_ptr<FinderExtensionActionsProviding> finderExtension() const = 0;
  // None differs from an empty list: only a feature with an event log answers a list.
  virtual std::optional<EventLogProviders> eventLog() const = 0;
  virtual std::shared_ptr<modulekit::SmartScanPluginProvider> smartScan() const = 0;
  virtual SmartScanWidgetProviders smartScanWidgets() const = 0;
  virtual std::shared_ptr<ProductFeatureOnboarding> onboarding() const = 0;
  virtual bool owns(const std::string& route) const = 0;
  virtual std::optional<MainMenuOptionIdentifier> mainMenuOptionIdentifier(const std::string& for_,
                                                                           LeftSidebarLevel level) const = 0;

  // The current widgets that create a controller for the placement, in their published order.
  ProductFeatureWidgetRegistrations widgets(ProductFeatureWidgetPlacements for_) const;
};

// The base of the host's features: it keeps the feature's identifier, the registry and the module's local
// cache, publishes `_widgets` and `_statusInformation` (thread-safe observables, starting empty, that a
// subclass assigns), answers the routes from `routeMapping()` and gives every optional contribution an
// empty default, so that a subclass overrides only what its feature offers. It registers and subscribes to
// nothing. Main thread, except the observables.
class ProductFeatureProviderBase : public virtual ProductFeatureProviding {
 public:
  ProductFeatureProviderBase(ProductFeatureIdentifiers identifier,
                             const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                             std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache);

  ProductFeatureIdentifiers identifier() const final { return identifier_; }
  // The category of the identifier.
  FeatureCategories category() const override;
  std::shared_ptr<StatusBarInfo> statusBarInformation() const override;
  std::shared_ptr<DevelopmentMenuInfo> developmentMenuInformation() const override;
  std::shared_ptr<IPMIntegratorProtocol> ipmIntegrator() const override;
  std::shared_ptr<NavigatorDestructionHandler> navigatorDestructionHandler() const override;
  std::shared_ptr<FinderExtensionActionsProviding> finderExtension() const override;
  // None.
  std::optional<EventLogProviders> eventLog() const override;
  // The routes of `routeMapping()`, read on every call.
  std::set<std::string> featureRoutes() const override;
  using ProductFeatureProviding::widgets;
  std::shared_ptr<toolkit::RxObservable<ProductFeatureWidgetRegistrations>> widgets() const override {
    return _widgets;
  }
  std::shared_ptr<toolkit::RxObservable<ProductFeatureStatusInfos>> statusInformation() const override {
    return _statusInformation;
  }
  std::shared_ptr<modulekit::SmartScanPluginProvider> smartScan() const override;
  SmartScanWidgetProviders smartScanWidgets() const override;
  std::shared_ptr<ProductFeatureOnboarding> onboarding() const override;
  // The routes the feature contributes to its module's route table, and their depths. Default: none.
  virtual RouteMapping routeMapping() const;
  virtual RouteDepthMapping routeDepthMapping() const;
  // True exactly when `routeMapping()` has the route.
  bool owns(const std::string& route) const override;
  // None.
  std::optional<MainMenuOptionIdentifier> mainMenuOptionIdentifier(const std::string& for_,
                                                                   LeftSidebarLevel level) const override;

  // The registry, or null once it is gone: the registry owns, through the feature registry, the features.
  std::shared_ptr<modulekit::SharedServicesProtocol> services() const { return services_.lock(); }
  const std::shared_ptr<modulekit::DataStorageAccessProtocol>& cache() const { return cache_; }

 protected:
  // Published as `widgets()` and `statusInformation()`; a subclass publishes by assigning to them.
  const std::shared_ptr<toolkit::Observable<ProductFeatureWidgetRegistrations>> _widgets;
  const std::shared_ptr<toolkit::Observable<ProductFeatureStatusInfos>> _statusInformation;

 private:
  const ProductFeatureIdentifiers identifier_;
  const std::weak_ptr<modulekit::SharedServicesProtocol> services_;
  const std::shared_ptr<modulekit::DataStorageAccessProtocol> cache_;
};

}  // namespace mosaicore
