// A user-interface plug-in with two features: the quarantine (an empty event log, a settings widget) and
// the VPN, which offers every optional contribution of the feature contract.

#include "Platform/Foundation/Bundle.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace privacyfeatures {

using namespace featurefixtures;
using mosaicore::ProductFeatureIdentifiers;
using mosaicore::ProductFeatureWidgetPlacements;

class QuarantineFeature : public mosaicore::ProductFeatureProviderBase {
 public:
  QuarantineFeature(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                    std::shared_ptr<modulekit::DataStorageAccessProtocol> cache)
      : ProductFeatureProviderBase(ProductFeatureIdentifiers::quarantine, services, cache) {
    toolkit::assign(_widgets, mosaicore::ProductFeatureWidgetRegistrations{std::make_shared<QuarantineWidget>(
                                  ProductFeatureIdentifiers::quarantine, services, cache,
                                  std::set{ProductFeatureWidgetPlacements::settings})});
    toolkit::assign(_statusInformation,
                    mosaicore::ProductFeatureStatusInfos{std::make_shared<FixtureStatusItem>("quarantine.items")});
  }

  std::optional<mosaicore::EventLogProviders> eventLog() const override { return mosaicore::EventLogProviders{}; }
  mosaicore::RouteMapping routeMapping() const override { return {{"Quarantine/List", route("main", "quarantine")}}; }
};

class VpnStatusBar : public mosaicore::StatusBarInfo {};
class VpnDevelopmentMenu : public mosaicore::DevelopmentMenuInfo {};
class VpnIntegrator : public mosaicore::IPMIntegratorProtocol {
 public:
  std::shared_ptr<mosaicore::IPMParametersProviding> parametersProvider() const override {
    return std::make_shared<featurefixtures::FixtureParameters>();
  }
  std::shared_ptr<mosaicore::IPMNavigationHandling> navigationHandler() const override { return nullptr; }
  std::shared_ptr<mosaicore::IPMActionHandling> actionHandler() const override { return nullptr; }
  std::shared_ptr<mosaicore::IPMContentMetadataDisplayer> contentHandler() const override { return nullptr; }
};
class VpnNavigatorDestruction : public mosaicore::NavigatorDestructionHandler {};
// Offers a scan of the selected items; runs nothing else.
class VpnFinderActions : public mosaicore::FinderExtensionActionsProviding {
 public:
  std::vector<mosaicore::FinderExtensionAction> actions(const std::vector<std::string>& forItems) override {
    return {
        mosaicore::FinderExtensionAction(mosaicore::FinderExtensionActionIdentifier::scan, true, !forItems.empty())};
  }
  std::shared_ptr<Promise> performAction(mosaicore::FinderExtensionActionIdentifier identifier,
                                         const std::vector<std::string>&) override {
    if (identifier == mosaicore::FinderExtensionActionIdentifier::scan) return Promise::value();
    return Promise::error(mosaicore::FinderExtensionError(mosaicore::FinderExtensionError::Code::invalidInput));
  }
};
class VpnSmartScan : public modulekit::SmartScanPluginProvider {};
class VpnSmartScanWidget : public modulekit::SmartScanWidgetProvider {};
class VpnOnboarding : public mosaicore::ProductFeatureOnboarding {};

class VpnFeature : public mosaicore::ProductFeatureProviderBase {
 public:
  VpnFeature(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
             std::shared_ptr<modulekit::DataStorageAccessProtocol> cache)
      : ProductFeatureProviderBase(ProductFeatureIdentifiers::vpn, services, cache) {
    toolkit::assign(_widgets, mosaicore::ProductFeatureWidgetRegistrations{
                                  std::make_shared<VpnWidget>(ProductFeatureIdentifiers::vpn, services, cache,
                                                              std::set{ProductFeatureWidgetPlacements::settings})});
    toolkit::assign(_statusInformation,
                    mosaicore::ProductFeatureStatusInfos{std::make_shared<FixtureStatusItem>(
                        "vpn.disconnected",
                        mosaicore::ProductFeatureMessageInfo{mosaicore::FeatureCategories::privacy,
                                                             mosaicore::ProductFeatureMessageInfo::Type::suggestion,
                                                             mosaicore::ProductFeatureMessageInfo::Priority::low})});
  }

  std::shared_ptr<mosaicore::StatusBarInfo> statusBarInformation() const override { return statusBar_; }
  std::shared_ptr<mosaicore::DevelopmentMenuInfo> developmentMenuInformation() const override { return menu_; }
  std::shared_ptr<mosaicore::IPMIntegratorProtocol> ipmIntegrator() const override { return integrator_; }
  std::shared_ptr<mosaicore::NavigatorDestructionHandler> navigatorDestructionHandler() const override {
    return destruction_;
  }
  std::shared_ptr<mosaicore::FinderExtensionActionsProviding> finderExtension() const override { return finder_; }
  std::optional<mosaicore::EventLogProviders> eventLog() const override { return eventLog_; }
  std::shared_ptr<modulekit::SmartScanPluginProvider> smartScan() const override { return smartScan_; }
  mosaicore::SmartScanWidgetProviders smartScanWidgets() const override { return {smartScanWidget_}; }
  std::shared_ptr<mosaicore::ProductFeatureOnboarding> onboarding() const override { return onboarding_; }
  std::optional<mosaicore::MainMenuOptionIdentifier> mainMenuOptionIdentifier(
      const std::string& for_, mosaicore::LeftSidebarLevel level) const override {
    if (level != mosaicore::LeftSidebarLevel::product) return std::nullopt;
    return mosaicore::MainMenuOptionIdentifier("vpn." + for_);
  }
  mosaicore::RouteMapping routeMapping() const override { return {{"Vpn/Connect", route("main", "vpn.connect")}}; }

 private:
  std::shared_ptr<VpnStatusBar> statusBar_ = std::make_shared<VpnStatusBar>();
  std::shared_ptr<VpnDevelopmentMenu> menu_ = std::make_shared<VpnDevelopmentMenu>();
  std::shared_ptr<VpnIntegrator> integrator_ = std::make_shared<VpnIntegrator>();
  std::shared_ptr<VpnNavigatorDestruction> destruction_ = std::make_shared<VpnNavigatorDestruction>();
  std::shared_ptr<VpnFinderActions> finder_ = std::make_shared<VpnFinderActions>();
  mosaicore::EventLogProviders eventLog_{std::make_shared<FixtureEventLog>("vpn.connections"),
                                         std::make_shared<FixtureEventLog>("vpn.locations")};
  std::shared_ptr<VpnSmartScan> smartScan_ = std::make_shared<VpnSmartScan>();
  std::shared_ptr<VpnSmartScanWidget> smartScanWidget_ = std::make_shared<VpnSmartScanWidget>();
  std::shared_ptr<VpnOnboarding> onboarding_ = std::make_shared<VpnOnboarding>();
};

class PrivacyFeaturesModule : public FixtureFeatureModule {
 public:
  void initialize(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    initializeDefault(services);
    registerFeature(std::make_shared<QuarantineFeature>(services, localCache()));
    registerFeature(std::make_shared<VpnFeature>(services, localCache()));
  }
};

}  // namespace privacyfeatures

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<privacyfeatures::PrivacyFeaturesModule>("PrivacyFeatures.PrivacyFeaturesModule");
}
