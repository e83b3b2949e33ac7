/*
 * Covers the base class of screens and the contexts that describe a rejected navigation or window
 * close. Screens get their route, depth and route information from a setup context and load their
 * view from an interface file, which is found through the class name and the bundle of the module.
 * A rejected request can be resumed later through its context, at most once. Resuming a window
 * close goes through the main queue, so those tests have to run the main loop before they look at
 * the counters.
 */
#include "ModuleKit/ViewControllerBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ModuleKit/RejectedNavigationContext.h"
#include "Platform/Foundation/Bundle.h"
#include "Tests/ModuleKit/NavigationFixtures.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/TempFolder.h"

// Screens in namespaces named after their modules, as plug-ins declare them.
namespace NavScreens {
// The namespace is part of the result: `className()` gives "NavScreens.DetailScreen", whose first
// part selects the bundle and whose second part names the interface file.
class DetailScreen : public modulekit::ViewControllerBase {
 public:
  using ViewControllerBase::ViewControllerBase;
};
// A screen whose registered name differs from its C++ name.
class RenamedScreen : public modulekit::ViewControllerBase {
 public:
  using ViewControllerBase::ViewControllerBase;
  // Leads the lookup to Renamed.json instead of a file named after the C++ class.
  std::string className() const override { return "NavScreens.Renamed"; }
};
}  // namespace NavScreens

namespace NavigatorHost {
class HostScreen : public modulekit::ViewControllerBase {
 public:
  using ViewControllerBase::ViewControllerBase;
};
}  // namespace NavigatorHost

namespace {

using modulekit::RejectedNavigationContextReasons;
using modulekit::ViewControllerSetupContext;
using navigationtests::routeInfo;

TEST(ViewControllerSetupContextTest, WithReplacesOnlyTheGivenFields) {
  auto info = routeInfo("settings");
  ViewControllerSetupContext context("Preferences/General", 2, info);
  // An empty optional means keep the old value: route "Preferences/General" and the route
  // information stay, and depth 2 becomes 3.
  auto deeper = context.with(std::nullopt, 3);
  EXPECT_EQ(deeper.route(), "Preferences/General");
  EXPECT_EQ(deeper.depth(), 3);
  EXPECT_EQ(deeper.routeInfo(), info);
  auto other = routeInfo("other");
  auto moved = context.with("Scans", std::nullopt, other);
  EXPECT_EQ(moved.route(), "Scans");
  EXPECT_EQ(moved.depth(), 2);
  EXPECT_EQ(moved.routeInfo(), other);
}

TEST(ViewControllerBaseTest, DefaultsNeverBlockAndHandBackTheRoutingContext) {
  auto services = std::make_shared<navigationtests::EmptyServices>();
  auto screen = std::make_shared<NavScreens::DetailScreen>(services, modulekit::SharedDataStorage::create(),
                                                           ViewControllerSetupContext("Scans", 1, routeInfo("scans")));
  EXPECT_EQ(screen->associatedRoute(), "Scans");
  EXPECT_EQ(screen->associatedDepth(), 1);
  EXPECT_EQ(screen->routeInfo()->analyticsId(), "scans");
  EXPECT_EQ(screen->sharedServices(), services);
  EXPECT_FALSE(screen->routingContextData());
  EXPECT_EQ(screen->associatedNavigator(), nullptr);

  auto window = appkit::Window::create();
  EXPECT_TRUE(screen->canResignScreenOwnership(modulekit::RejectedNavigationContext::windowCloseRejectContext(window)));
  // The null stands where the resume block goes; a screen can be asked without one.
  auto navigation = std::make_shared<modulekit::RejectedNavigationToRouteContext>(
      nullptr, RejectedNavigationContextReasons::navigation{"Scans", modulekit::NavigatorTransitionTypes::forward});
  EXPECT_TRUE(screen->canResignScreenOwnership(navigation));

  // Data set on the screen is what it offers for the history, unless a subclass decides otherwise.
  // The cast would throw if the value came back as another type than int.
  screen->setRoutingContextData(foundation::AnyDictionary{{"a", 1}});
  EXPECT_EQ(std::any_cast<int>(screen->provideContextDataForHistory()->at("a")), 1);
}

// A host application folder with one plug-in; each ships the interface file of one screen.
class ScreenBundlesTest : public ::testing::Test {
 protected:
  // Each interface file has its own frame width, so the width of a loaded view tells which file
  // was used: 100 for the host, 200 and 300 for the plug-in's screens, 999 for the decoy. The main
  // bundle is set last, when the folder is complete.
  void SetUp() override {
    auto plugin = root_ / "PlugIns" / "NavScreens.framework";
    std::filesystem::create_directories(root_ / "Resources");
    std::filesystem::create_directories(plugin / "Resources");
    std::ofstream(root_ / "Info.json") << R"({"identifier": "com.ko.tests.NavigatorHost"})";
    // The last part of the identifier equals the C++ namespace of the plug-in's screens.
    std::ofstream(plugin / "Info.json") << R"({"identifier": "com.ko.tests.NavScreens"})";
    std::ofstream(root_ / "Resources" / "HostScreen.json") << frame(100);
    std::ofstream(plugin / "Resources" / "DetailScreen.json") << frame(200);
    std::ofstream(plugin / "Resources" / "Renamed.json") << frame(300);
    // A file of the same name in the wrong bundle must not be picked.
    std::ofstream(root_ / "Resources" / "DetailScreen.json") << frame(999);
    foundation::Bundle::setMain(root_.string());
  }
  static std::string frame(int width) {
    return R"({"frame": {"x": 0, "y": 0, "width": )" + std::to_string(width) + R"(, "height": 50}})";
  }

  template <class Screen>
  std::shared_ptr<Screen> make() {
    // Finding and loading the interface file needs neither services nor a cache, so both are null.
    return std::make_shared<Screen>(nullptr, nullptr, ViewControllerSetupContext("r", 0, routeInfo("r")));
  }

  // Declared before `root_`, which is initialised from its path.
  testsupport::TempFolder folder_{"screen-bundles"};
  std::filesystem::path root_ = folder_.path();
};

TEST_F(ScreenBundlesTest, InterfaceFileIsNamedAfterTheClassAndFoundInItsModulesBundle) {
  auto detail = make<NavScreens::DetailScreen>();
  EXPECT_EQ(detail->className(), "NavScreens.DetailScreen");
  EXPECT_EQ(detail->nibName(), "DetailScreen");
  ASSERT_NE(detail->nibBundle(), nullptr);
  EXPECT_EQ(detail->nibBundle()->bundleIdentifier(), "com.ko.tests.NavScreens");
  // 200 and not 999: the file came from the plug-in, although the host has one of the same name.
  EXPECT_EQ(detail->view()->frame().width(), 200);

  // The width 300 is reached only through the overridden `className()`.
  EXPECT_EQ(make<NavScreens::RenamedScreen>()->view()->frame().width(), 300);
  auto host = make<NavigatorHost::HostScreen>();
  EXPECT_EQ(host->nibBundle(), foundation::Bundle::main());
  EXPECT_EQ(host->view()->frame().width(), 100);
}

TEST(RejectedNavigationToRouteContextTest, ResumesOnceEvenFromInsideItsOwnBlock) {
  int runs = 0;
  // Declared before it is assigned, because the block captures it by reference and reads it when
  // it runs.
  std::shared_ptr<modulekit::RejectedNavigationToRouteContext> context;
  context = std::make_shared<modulekit::RejectedNavigationToRouteContext>(
      [&] {
        ++runs;
        // The context has to give up its block before running it. Otherwise this inner call would
        // find the block again and recurse without end; as it is, the inner call does nothing and
        // `runs` stays at 1.
        context->resume();  // a resubmitted request that is vetoed again at once
      },
      RejectedNavigationContextReasons::navigation{"", modulekit::NavigatorTransitionTypes::replace});
  EXPECT_TRUE(context->hasResumeBlock());
  context->resume();
  context->resume();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(context->hasResumeBlock());

  // A request that went ahead has its block cleared and cannot be resumed.
  int other = 0;
  modulekit::RejectedNavigationToRouteContext cleared([&] { ++other; },
                                                      RejectedNavigationContextReasons::windowClose{});
  cleared.setResumeBlock(nullptr);
  cleared.resume();
  EXPECT_EQ(other, 0);
  cleared.setReason(
      RejectedNavigationContextReasons::navigation{"Scans", modulekit::NavigatorTransitionTypes::backward});
  EXPECT_EQ(cleared.reason(),
            (RejectedNavigationContextReasons::navigation{"Scans", modulekit::NavigatorTransitionTypes::backward}));
}

// Vetoes closing by default and counts separately how often it was asked and how often a window
// really closed.
class VetoingWindowDelegate : public appkit::WindowDelegate {
 public:
  bool allow = false;
  int asked = 0;
  int closed = 0;
  bool windowShouldClose(const std::shared_ptr<appkit::Window>&) override {
    ++asked;
    return allow;
  }
  void windowWillClose(const foundation::Notification&) override { ++closed; }
};

TEST(RejectedWindowCloseContextTest, ResumingClosesOnTheMainQueueAtMostOnce) {
  auto window = appkit::Window::create();
  auto delegate = std::make_shared<VetoingWindowDelegate>();
  window->setDelegate(delegate);
  window->makeKeyAndOrderFront();
  auto context = modulekit::RejectedNavigationContext::windowCloseRejectContext(window);
  EXPECT_EQ(context->reason(), RejectedNavigationContextReasons::windowClose{});

  // The close is put to the delegate again on resuming, so it has to agree by now. It is set
  // before the thread starts, which avoids a race.
  delegate->allow = true;
  // Resumed from another thread, twice.
  std::thread([&] {
    context->resume();
    context->resume();
  }).join();
  // The join has finished both calls, so a count of 0 shows that they merely queued work and did
  // not touch the window from the other thread.
  EXPECT_EQ(delegate->asked, 0) << "nothing happens before the main queue runs";
  testsupport::pumpUntil([&] { return delegate->closed == 1; });
  // Drains what is left in the queue after the first close. A second close queued by the second
  // `resume()` would show up in the counts below.
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_EQ(delegate->closed, 1);
  // The context has let go of the window, although the local variable still keeps it alive.
  EXPECT_EQ(std::dynamic_pointer_cast<modulekit::RejectedWindowCloseContext>(context)->window(), nullptr);
}

TEST(RejectedWindowCloseContextTest, ResumingAfterTheWindowWentAwayOrClosedDoesNothing) {
  auto delegate = std::make_shared<VetoingWindowDelegate>();
  // The delegate would allow a close, so it is not a veto that keeps the counts down.
  delegate->allow = true;
  auto gone = appkit::Window::create();
  auto goneContext = modulekit::RejectedNavigationContext::windowCloseRejectContext(gone);
  // Drops the test's own reference; the context must cope with a window that no longer exists.
  gone.reset();
  goneContext->resume();

  auto closed = appkit::Window::create();
  closed->setDelegate(delegate);
  closed->makeKeyAndOrderFront();
  auto closedContext = modulekit::RejectedNavigationContext::windowCloseRejectContext(closed);
  // `close()` closes without asking the delegate, which is why `asked` stays 0 while `closed`
  // becomes 1. The resume after it must leave both unchanged.
  closed->close();
  closedContext->resume();
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(delegate->asked, 0);
  EXPECT_EQ(delegate->closed, 1);
}

}  // namespace
