#pragma once

// A test application started through the real module manager with the FirstScreens (main window, one-shot
// alert) and SecondScreens (a window of its own) plug-ins. One journal collects what the fixture modules,
// verifiers and screens report, the agent and regular-application notifications ("agent", "regular") and
// every time the process would have ended ("exit"). Tear-down closes the windows and puts the shared
// application back as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/Router.h"
#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"
#include "Tests/ModuleKit/Fixtures/ProcessStateGuard.h"
#include "Tests/Support/MainLoopPump.h"

namespace hostfixture {

// Closes the window of every navigator the current manager's router holds, so a test leaves no window
// (and no history) behind for the next one.
inline void closeEveryNavigatorWindow() {
  if (auto manager = modulekit::ModuleManager::current(); manager && manager->router()) {
    auto router = manager->router();
    std::vector<std::shared_ptr<modulekit::Navigator>> open = router->oneShotNavigators();
    for (const auto& [identifier, info] : router->navigatorPerID()) open.push_back(info.navigator);
    for (const auto& navigator : open) navigator->window()->close();
  }
}

using Journal = std::vector<std::string>;
inline const std::string& kMain = modulekit::NavigatorID::MainNavigatorID;

// The application's own module: no routes.
class HostAppModule : public fixtures::RecordingUIModule {
 public:
  HostAppModule() : RecordingUIModule("ModuleHostTests") {}
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processState_.emplace();
    auto& registry = foundation::ClassRegistry::shared();
    if (!registry.classNamed("ModuleHostTests.AppModule")) {
      registry.registerClass<HostAppModule>("ModuleHostTests.AppModule");
    }
    foundation::Bundle::setMain(std::string(MODULEKIT_FIXTURES_DIR) + "/TestApp");
    auto app = appkit::Application::shared();
    app->setActivationPolicy(appkit::ActivationPolicy::regular);
    app->setMainMenu(std::make_shared<appkit::Menu>());
    app->setProcessExit([this] { journal.push_back("exit"); });
    auto center = foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center->addObserver(
        fixtures::kJournalNotification, nullptr, nullptr, [this](const foundation::Notification& note) {
          journal.push_back(std::any_cast<std::string>(note.userInfo->at("event")));
        }));
    observers_.push_back(center->addObserver(modulekit::AppDidTransformIntoAgentAppNotification, nullptr, nullptr,
                                             [this](const foundation::Notification&) { journal.push_back("agent"); }));
    observers_.push_back(
        center->addObserver(modulekit::AppDidTransformIntoRegularAppNotification, nullptr, nullptr,
                            [this](const foundation::Notification&) { journal.push_back("regular"); }));
  }

  void TearDown() override {
    auto app = appkit::Application::shared();
    if (app->isAwaitingTerminationReply()) app->reply(false);
    closeEveryNavigatorWindow();
    dispatch::MainLoop::runUntilIdle();
    auto center = foundation::NotificationCenter::defaultCenter();
    for (const auto& observer : observers_) center->removeObserver(observer);
    processState_.reset();
  }

  template <class Manager = modulekit::ModuleManager>
  void start() {
    modulekit::ModuleManager::start<Manager>({{"FirstScreens", "SecondScreens"}, {}}, std::nullopt, false);
    journal.clear();
  }

  // Starts and shows the main window on its fallback screen, First/Home.
  template <class Manager = modulekit::ModuleManager>
  void startOnHome() {
    start<Manager>();
    modulekit::performStartupNavigation();
    settle();
    ASSERT_NE(router()->navigator(kMain), nullptr);
    ASSERT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
    journal.clear();
  }

  static std::shared_ptr<modulekit::Router> router() { return modulekit::ModuleManager::current()->router(); }

  static std::shared_ptr<fixtures::FixtureScreen> screen(const std::string& navigatorID = kMain) {
    auto navigator = router()->navigator(navigatorID);
    if (!navigator) return nullptr;
    return std::dynamic_pointer_cast<fixtures::FixtureScreen>(navigator->activeViewController());
  }

  // Runs the main queue until nothing is left, screen transitions included.
  static void settle() { dispatch::MainLoop::runUntilIdle(); }

  bool journaled(const std::string& event) const {
    return std::find(journal.begin(), journal.end(), event) != journal.end();
  }
  long count(const std::string& event) const { return std::count(journal.begin(), journal.end(), event); }

  static appkit::ActivationPolicy policy() { return appkit::Application::shared()->activationPolicy(); }

  Journal journal;

 private:
  std::vector<foundation::NotificationCenter::ObserverToken> observers_;
  std::optional<ProcessStateGuard> processState_;
};

}  // namespace hostfixture
