#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Mosaicore/Implementation/ProductFeatures/MCUIModuleProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviderShadowWrapper.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistry.h"
#include "Tests/Mosaicore/ProductFeatures/Fixtures/FeatureFixtures.h"

namespace {

using featurefixtures::FixtureStatusItem;
using featurefixtures::FixtureWidget;
using featurefixtures::route;
using mosaicore::FeatureCategories;
using mosaicore::ProductFeatureIdentifiers;
using mosaicore::ProductFeatureProviderBase;
using mosaicore::ProductFeatureWidgetPlacements;
using Placement = ProductFeatureWidgetPlacements;

class PlainFeature : public ProductFeatureProviderBase {
 public:
  using ProductFeatureProviderBase::_statusInformation;
  using ProductFeatureProviderBase::_widgets;
  using ProductFeatureProviderBase::ProductFeatureProviderBase;
};

class RoutedFeature : public PlainFeature {
 public:
  using PlainFeature::PlainFeature;
  mosaicore::RouteMapping routeMapping() const override {
    return {{"Firewall/Rules", route("Firewall", "rules")}, {"Shared/Route", route("Firewall", "shared")}};
  }
  mosaicore::RouteDepthMapping routeDepthMapping() const override { return {{"Shared/Route", 4}}; }
};

class ProductFeatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = std::make_shared<modulekit::ModuleManager>(modulekit::ModuleManager::Configuration{});
    registry->register_(featurefixtures::FixtureMorphing::createService(registry, nullptr, ""),
                        modulekit::ServiceName::ApplicationMorphing);
    cache = modulekit::SharedDataStorage::create();
  }

  template <class F = PlainFeature>
  std::shared_ptr<F> feature(ProductFeatureIdentifiers identifier = ProductFeatureIdentifiers::firewall) {
    return std::make_shared<F>(identifier, registry, cache);
  }
  std::shared_ptr<FixtureWidget> widget(std::set<Placement> placements) {
    return std::make_shared<FixtureWidget>(ProductFeatureIdentifiers::firewall, registry, cache, std::move(placements));
  }

  std::shared_ptr<modulekit::ModuleManager> registry;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> cache;
};

TEST_F(ProductFeatureTest, BaseAnswersEmptyDefaults) {
  auto plain = feature();
  EXPECT_EQ(plain->identifier(), ProductFeatureIdentifiers::firewall);
  EXPECT_EQ(plain->category(), FeatureCategories::security);
  EXPECT_EQ(feature(ProductFeatureIdentifiers::amazon)->category(), FeatureCategories::general);
  EXPECT_TRUE(plain->featureRoutes().empty());
  EXPECT_FALSE(plain->owns("Firewall/Rules"));
  EXPECT_FALSE(plain->owns(""));
  EXPECT_EQ(plain->eventLog(), std::nullopt);  // none, not an empty list
  EXPECT_EQ(plain->smartScan(), nullptr);
  EXPECT_TRUE(plain->smartScanWidgets().empty());
  EXPECT_TRUE(plain->widgets()->get().empty());
  EXPECT_TRUE(plain->statusInformation()->get().empty());
  EXPECT_EQ(plain->statusBarInformation(), nullptr);
  EXPECT_EQ(plain->developmentMenuInformation(), nullptr);
  EXPECT_EQ(plain->ipmIntegrator(), nullptr);
  EXPECT_EQ(plain->navigatorDestructionHandler(), nullptr);
  EXPECT_EQ(plain->finderExtension(), nullptr);
  EXPECT_EQ(plain->onboarding(), nullptr);
  EXPECT_EQ(plain->mainMenuOptionIdentifier("features", mosaicore::LeftSidebarLevel::main), std::nullopt);
  EXPECT_EQ(plain->services(), registry);
  EXPECT_EQ(plain->cache(), cache);
}

TEST_F(ProductFeatureTest, RoutesComeFromTheSubclassRouteMapping) {
  std::shared_ptr<mosaicore::ProductFeatureProviding> routed = feature<RoutedFeature>();
  EXPECT_EQ(routed->featureRoutes(), (std::set<std::string>{"Firewall/Rules", "Shared/Route"}));
  EXPECT_TRUE(routed->owns("Firewall/Rules"));
  EXPECT_TRUE(routed->owns("Shared/Route"));
  EXPECT_FALSE(routed->owns("firewall/rules"));
}

TEST_F(ProductFeatureTest, WidgetsForAPlacementKeepThoseThatCreateAController) {
  auto plain = feature();
  auto settings = widget({Placement::settings});
  auto notifications = widget({Placement::notificationSettings});
  auto both = widget({Placement::settings, Placement::notificationSettings});
  toolkit::assign(plain->_widgets, mosaicore::ProductFeatureWidgetRegistrations{settings, notifications, both});
  EXPECT_EQ(plain->widgets(Placement::settings), (mosaicore::ProductFeatureWidgetRegistrations{settings, both}));
  EXPECT_EQ(plain->widgets(Placement::notificationSettings),
            (mosaicore::ProductFeatureWidgetRegistrations{notifications, both}));
}

TEST(IPMParametersProvidingTest, DefaultsOfferNoData) {
  featurefixtures::FixtureParameters provider;
  EXPECT_FALSE(provider.providesData("any"));
  std::optional<toolkit::Result<foundation::AnyDictionary, foundation::AnyError>> outcome;
  provider.data("any")->finally(nullptr, [&](toolkit::Result<foundation::AnyDictionary, foundation::AnyError> result) {
    outcome = std::move(result);
  });
  ASSERT_TRUE(outcome.has_value());  // failed at once, on the calling thread
  ASSERT_FALSE(outcome->isSuccess());
  const foundation::NSError error = outcome->ifFailure()->nsError();
  EXPECT_EQ(error.domain, "com.ko.antivirus");
  EXPECT_EQ(error.code, 4);
  EXPECT_TRUE(error.userInfo.empty());
}

// ----- Shadow wrapper

TEST_F(ProductFeatureTest, ShadowWrapperMirrorsTheFeatureSynchronously) {
  auto wrapped = feature<RoutedFeature>();
  auto first = widget({Placement::settings});
  auto item = std::make_shared<FixtureStatusItem>("item");
  toolkit::assign(wrapped->_widgets, mosaicore::ProductFeatureWidgetRegistrations{first});
  toolkit::assign(wrapped->_statusInformation, mosaicore::ProductFeatureStatusInfos{item});

  auto wrapper = mosaicore::ProductFeatureProviderShadowWrapper::create(wrapped);
  EXPECT_TRUE(wrapper->isMirroring());
  EXPECT_NE(wrapper->widgets(), wrapped->widgets());  // its own observables
  EXPECT_EQ(wrapper->widgets()->get(), (mosaicore::ProductFeatureWidgetRegistrations{first}));
  EXPECT_EQ(wrapper->statusInformation()->get(), (mosaicore::ProductFeatureStatusInfos{item}));

  int widgetCalls = 0;
  auto subscription = wrapper->widgets()->addObserver({}, [&](const auto&, const auto&) { ++widgetCalls; });
  auto second = widget({Placement::notificationSettings});
  toolkit::assign(wrapped->_widgets, mosaicore::ProductFeatureWidgetRegistrations{second});
  EXPECT_EQ(widgetCalls, 1);  // before the assignment returned
  EXPECT_EQ(wrapper->widgets()->get(), (mosaicore::ProductFeatureWidgetRegistrations{second}));
  EXPECT_EQ(wrapper->widgets(Placement::notificationSettings), (mosaicore::ProductFeatureWidgetRegistrations{second}));

  // A second start adds no mirror: one assignment, one call.
  wrapper->startMirroring();
  toolkit::assign(wrapped->_widgets, mosaicore::ProductFeatureWidgetRegistrations{});
  EXPECT_EQ(widgetCalls, 2);
  subscription->dispose();
}

TEST_F(ProductFeatureTest, ShadowWrapperAnswersAsTheFeatureAndStopsMirroringWhenDestroyed) {
  auto wrapped = feature<RoutedFeature>(ProductFeatureIdentifiers::vpn);
  auto wrapper = mosaicore::ProductFeatureProviderShadowWrapper::create(wrapped);
  EXPECT_EQ(wrapper->identifier(), ProductFeatureIdentifiers::vpn);
  EXPECT_EQ(wrapper->category(), FeatureCategories::privacy);
  EXPECT_EQ(wrapper->featureRoutes(), wrapped->featureRoutes());
  EXPECT_TRUE(wrapper->owns("Shared/Route"));
  EXPECT_FALSE(wrapper->owns("Other"));
  EXPECT_EQ(wrapper->mainMenuOptionIdentifier("x", mosaicore::LeftSidebarLevel::product), std::nullopt);
  EXPECT_EQ(wrapper->eventLog(), std::nullopt);

  // Destroying the wrapper ends its mirrors: its observables, even when kept alive elsewhere, no longer
  // follow the feature.
  auto keptWidgets = wrapper->widgets();
  auto keptItems = wrapper->statusInformation();
  wrapper.reset();
  toolkit::assign(wrapped->_widgets, mosaicore::ProductFeatureWidgetRegistrations{widget({})});
  toolkit::assign(wrapped->_statusInformation,
                  mosaicore::ProductFeatureStatusInfos{std::make_shared<FixtureStatusItem>("late")});
  EXPECT_TRUE(keptWidgets->get().empty());
  EXPECT_TRUE(keptItems->get().empty());
  EXPECT_EQ(wrapped->widgets()->get().size(), 1u);
}

// ----- Registry and module registration

class FeatureModule : public featurefixtures::FixtureFeatureModule {};

TEST_F(ProductFeatureTest, PlainRegistryKeepsOrderAndIgnoresTheSameFeatureTwice) {
  auto features = mosaicore::ProductFeaturesRegistry::createService(registry, cache,
                                                                    modulekit::ServiceName::ProductFeatures);
  auto a = feature(ProductFeatureIdentifiers::firewall);
  auto b = feature(ProductFeatureIdentifiers::firewall);  // another feature with the same identifier
  features->register_(a);
  features->register_(b);
  features->register_(a);
  features->register_(nullptr);
  EXPECT_EQ(features->providers(), (mosaicore::ProductFeatureProviders{a, b}));
  EXPECT_TRUE(features->features(FeatureCategories::identity).empty());
  EXPECT_TRUE(features->eventLogProviders().empty());
}

TEST_F(ProductFeatureTest, RegisterFeatureMergesRoutesIntoTheModuleTables) {
  registry->register_(mosaicore::ProductFeaturesRegistry::createService(registry, cache, ""),
                      modulekit::ServiceName::ProductFeatures);
  auto module = std::make_shared<FeatureModule>();
  module->setRouteMapping(
      {{"Shared/Route", route("Main", "module.shared")}, {"Module/Own", route("Other", "module.own")}});
  module->setRouteDepthMapping({{"Shared/Route", 1}, {"Module/Own", 2}});
  module->initialize(registry);

  auto routed = feature<RoutedFeature>();
  module->registerFeature(routed);
  EXPECT_EQ(mosaicore::features(registry)->providers(), (mosaicore::ProductFeatureProviders{routed}));
  EXPECT_EQ(module->navigatorIdentificationForRoute("Shared/Route"), "Firewall");
  EXPECT_EQ(module->navigatorIdentificationForRoute("Module/Own"), "Other");
  EXPECT_EQ(module->navigatorIdentificationForRoute("Firewall/Rules"), "Firewall");
  EXPECT_EQ(module->depth("Shared/Route"), 4);
  EXPECT_EQ(module->depth("Module/Own"), 2);
  EXPECT_EQ(module->depth("Firewall/Rules"), 0);

  module->start(registry);
  auto verifier = std::dynamic_pointer_cast<modulekit::RouteAccessibilityConcreteProtocol>(
      module->routeAccessibilityVerifier());
  ASSERT_NE(verifier, nullptr);
  EXPECT_EQ(verifier->availableRoutes(), (std::set<std::string>{"Firewall/Rules", "Module/Own", "Shared/Route"}));
}

using ProductFeatureDeathTest = ProductFeatureTest;

TEST_F(ProductFeatureDeathTest, RegisterFeatureStopsBeforeRegisteringWhenItCannot) {
  auto features = mosaicore::ProductFeaturesRegistry::createService(registry, cache, "");
  auto routed = feature<RoutedFeature>();

  auto uninitialised = std::make_shared<FeatureModule>();
  registry->register_(features, modulekit::ServiceName::ProductFeatures);
  EXPECT_DEATH(uninitialised->registerFeature(routed), "has not been initialised");

  auto started = std::make_shared<FeatureModule>();
  started->initialize(registry);
  started->start(registry);
  EXPECT_DEATH(started->registerFeature(routed), "already started");

  // A name taken by an object without the registry's requirements is no registry.
  auto module = std::make_shared<FeatureModule>();
  module->initialize(registry);
  auto marker = std::make_shared<modulekit::ProductFeaturesRegistrator>();
  registry->register_(marker, modulekit::ServiceName::ProductFeatures);
  EXPECT_EQ(mosaicore::features(registry), nullptr);
  EXPECT_EQ(mosaicore::features(std::shared_ptr<modulekit::SharedServicesProtocol>{}), nullptr);
  EXPECT_DEATH(module->registerFeature(routed), "no feature registry");
  EXPECT_TRUE(features->providers().empty());
  EXPECT_TRUE(module->routeMapping().empty());
}

}  // namespace
