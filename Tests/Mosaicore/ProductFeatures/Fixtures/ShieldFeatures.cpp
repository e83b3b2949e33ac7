// A user-interface plug-in with one feature, the firewall: its routes join the module's own table (one
// of them replacing the module's entry), it publishes one widget for both placements and two status
// items, and it can be made to drop its widget.

#include "Platform/Foundation/Bundle.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace shieldfeatures {

using namespace featurefixtures;
using mosaicore::ProductFeatureIdentifiers;
using mosaicore::ProductFeatureWidgetPlacements;

class FirewallFeature : public mosaicore::ProductFeatureProviderBase, public WidgetPublishing {
 public:
  FirewallFeature(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                  std::shared_ptr<modulekit::DataStorageAccessProtocol> cache)
      : ProductFeatureProviderBase(ProductFeatureIdentifiers::firewall, services, cache) {
    toolkit::assign(
        _widgets,
        mosaicore::ProductFeatureWidgetRegistrations{std::make_shared<FirewallWidget>(
            ProductFeatureIdentifiers::firewall, services, cache,
            std::set{ProductFeatureWidgetPlacements::settings, ProductFeatureWidgetPlacements::notificationSettings})});
    toolkit::assign(_statusInformation,
                    mosaicore::ProductFeatureStatusInfos{std::make_shared<FixtureStatusItem>("firewall.off"),
                                                         std::make_shared<FixtureStatusItem>("firewall.rules")});
  }

  mosaicore::RouteMapping routeMapping() const override {
    return {{"Firewall/Rules", route("Firewall", "firewall.rules")},
            {"Shields/Shared", route("Firewall", "firewall.shared")}};
  }
  mosaicore::RouteDepthMapping routeDepthMapping() const override {
    return {{"Firewall/Rules", 2}, {"Shields/Shared", 3}};
  }

  void dropFirstWidget() override {
    auto current = _widgets->get();
    if (!current.empty()) current.erase(current.begin());
    toolkit::assign(_widgets, std::move(current));
  }
};

class ShieldFeaturesModule : public FixtureFeatureModule {
 public:
  ShieldFeaturesModule() {
    setRouteMapping(
        {{"Shields/Home", route("main", "shields.home")}, {"Shields/Shared", route("main", "shields.shared")}});
    setRouteDepthMapping({{"Shields/Home", 1}, {"Shields/Shared", 1}});
  }

  void initialize(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    initializeDefault(services);
    registerFeature(std::make_shared<FirewallFeature>(services, localCache()));
  }
};

}  // namespace shieldfeatures

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<shieldfeatures::ShieldFeaturesModule>("ShieldFeatures.ShieldFeaturesModule");
}
