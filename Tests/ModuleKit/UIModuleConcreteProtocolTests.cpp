/*
 * Runs a module whose navigators, routes and depths are given as tables and checks what the
 * inherited defaults make of them. The fixture initialises and starts the module with one services
 * object; after that the tests ask for the access verifier, route information, screens and
 * navigators. Routes point to navigators by name, and what gets created shares the module's cache
 * and services. Unknown names are answered with an empty or unavailable result by some calls,
 * while others stop the process.
 */
#include "ModuleKit/UIModuleConcreteProtocol.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ModuleKit/SharedDataStorage.h"
#include "Tests/ModuleKit/Fixtures/RoutingFixtures.h"
#include "Tests/ModuleKit/NavigationFixtures.h"

namespace {

using modulekit::NavigationContext;
using modulekit::NavigationStatus;
using modulekit::RouteUsageType;

// A module with one reuse navigator, one one-shot navigator and three routes, one of them without depth.
class TableModule : public modulekit::UIModuleConcreteProtocol {
 public:
  // A depth of its own, which the default screen creation must honour.
  std::optional<int> ownDepth;

  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  // The keys are the navigator IDs that created navigators report. Each entry gives the usage, the
  // type to create and the pair of special routes, first the unknown one and then the current one.
  std::map<std::string, modulekit::WindowControllerMappingEntry> windowControllerMapping() const override {
    return {
        {"main",
         {RouteUsageType::reuse,
          modulekit::navigatorType<fixtures::FixtureNavigator>(),
          {"main.unknown", "main.current"}}},
        {"alert",
         {RouteUsageType::oneShot,
          modulekit::navigatorType<fixtures::FixtureNavigator>(),
          {"alert.unknown", "alert.current"}}},
    };
  }
  // The first field of an entry must be a key of `windowControllerMapping()`: "Home" and "Deep"
  // belong to "main", "Alert" to "alert".
  std::map<std::string, modulekit::RouteMappingEntry> routeMapping() const override {
    // The usage here belongs to the route information. It is reuse even for "Alert", whose
    // navigator is one-shot according to the other table. The id becomes the analytics id, which
    // differs from the route in its case.
    auto info = [](const std::string& id) {
      return std::make_shared<modulekit::ModuleRouteInfo>(id, RouteUsageType::reuse);
    };
    return {
        {"Home", {"main", modulekit::viewControllerType<fixtures::FixtureScreen>(), info("home")}},
        {"Deep", {"main", modulekit::viewControllerType<fixtures::FixtureScreen>(), info("deep")}},
        {"Alert", {"alert", modulekit::viewControllerType<fixtures::FixtureScreen>(), info("alert")}},
    };
  }
  // Routes left out of this table get depth 0, as "Home" does.
  std::map<std::string, int> routeDepthMapping() const override { return {{"Deep", 2}}; }
  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override {
    return modulekit::routeAccessibilityVerifierType<DefaultVerifier>();
  }
  // The qualified call reaches the inherited table lookup; an unqualified one would call this
  // override again without end.
  int depth(const std::string& forRoute) override {
    return ownDepth ? *ownDepth : UIModuleConcreteProtocol::depth(forRoute);
  }

  // The plainest verifier: the default answer only.
  class DefaultVerifier : public modulekit::RouteAccessibilityConcreteProtocol {
   public:
    // Takes the services, the cache and the mapped routes in the order in which the module's start
    // hands them over.
    DefaultVerifier(const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                    std::shared_ptr<modulekit::DataStorageAccessProtocol> cache, std::set<std::string> routes)
        : services_(services), cache_(std::move(cache)), routes_(std::move(routes)) {}
    std::set<std::string> availableRoutes() const override { return routes_; }
    std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return services_.lock(); }
    std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache() const override { return cache_; }

   private:
    // Held weakly, so the verifier does not keep the services alive; `sharedServices()` answers
    // null once they are gone.
    std::weak_ptr<modulekit::SharedServicesProtocol> services_;
    std::shared_ptr<modulekit::DataStorageAccessProtocol> cache_;
    std::set<std::string> routes_;
  };
};

class UIModuleConcreteProtocolTest : public ::testing::Test {
 protected:
  // Initialising comes before starting, and both get the same services object, which the tests
  // later find again in the verifier and the screens.
  void SetUp() override {
    module->initialize(services);
    module->start(services);
  }

  std::shared_ptr<navigationtests::EmptyServices> services = std::make_shared<navigationtests::EmptyServices>();
  // Made anew for each test, so an `ownDepth` set in one does not reach the next.
  std::shared_ptr<TableModule> module = std::make_shared<TableModule>();
};

TEST_F(UIModuleConcreteProtocolTest, StartCreatesAVerifierThatKnowsExactlyTheMappedRoutes) {
  auto verifier = std::dynamic_pointer_cast<modulekit::RouteAccessibilityConcreteProtocol>(
      module->routeAccessibilityVerifier());
  ASSERT_NE(verifier, nullptr);
  // Full equality also shows what is left out: special routes such as "main.current" are not among
  // the available ones.
  EXPECT_EQ(verifier->availableRoutes(), (std::set<std::string>{"Alert", "Deep", "Home"}));
  EXPECT_EQ(verifier->sharedServices(), services);
  EXPECT_EQ(verifier->localCache(), module->localCache());

  // The default answer: exact route strings only, the context unchanged, `redirected` ignored.
  for (bool redirected : {false, true}) {
    auto request = NavigationContext::withRoute("Home");
    auto status = verifier->verifyNavigation(request, redirected);
    ASSERT_TRUE(std::holds_alternative<NavigationStatus::available>(status.value));
    EXPECT_EQ(std::get<NavigationStatus::available>(status.value).context.route, "Home");
    EXPECT_FALSE(std::get<NavigationStatus::available>(status.value).context.viewControllerContext.has_value());
    // "home" is the analytics id of this route and differs from it just in case, so it must not be
    // accepted.
    EXPECT_TRUE(std::holds_alternative<NavigationStatus::unavailable>(
        verifier->verifyNavigation(NavigationContext::withRoute("home"), redirected).value));
  }
}

TEST_F(UIModuleConcreteProtocolTest, AnswersTheRouterFromTheTables) {
  EXPECT_EQ(module->info("Deep")->analyticsId(), "deep");
  EXPECT_EQ(module->navigatorIdentificationForRoute("Alert"), "alert");
  EXPECT_EQ(module->depth("Deep"), 2);
  EXPECT_EQ(module->depth("Home"), 0);

  struct Case {
    std::string route;
    std::optional<std::string> navigator;
  };
  // This lookup takes mapped routes as well as the special routes of the navigators. "Home" leads
  // to "main" through the route table, "alert.unknown" to "alert" through the navigator table, and
  // an unknown route gives no value instead of stopping the process.
  for (const auto& c : {Case{"Home", "main"}, Case{"main.current", "main"}, Case{"main.unknown", "main"},
                        Case{"alert.unknown", "alert"}, Case{"Nowhere", std::nullopt}}) {
    EXPECT_EQ(module->navigatorIdentificationForUnverifiedRoute(c.route), c.navigator) << c.route;
  }
  auto special = module->routesForNavigators();
  // Asserted first because `at` below would throw for a missing navigator.
  ASSERT_EQ(special.size(), 2u);
  EXPECT_EQ(special.at("main"), (modulekit::SpecialRoutes{"main.unknown", "main.current"}));
}

TEST_F(UIModuleConcreteProtocolTest, CreatesNewScreensAndConfiguredNavigators) {
  auto first = module->instantiateController("Deep");
  auto second = module->instantiateController("Deep");
  ASSERT_NE(first, nullptr);
  // Screens are not cached: asking twice for the same route gives two objects, even though the
  // route's usage is reuse.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->associatedRoute(), "Deep");
  EXPECT_EQ(first->associatedDepth(), 2);
  EXPECT_EQ(first->routeInfo()->analyticsId(), "deep");
  EXPECT_EQ(first->localCache(), module->localCache());
  EXPECT_EQ(first->sharedServices(), services);
  // "Home" has no depth entry and would get 0, so a 7 on the screen proves that creation calls the
  // virtual `depth()` and not the table directly.
  module->ownDepth = 7;  // the module's own depth wins
  EXPECT_EQ(module->instantiateController("Home")->associatedDepth(), 7);

  auto availability = module->checkAndCreateNavigatorInstance("alert");
  // Stops the test here if no navigator was made, since `std::get` on the other alternative would
  // throw.
  ASSERT_TRUE(std::holds_alternative<modulekit::NavigatorAvailability::available>(availability.value));
  auto navigator = std::get<modulekit::NavigatorAvailability::available>(availability.value).navigator;
  EXPECT_EQ(navigator->navigatorID(), "alert");
  // One-shot comes from the navigator's own entry; the route information for "Alert" says reuse.
  EXPECT_EQ(navigator->routeUsage(), RouteUsageType::oneShot);
  EXPECT_EQ(navigator->specialRoutes(), (modulekit::SpecialRoutes{"alert.unknown", "alert.current"}));
  EXPECT_EQ(navigator->localCache(), module->localCache());
  // An unknown navigator is an ordinary answer here, unlike an unmapped route in the calls of the
  // death test below.
  EXPECT_TRUE(std::holds_alternative<modulekit::NavigatorAvailability::unavailable>(
      module->checkAndCreateNavigatorInstance("elsewhere").value));
}

using UIModuleConcreteProtocolDeathTest = UIModuleConcreteProtocolTest;

// Asking the defaults about a route the module does not map is a programming error that names the route.
TEST_F(UIModuleConcreteProtocolDeathTest, UnmappedRoutesStopTheProcessNamingTheRoute) {
  // Each statement runs in a child process, so the module in this process stays usable for the
  // next check. The text is a pattern matched against the child's error output.
  EXPECT_DEATH(module->info("Nowhere"), "no entry for the route Nowhere");
  EXPECT_DEATH(module->navigatorIdentificationForRoute("Nowhere"), "no entry for the route Nowhere");
  EXPECT_DEATH(module->instantiateController("Nowhere"), "no entry for the route Nowhere");
  // Screens need an initialised module.
  auto fresh = std::make_shared<TableModule>();
  // "Home" is a mapped route, so the stop can only come from the skipped initialisation and not
  // from a missing entry.
  EXPECT_DEATH(fresh->instantiateController("Home"), "initialise it first");
}

}  // namespace
