#include "ModuleKit/ModuleManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ModuleKit/Detail/ImageSearchList.h"
#include "ModuleKit/ImageSearchList.h"
#include "ModuleKit/NavigationFunctions.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"
#include "Tests/ModuleKit/Fixtures/ProcessStateGuard.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using modulekit::ModuleManager;

const std::string kFixturesDir = MODULEKIT_FIXTURES_DIR;
const std::string kTestApp = kFixturesDir + "/TestApp";
const std::string kPlugIns = kTestApp + "/PlugIns";

// The application's own principal class, named by the test application's manifest.
class AppModule : public fixtures::RecordingUIModule {
 public:
  AppModule() : RecordingUIModule("ModuleHostTests") {}
};

// A principal class of the wrong kind for a main bundle.
class BackgroundAppModule : public modulekit::BackgroundModuleConcreteProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
};

void registerApplicationClasses() {
  auto& registry = foundation::ClassRegistry::shared();
  if (!registry.classNamed("ModuleHostTests.AppModule")) registry.registerClass<AppModule>("ModuleHostTests.AppModule");
  if (!registry.classNamed("ModuleHostTests.BackgroundAppModule")) {
    registry.registerClass<BackgroundAppModule>("ModuleHostTests.BackgroundAppModule");
  }
}

class RecordingStatusBar : public modulekit::StatusBarProtocol {
 public:
  std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return services_.lock(); }
  void setSharedServices(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    services_ = services;
  }

 private:
  std::weak_ptr<modulekit::SharedServicesProtocol> services_;
};

// An application's own manager: adds image bundles and provides a menu-bar controller.
class TestManager : public ModuleManager {
 public:
  using ModuleManager::ModuleManager;
  static inline std::vector<std::string> additionalBundles;

  std::vector<std::string> additionalBundlesToBeSearchedForAssets() const override { return additionalBundles; }
  std::shared_ptr<modulekit::StatusBarProtocol> statusBarController() const override { return statusBar_; }

 private:
  std::shared_ptr<RecordingStatusBar> statusBar_ = std::make_shared<RecordingStatusBar>();
};

// The first bundle of the search list that ships an image: the lookup order screens rely on.
std::optional<std::string> imageInSearchList(const std::string& name) {
  for (const auto& identifier : modulekit::imageSearchList()) {
    if (auto bundle = foundation::Bundle::withIdentifier(identifier)) {
      if (auto path = bundle->pathForImageResource(name)) return path;
    }
  }
  return std::nullopt;
}

std::vector<std::string> moduleNames(const std::vector<modulekit::UIModuleItem>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.moduleName);
  return names;
}

class ModuleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processState_.emplace();
    registerApplicationClasses();
    foundation::Bundle::setMain(kTestApp);
    modulekit::detail::resetImageSearchList();
    TestManager::additionalBundles.clear();
    auto center = foundation::NotificationCenter::defaultCenter();
    journalObserver_ = center->addObserver(fixtures::kJournalNotification, nullptr, nullptr,
                                           [this](const foundation::Notification& note) {
                                             journal.push_back(std::any_cast<std::string>(note.userInfo->at("event")));
                                           });
    // Whether the manager is already the delegate when it announces the services.
    didInitializeObserver_ = center->addObserver(
        modulekit::SharedServicesDidInitializeNotification, nullptr, nullptr, [this](const foundation::Notification&) {
          bool isDelegate = appkit::Application::shared()->delegate() != nullptr &&
                            appkit::Application::shared()->delegate() ==
                                std::dynamic_pointer_cast<appkit::ApplicationDelegate>(ModuleManager::current());
          journal.push_back(std::string("didInitialize delegate=") + (isDelegate ? "yes" : "no"));
        });
  }

  void TearDown() override {
    auto center = foundation::NotificationCenter::defaultCenter();
    center->removeObserver(journalObserver_);
    center->removeObserver(didInitializeObserver_);
    processState_.reset();
  }

  std::vector<std::string> journal;

 private:
  foundation::NotificationCenter::ObserverToken journalObserver_;
  foundation::NotificationCenter::ObserverToken didInitializeObserver_;
  std::optional<hostfixture::ProcessStateGuard> processState_;
};

TEST_F(ModuleManagerTest, StartsBackgroundModulesThenInitialisesThenStartsUserInterfaceModules) {
  ModuleManager::start({{"FirstScreens", "SecondScreens"}, {"SampleBackground"}}, std::nullopt, false);

  const std::string greeting = "greeting=hello from " + fixtures::kGreetingServiceName;
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "SampleBackground.start",
                         "FirstScreens.initialize router=yes",
                         "SecondScreens.initialize router=yes",
                         "ModuleHostTests.initialize router=yes",
                         "FirstScreens.start " + greeting,
                         "SecondScreens.start " + greeting,
                         "ModuleHostTests.start " + greeting,
                         "didInitialize delegate=no",
                     }));

  auto manager = ModuleManager::current();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->moduleItems().has_value());
  const auto& items = *manager->moduleItems();
  EXPECT_EQ(moduleNames(items.ui), (std::vector<std::string>{"FirstScreens", "SecondScreens", "ModuleHostTests"}));
  ASSERT_EQ(items.background.size(), 1u);
  EXPECT_EQ(items.background[0].moduleName, "SampleBackground");

  // The router knows the same user-interface modules, in the same order, and the manager as registry.
  auto router = manager->router();
  ASSERT_NE(router, nullptr);
  ASSERT_EQ(router->moduleItems().size(), items.ui.size());
  for (std::size_t i = 0; i < items.ui.size(); ++i)
    EXPECT_EQ(router->moduleItems()[i].moduleObj, items.ui[i].moduleObj);
  EXPECT_EQ(router->sharedServices(), manager);

  // Every module got the registry and a local cache of its own, distinct from the shared cache.
  for (const auto& item : items.ui) {
    auto module = std::dynamic_pointer_cast<modulekit::SharedModuleConcreteProtocol>(item.moduleObj);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->sharedServices(), manager);
    ASSERT_NE(module->localCache(), nullptr);
    EXPECT_NE(module->localCache(), manager->sharedDataStorage());
  }

  EXPECT_EQ(appkit::Application::shared()->delegate(), std::static_pointer_cast<appkit::ApplicationDelegate>(manager));
  EXPECT_EQ(manager->configuration().aliveViewControllersCount, 5);
  EXPECT_FALSE(manager->powerOffRequest());
}

TEST_F(ModuleManagerTest, EmptyListsLoadOnlyTheApplicationModule) {
  ModuleManager::start({}, ModuleManager::Configuration{12}, false);

  auto manager = ModuleManager::current();
  EXPECT_EQ(moduleNames(manager->moduleItems()->ui), (std::vector<std::string>{"ModuleHostTests"}));
  EXPECT_TRUE(manager->moduleItems()->background.empty());
  EXPECT_EQ(journal, (std::vector<std::string>{"ModuleHostTests.initialize router=yes",
                                               "ModuleHostTests.start greeting=none", "didInitialize delegate=no"}));
  EXPECT_TRUE(modulekit::imageSearchList().empty());  // the main bundle is not searched through the list
  EXPECT_EQ(manager->configuration().aliveViewControllersCount, 12);
}

TEST_F(ModuleManagerTest, ModuleListedTwiceIsLoadedTwice) {
  ModuleManager::start({{"FirstScreens", "FirstScreens"}, {}}, std::nullopt, false);

  const auto& ui = ModuleManager::current()->moduleItems()->ui;
  ASSERT_EQ(moduleNames(ui), (std::vector<std::string>{"FirstScreens", "FirstScreens", "ModuleHostTests"}));
  EXPECT_NE(ui[0].moduleObj, ui[1].moduleObj);
  EXPECT_EQ(journal[0], "FirstScreens.initialize router=yes");
  EXPECT_EQ(journal[1], "FirstScreens.initialize router=yes");
  EXPECT_EQ(modulekit::imageSearchList(), (std::vector<std::string>{"com.ko.mosaicore.tests.FirstScreens"}));
}

TEST_F(ModuleManagerTest, MainBundleIdentifierWithoutPointGivesTheEmptyModuleName) {
  foundation::Bundle::setMain(kFixturesDir + "/AppWithPlainIdentifier");
  ModuleManager::start({}, std::nullopt, false);
  EXPECT_EQ(moduleNames(ModuleManager::current()->moduleItems()->ui), (std::vector<std::string>{""}));
}

TEST_F(ModuleManagerTest, ImageSearchListHoldsUserInterfacePlugInsThenAdditionalBundlesOnce) {
  TestManager::additionalBundles = {"com.ko.tests.extra", "com.ko.mosaicore.tests.FirstScreens", "com.ko.tests.extra"};
  ModuleManager::start<TestManager>({{"FirstScreens", "SecondScreens"}, {"SampleBackground"}}, std::nullopt, false);

  EXPECT_EQ(modulekit::imageSearchList(),
            (std::vector<std::string>{"com.ko.mosaicore.tests.FirstScreens", "com.ko.mosaicore.tests.SecondScreens",
                                      "com.ko.tests.extra"}));
  // An image both plug-ins ship comes from the one loaded first; an unknown bundle identifier is skipped.
  EXPECT_EQ(imageInSearchList("shared"), kPlugIns + "/FirstScreens.framework/Resources/shared.png");
  EXPECT_EQ(imageInSearchList("second"), kPlugIns + "/SecondScreens.framework/Resources/second.png");
  EXPECT_EQ(imageInSearchList("nowhere"), std::nullopt);
}

TEST_F(ModuleManagerTest, LoadOrderDecidesWhichPlugInAnImageComesFrom) {
  ModuleManager::start({{"SecondScreens", "FirstScreens"}, {}}, std::nullopt, false);
  EXPECT_EQ(imageInSearchList("shared"), kPlugIns + "/SecondScreens.framework/Resources/shared.png");
}

TEST_F(ModuleManagerTest, StartCreatesTheDerivedManagerAndHandsTheRegistryToTheStatusBar) {
  ModuleManager::start<TestManager>({}, std::nullopt, true);
  auto manager = std::dynamic_pointer_cast<TestManager>(ModuleManager::current());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->statusBarController()->sharedServices(), manager);
}

TEST_F(ModuleManagerTest, PowerOffAnnouncedOnAnotherThreadOnlySetsTheRequest) {
  ModuleManager::start({}, std::nullopt, false);
  auto manager = ModuleManager::current();
  // The default centre is not where the system announces power-off.
  foundation::NotificationCenter::defaultCenter()->post(appkit::Workspace::willPowerOffNotification);
  EXPECT_FALSE(manager->powerOffRequest());

  // Read on the main thread while the system announces it on its own.
  std::thread system(
      [] { appkit::Workspace::shared()->notificationCenter()->post(appkit::Workspace::willPowerOffNotification); });
  bool seen = testsupport::pumpUntil([&] { return manager->powerOffRequest(); });
  system.join();
  EXPECT_TRUE(seen);
  EXPECT_FALSE(manager->awaitingTerminationReply());
  EXPECT_EQ(manager->moduleItems()->ui.size(), 1u);
}

// A second start replaces the manager: the first one is released with its modules, stops being the
// application's delegate and no longer watches for power-off.
TEST_F(ModuleManagerTest, ManagerReplacedBySecondStartGoesAway) {
  ModuleManager::start({{"FirstScreens"}, {"SampleBackground"}}, std::nullopt, false);
  std::weak_ptr<ModuleManager> first = ModuleManager::current();
  std::weak_ptr<modulekit::UIModuleProtocol> firstModule = first.lock()->moduleItems()->ui[0].moduleObj;

  ModuleManager::start({{"FirstScreens"}, {"SampleBackground"}}, std::nullopt, false);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(firstModule.expired());
  auto second = ModuleManager::current();
  EXPECT_EQ(appkit::Application::shared()->delegate(), std::static_pointer_cast<appkit::ApplicationDelegate>(second));

  appkit::Workspace::shared()->notificationCenter()->post(appkit::Workspace::willPowerOffNotification);
  EXPECT_TRUE(second->powerOffRequest());
}

TEST_F(ModuleManagerTest, BackgroundServiceIsFoundByNameAndByItsProtocolOnly) {
  ModuleManager::start({{}, {"SampleBackground"}}, std::nullopt, false);
  auto manager = ModuleManager::current();

  auto greeting = manager->serviceAs<fixtures::GreetingProviding>(fixtures::kGreetingServiceName);
  ASSERT_NE(greeting, nullptr);  // an interface cast across the plug-in boundary
  EXPECT_EQ(greeting->greeting(), "hello from " + fixtures::kGreetingServiceName);
  EXPECT_EQ(manager->serviceAs<modulekit::StatusBarProtocol>(fixtures::kGreetingServiceName), nullptr);
  EXPECT_EQ(manager->service("modulehosttests.greeting"), nullptr);
  EXPECT_EQ(manager->backgroundServices().size(), 1u);
}

TEST_F(ModuleManagerTest, AgentizedExactlyWhenThePolicyIsAccessory) {
  ModuleManager::start({}, std::nullopt, false);
  auto manager = ModuleManager::current();
  auto app = appkit::Application::shared();
  for (auto [policy, agent] :
       {std::pair{appkit::ActivationPolicy::regular, false}, std::pair{appkit::ActivationPolicy::accessory, true},
        std::pair{appkit::ActivationPolicy::prohibited, false}}) {
    app->setActivationPolicy(policy);
    EXPECT_EQ(manager->isAppAgentized(), agent);
  }
}

TEST(NavigationFunctionsDeathTest, StartupNavigationNeedsAStartedManager) {
  EXPECT_DEATH(modulekit::performStartupNavigation(),
               "Fatal error: Navigation requested before the module manager was started");
}

// Escapes a text for use as a literal inside a death-test regular expression.
std::string literal(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

struct BrokenStart {
  const char* label;
  std::string mainBundle;
  ModuleManager::ModuleNames names;
  std::string message;  // a regular expression
};

class ModuleManagerDeathTest : public ModuleManagerTest, public ::testing::WithParamInterface<BrokenStart> {};

TEST_P(ModuleManagerDeathTest, BrokenApplicationBundleStopsTheProcess) {
  const auto& broken = GetParam();
  foundation::Bundle::setMain(broken.mainBundle);
  EXPECT_DEATH(ModuleManager::start(broken.names, std::nullopt, false), "Fatal error: " + broken.message);
}

std::string plugIn(const std::string& name) { return kPlugIns + "/" + name + ".framework"; }

std::string loadFailure(const std::string& name, const std::string& loaderText) {
  return literal("Failed to load bundle at path " + plugIn(name) + ". Error " + plugIn(name) + "/lib" + name +
                 ".so: " + loaderText);
}

// A failing case is named by its row, not shown as bytes.
void PrintTo(const BrokenStart& c, std::ostream* os) { *os << c.label; }

INSTANTIATE_TEST_SUITE_P(
    Fatal, ModuleManagerDeathTest,
    ::testing::Values(
        BrokenStart{
            "UserInterfaceSlotWithBackgroundModule",
            kTestApp,
            {{"SampleBackground"}, {}},
            literal("Invalid principal class from: " + plugIn("SampleBackground") + " - SampleBackgroundModule")},
        BrokenStart{"BackgroundSlotWithUserInterfaceModule",
                    kTestApp,
                    {{}, {"FirstScreens"}},
                    literal("Invalid principal class from: " + plugIn("FirstScreens") + " - FirstScreensModule")},
        BrokenStart{"PrincipalClassAdoptsNoModuleProtocol",
                    kTestApp,
                    {{"NotAModule"}, {}},
                    literal("Invalid principal class from: " + plugIn("NotAModule") + " - PlainObject")},
        // A bundle that cannot be opened says why after the fixed start.
        BrokenStart{"NoBundleFolder",
                    kTestApp,
                    {{"Nowhere"}, {}},
                    literal("Failed to load bundle at path " + plugIn("Nowhere") + ": ") + "there is no folder"},
        BrokenStart{"ManifestMissing",
                    kTestApp,
                    {{"NoManifest"}, {}},
                    literal("Failed to load bundle at path " + plugIn("NoManifest") + ": Info.json is missing")},
        BrokenStart{
            "ManifestIsNotJson",
            kTestApp,
            {{}, {"InvalidManifest"}},
            literal("Failed to load bundle at path " + plugIn("InvalidManifest") + ": Info.json is invalid: ") + ".+"},
        BrokenStart{"ManifestNamesABadExecutable",
                    kTestApp,
                    {{"BadExecutable"}, {}},
                    literal("Failed to load bundle at path " + plugIn("BadExecutable") + ": Info.json is invalid: ") +
                        ".*executable"},
        BrokenStart{"MissingLibrary",
                    kTestApp,
                    {{"MissingLibrary"}, {}},
                    loadFailure("MissingLibrary", "cannot open shared object file")},
        BrokenStart{"UnresolvedSymbol",
                    kTestApp,
                    {{"UnresolvedSymbol"}, {}},
                    loadFailure("UnresolvedSymbol", "undefined symbol: mosaicoreFixtureMissingFunction")},
        BrokenStart{"NoEntryFunction",
                    kTestApp,
                    {{}, {"NoEntryFunction"}},
                    loadFailure("NoEntryFunction", "undefined symbol: MosaicorePluginRegister")},
        BrokenStart{"PrincipalClassNeverRegistered",
                    kTestApp,
                    {{"UnregisteredPrincipal"}, {}},
                    literal("Failed to get principal class for " + plugIn("UnregisteredPrincipal"))},
        BrokenStart{"ManifestNamesNoPrincipalClass",
                    kTestApp,
                    {{}, {"NoPrincipalClass"}},
                    literal("Failed to get principal class for " + plugIn("NoPrincipalClass"))},
        BrokenStart{"UserInterfacePlugInWithoutIdentifier",
                    kTestApp,
                    {{"AnonymousScreens"}, {}},
                    literal("Failed to get bundle identifier for " + plugIn("AnonymousScreens"))},
        BrokenStart{"MainBundleWithoutIdentifier",
                    kFixturesDir + "/AppWithoutIdentifier",
                    {},
                    "Failed to get main bundle identifier"},
        BrokenStart{"MainBundleWithoutPrincipalClass",
                    kFixturesDir + "/AppWithoutPrincipalClass",
                    {},
                    literal("Failed to get principal class from main bundle com.ko.tests.NoPrincipal")},
        BrokenStart{"MainBundleWithBackgroundPrincipalClass",
                    kFixturesDir + "/AppWithBackgroundPrincipal",
                    {},
                    literal("Invalid principal class BackgroundAppModule from main bundle com.ko.tests.WrongKind")}),
    [](const ::testing::TestParamInfo<BrokenStart>& info) { return std::string(info.param.label); });

}  // namespace
