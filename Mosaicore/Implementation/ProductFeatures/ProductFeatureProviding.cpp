/*
 * Supplies the shared parts of the feature contract: the selection of published widgets by
 * placement, and a base class whose defaults offer nothing. Route questions go through the virtual
 * `routeMapping()`, so a subclass that overrides it gets matching answers from `featureRoutes` and
 * `owns`. The default contributions are null, none or empty, and callers have to expect that.
 */
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"

namespace mosaicore {

ProductFeatureWidgetRegistrations ProductFeatureProviding::widgets(ProductFeatureWidgetPlacements for_) const {
  ProductFeatureWidgetRegistrations result;
  for (auto& registration : widgets()->get()) {
    // The registration itself decides, at the time of the call. If A and C accept `settings` and B
    // does not, the list A, B, C yields A, C.
    if (registration->willCreateController(for_)) result.push_back(std::move(registration));
  }
  return result;
}

// Keeps the cache alive but not the registry: since the registry owns the features, a strong
// pointer back would close a cycle and neither would be freed.
ProductFeatureProviderBase::ProductFeatureProviderBase(
    ProductFeatureIdentifiers identifier, const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
    std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache)
    : _widgets(toolkit::Observable<ProductFeatureWidgetRegistrations>::create({}, true)),
      _statusInformation(toolkit::Observable<ProductFeatureStatusInfos>::create({}, true)),
      identifier_(identifier),
      services_(sharedServices),
      cache_(std::move(localCache)) {}

// The namespace must be spelled out, because a plain `category` here finds this member, which
// takes no argument.
FeatureCategories ProductFeatureProviderBase::category() const { return mosaicore::category(identifier_); }

std::shared_ptr<StatusBarInfo> ProductFeatureProviderBase::statusBarInformation() const { return nullptr; }

std::shared_ptr<DevelopmentMenuInfo> ProductFeatureProviderBase::developmentMenuInformation() const { return nullptr; }

std::shared_ptr<IPMIntegratorProtocol> ProductFeatureProviderBase::ipmIntegrator() const { return nullptr; }

std::shared_ptr<NavigatorDestructionHandler> ProductFeatureProviderBase::navigatorDestructionHandler() const {
  return nullptr;
}

std::shared_ptr<FinderExtensionActionsProviding> ProductFeatureProviderBase::finderExtension() const { return nullptr; }

std::optional<EventLogProviders> ProductFeatureProviderBase::eventLog() const { return std::nullopt; }

std::set<std::string> ProductFeatureProviderBase::featureRoutes() const {
  dispatch::preconditionOnMainThread();
  std::set<std::string> routes;
  // The temporary map lives until the loop ends, so its keys can be read by reference; the set
  // receives copies.
  for (const auto& [route, entry] : routeMapping()) routes.insert(route);
  return routes;
}

std::shared_ptr<modulekit::SmartScanPluginProvider> ProductFeatureProviderBase::smartScan() const { return nullptr; }

SmartScanWidgetProviders ProductFeatureProviderBase::smartScanWidgets() const { return {}; }

std::shared_ptr<ProductFeatureOnboarding> ProductFeatureProviderBase::onboarding() const { return nullptr; }

RouteMapping ProductFeatureProviderBase::routeMapping() const { return {}; }

RouteDepthMapping ProductFeatureProviderBase::routeDepthMapping() const { return {}; }

bool ProductFeatureProviderBase::owns(const std::string& route) const {
  dispatch::preconditionOnMainThread();
  const RouteMapping mapping = routeMapping();
  // Matches the whole route: a mapping with only "a/b" owns "a/b" but not "a".
  return !mapping.empty() && mapping.contains(route);
}

std::optional<MainMenuOptionIdentifier> ProductFeatureProviderBase::mainMenuOptionIdentifier(
    const std::string& /*for_*/, LeftSidebarLevel /*level*/) const {
  return std::nullopt;
}

}  // namespace mosaicore
