// Features registered by real plug-ins through the real module host, and the dashboard's look-ups on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "Mosaicore/Implementation/FinderExtension/FinderExtensionService.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviderShadowWrapper.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace {

using mosaicore::FeatureCategories;
using mosaicore::ProductFeatureIdentifiers;
using Placement = mosaicore::ProductFeatureWidgetPlacements;

// The application's own module: no features, no routes.
class FeatureHostAppModule : public featurefixtures::FixtureFeatureModule {};

template <class Items>
std::vector<std::string> names(const Items& items) {
  std::vector<std::string> result;
  for (const auto& item : items) {
    auto named = std::dynamic_pointer_cast<featurefixtures::Named>(item);
    result.push_back(named ? named->name() : "?");
  }
  return result;
}

std::vector<std::string> identifiers(const mosaicore::ProductFeatureWidgetRegistrations& widgets) {
  std::vector<std::string> result;
  for (const auto& widget : widgets) result.push_back(widget->identifier().rawValue);
  return result;
}

std::vector<ProductFeatureIdentifiers> featureIds(const mosaicore::ProductFeatureProviders& providers) {
  std::vector<ProductFeatureIdentifiers> result;
  for (const auto& provider : providers) result.push_back(provider->identifier());
  return result;
}

class FeatureHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& classes = foundation::ClassRegistry::shared();
    if (!classes.classNamed("FeatureHostTests.AppModule")) {
      classes.registerClass<FeatureHostAppModule>("FeatureHostTests.AppModule");
    }
    foundation::Bundle::setMain(std::string(PRODUCT_FEATURES_FIXTURES_DIR) + "/FeatureApp");
    modulekit::ModuleManager::start({{"ShieldFeatures", "PrivacyFeatures"}, {"FeatureServices"}}, std::nullopt, false);
    dispatch::MainLoop::runUntilIdle();
    manager = modulekit::ModuleManager::current();
    registry = mosaicore::features(std::static_pointer_cast<modulekit::SharedServicesProtocol>(manager));
    ASSERT_NE(registry, nullptr);
  }

  std::shared_ptr<modulekit::UIModuleConcreteProtocol> module(const std::string& name) const {
    for (const auto& item : manager->moduleItems()->ui) {
      if (item.moduleName == name)
        return std::dynamic_pointer_cast<modulekit::UIModuleConcreteProtocol>(item.moduleObj);
    }
    return nullptr;
  }

  std::shared_ptr<modulekit::ModuleManager> manager;
  std::shared_ptr<mosaicore::ProductFeaturesRegistrator> registry;
};

TEST_F(FeatureHostTest, FeaturesAreRegisteredInModuleOrder) {
  EXPECT_EQ(featureIds(registry->providers()),
            (std::vector{ProductFeatureIdentifiers::firewall, ProductFeatureIdentifiers::quarantine,
                         ProductFeatureIdentifiers::vpn}));
  EXPECT_EQ(featureIds(registry->features(FeatureCategories::security)),
            (std::vector{ProductFeatureIdentifiers::firewall, ProductFeatureIdentifiers::quarantine}));
  EXPECT_TRUE(registry->features(FeatureCategories::identity).empty());
}

TEST_F(FeatureHostTest, FeatureRoutesJoinTheirModuleTablesBeforeTheVerifierIsMade) {
  auto shields = module("ShieldFeatures");
  ASSERT_NE(shields, nullptr);
  const auto mapping = shields->routeMapping();
  EXPECT_EQ(mapping.size(), 3u);
  EXPECT_EQ(shields->navigatorIdentificationForRoute("Shields/Home"), "main");        // the module's own
  EXPECT_EQ(shields->navigatorIdentificationForRoute("Shields/Shared"), "Firewall");  // replaced by the feature's
  EXPECT_EQ(shields->navigatorIdentificationForRoute("Firewall/Rules"), "Firewall");
  EXPECT_EQ(shields->info("Shields/Shared")->analyticsId(), "firewall.shared");
  EXPECT_EQ(shields->depth("Shields/Home"), 1);
  EXPECT_EQ(shields->depth("Shields/Shared"), 3);
  EXPECT_EQ(shields->depth("Firewall/Rules"), 2);

  auto verifier = std::dynamic_pointer_cast<modulekit::RouteAccessibilityConcreteProtocol>(
      shields->routeAccessibilityVerifier());
  ASSERT_NE(verifier, nullptr);
  EXPECT_EQ(verifier->availableRoutes(), (std::set<std::string>{"Firewall/Rules", "Shields/Home", "Shields/Shared"}));

  auto privacy = module("PrivacyFeatures");
  ASSERT_NE(privacy, nullptr);
  EXPECT_EQ(privacy->navigatorIdentificationForUnverifiedRoute("Vpn/Connect"), "main");
  EXPECT_EQ(privacy->navigatorIdentificationForUnverifiedRoute("Firewall/Rules"), std::nullopt);
}

TEST_F(FeatureHostTest, WidgetsPerPlacementInFeatureAndInMorphingOrder) {
  EXPECT_EQ(identifiers(registry->widgets()),
            (std::vector<std::string>{"FirewallWidget", "QuarantineWidget", "VpnWidget"}));
  EXPECT_EQ(identifiers(registry->widgets(Placement::settings)),
            (std::vector<std::string>{"FirewallWidget", "QuarantineWidget", "VpnWidget"}));
  EXPECT_EQ(identifiers(registry->widgets(Placement::notificationSettings)),
            (std::vector<std::string>{"FirewallWidget"}));
  EXPECT_EQ(identifiers(mosaicore::sortedByPriority(registry->widgets(Placement::settings), Placement::settings)),
            (std::vector<std::string>{"VpnWidget", "QuarantineWidget", "FirewallWidget"}));

  // The dashboard creates a widget's screen with the module's registry and the context it gives.
  auto firewall = registry->widgets(Placement::notificationSettings).front();
  auto screen = std::dynamic_pointer_cast<modulekit::ViewControllerBase>(firewall->createController(
      Placement::notificationSettings, modulekit::ViewControllerSetupContext("Dashboard/Home", 0, nullptr)));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->sharedServices(), manager);
  EXPECT_EQ(screen->associatedRoute(), "Dashboard/Home");
}

TEST_F(FeatureHostTest, StatusItemsAndEventLogsInFeatureOrder) {
  EXPECT_EQ(names(registry->statusInformation()),
            (std::vector<std::string>{"firewall.off", "firewall.rules", "quarantine.items", "vpn.disconnected"}));
  EXPECT_EQ(names(registry->statusInformation(FeatureCategories::privacy)),
            (std::vector<std::string>{"vpn.disconnected"}));
  EXPECT_TRUE(registry->statusInformation(FeatureCategories::performance).empty());
  // The firewall has no event log and the quarantine an empty one.
  EXPECT_EQ(names(registry->eventLogProviders()), (std::vector<std::string>{"vpn.connections", "vpn.locations"}));
}

TEST_F(FeatureHostTest, WrapperMirrorsAFeatureThatChangesItsWidgets) {
  auto firewall = registry->providers().front();
  auto wrapper = mosaicore::ProductFeatureProviderShadowWrapper::create(firewall);
  EXPECT_EQ(identifiers(wrapper->widgets()->get()), (std::vector<std::string>{"FirewallWidget"}));
  EXPECT_EQ(names(wrapper->statusInformation()->get()), (std::vector<std::string>{"firewall.off", "firewall.rules"}));

  std::vector<std::size_t> seen;
  auto subscription = wrapper->widgets()->addObserver(
      {}, [&](const mosaicore::ProductFeatureWidgetRegistrations& now, const auto&) { seen.push_back(now.size()); });
  auto publishing = std::dynamic_pointer_cast<featurefixtures::WidgetPublishing>(firewall);
  ASSERT_NE(publishing, nullptr);
  publishing->dropFirstWidget();
  EXPECT_EQ(seen, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(wrapper->widgets(Placement::settings).empty());
  EXPECT_TRUE(registry->widgets(Placement::notificationSettings).empty());
  subscription->dispose();
}

TEST_F(FeatureHostTest, WrapperPassesEveryContributionOn) {
  auto vpn = registry->providers().back();
  auto wrapper = mosaicore::ProductFeatureProviderShadowWrapper::create(vpn);
  EXPECT_EQ(wrapper->identifier(), ProductFeatureIdentifiers::vpn);
  EXPECT_EQ(wrapper->category(), FeatureCategories::privacy);
  EXPECT_EQ(wrapper->featureRoutes(), (std::set<std::string>{"Vpn/Connect"}));
  EXPECT_TRUE(wrapper->owns("Vpn/Connect"));
  EXPECT_NE(wrapper->statusBarInformation(), nullptr);
  EXPECT_EQ(wrapper->statusBarInformation(), vpn->statusBarInformation());
  EXPECT_EQ(wrapper->developmentMenuInformation(), vpn->developmentMenuInformation());
  EXPECT_EQ(wrapper->ipmIntegrator(), vpn->ipmIntegrator());
  EXPECT_EQ(wrapper->navigatorDestructionHandler(), vpn->navigatorDestructionHandler());
  EXPECT_EQ(wrapper->finderExtension(), vpn->finderExtension());
  // The feature's Finder actions are reachable through the contract, with their operations.
  using Identifier = mosaicore::FinderExtensionActionIdentifier;
  ASSERT_NE(wrapper->finderExtension(), nullptr);
  EXPECT_EQ(wrapper->finderExtension()->actions({"/home/ana/report.pdf"}),
            (std::vector<mosaicore::FinderExtensionAction>{{Identifier::scan, true, true}}));
  auto succeeds = [&](Identifier identifier) {
    std::optional<bool> success;
    wrapper->finderExtension()->performAction(identifier, {"/home/ana/report.pdf"})->finally(nullptr, [&](auto result) {
      success = result.isSuccess();
    });
    return success;
  };
  EXPECT_EQ(succeeds(Identifier::scan), true);
  EXPECT_EQ(succeeds(Identifier::uninstallApp), false);
  EXPECT_EQ(wrapper->smartScan(), vpn->smartScan());
  EXPECT_EQ(wrapper->onboarding(), vpn->onboarding());
  EXPECT_EQ(names(*wrapper->eventLog()), (std::vector<std::string>{"vpn.connections", "vpn.locations"}));
  EXPECT_EQ(wrapper->smartScanWidgets(), vpn->smartScanWidgets());
  EXPECT_EQ(wrapper->smartScanWidgets().size(), 1u);
  EXPECT_EQ(wrapper->mainMenuOptionIdentifier("main", mosaicore::LeftSidebarLevel::product),
            mosaicore::MainMenuOptionIdentifier("vpn.main"));
  EXPECT_EQ(wrapper->mainMenuOptionIdentifier("main", mosaicore::LeftSidebarLevel::main), std::nullopt);
  ASSERT_NE(wrapper->ipmIntegrator()->parametersProvider(), nullptr);
  EXPECT_FALSE(wrapper->ipmIntegrator()->parametersProvider()->providesData("key"));
}

}  // namespace
