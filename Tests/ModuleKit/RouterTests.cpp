/*
 * Drives the router of a started module host through whole navigations and checks both the order
 * of events and the state left behind. A test starts the host, submits requests and calls settle()
 * so that they run; fixture modules, screens, the reporter and completions write to one shared
 * journal meanwhile. The journal's order is the contract under test: verification, the shown
 * screen's consent, the completion, the analytics report, then the screen change. The route cache,
 * the open navigators and the history stacks are then read from the router. The death tests at the
 * end cover misuse that must stop the process.
 */
#include "ModuleKit/Router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <thread>
#include <vector>

#include "ModuleKit/AnalyticsReporting.h"
#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationFunctions.h"
#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/Number.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"
#include "Tests/ModuleKit/Fixtures/HostFixture.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using foundation::AnyDictionary;
using modulekit::ModuleManager;
using modulekit::NavigationContext;
using modulekit::NavigatorTransitionTypes;
using modulekit::RoutingRejectionReason;
using Journal = std::vector<std::string>;
using Navigation = modulekit::RejectedNavigationContextReasons::navigation;
namespace MainNavigatorRoute = modulekit::MainNavigatorRoute;
const std::string& kMain = modulekit::NavigatorID::MainNavigatorID;

// The analytics service of the application: journals "report <id>".
class RecordingReporter : public modulekit::BackgroundServiceProtocol, public modulekit::AnalyticsReporting {
 public:
  void reportScreenDisplay(const std::string& withId) override { fixtures::record("report " + withId); }
};

// The switch has no default, so a compiler can warn when a new reason is left out; "?" is reached
// just for a value outside the enumerators.
const char* outcome(RoutingRejectionReason reason) {
  switch (reason) {
    case RoutingRejectionReason::resigned:
      return "resigned";
    case RoutingRejectionReason::navigatorBusy:
      return "navigatorBusy";
    case RoutingRejectionReason::viewControllerBusy:
      return "viewControllerBusy";
    case RoutingRejectionReason::unavailable:
      return "unavailable";
  }
  return "?";
}

// std::get throws if the reason holds another alternative, so a rejection of the wrong kind fails
// the test here. The context must not be null.
Navigation reasonOf(const std::shared_ptr<modulekit::RejectedNavigationContextProtocol>& context) {
  return std::get<Navigation>(context->reason().value);
}

// The host application (see HostFixture.h) with an analytics service; its journal also has every
// completion and every unavailable route.
class RouterTest : public hostfixture::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    unavailableObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        modulekit::routeUnavailableNotification, nullptr, nullptr, [this](const foundation::Notification& note) {
          journal.push_back("unavailable " + std::any_cast<std::string>(
                                                 note.userInfo->at(modulekit::NotificationKey::unavailableRoute)));
        });
  }

  // The observer's callback captures this, so it has to be removed before the fixture is
  // destroyed. It stays registered while the base class tears the host down.
  void TearDown() override {
    HostTest::TearDown();
    foundation::NotificationCenter::defaultCenter()->removeObserver(unavailableObserver_);
  }

  // The order of the two bundle names matters: the journals below expect FirstScreens to be asked
  // before SecondScreens. The reporter is registered after the start because it goes to the
  // current manager, and the journal is emptied last so that a test sees just its own events.
  void start(std::optional<ModuleManager::Configuration> configuration = std::nullopt, bool withReporter = true) {
    ModuleManager::start({{"FirstScreens", "SecondScreens"}, {}}, configuration, false);
    if (withReporter) {
      ModuleManager::current()->register_(std::make_shared<RecordingReporter>(),
                                          modulekit::ServiceName::AnalyticsReporting);
    }
    journal.clear();
  }

  // Starts and shows the main window on its fallback screen, First/Home.
  void startOnHome(std::optional<ModuleManager::Configuration> configuration = std::nullopt) {
    start(configuration);
    modulekit::performStartupNavigation();
    settle();
    ASSERT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
    // Drops the verification, report and transition of the start-up, so the first entry a test
    // reads comes from its own request.
    journal.clear();
  }

  // A completion that journals "completion <outcome>".
  modulekit::NavigationCompletionHandler completion(const std::string& label = "completion") {
    return [this, label](RoutingRejectionReason reason) { journal.push_back(label + " " + outcome(reason)); };
  }

  // This submits the request without waiting for it. A caller needs settle() before reading
  // results, and two calls without it in between queue two requests.
  void navigate(const std::string& route, const std::string& label = "completion") {
    router()->routerNavigate(NavigationContext::withRoute(route), completion(label));
  }

  // Lists a navigator's history from the bottom entry to the shown one, marking entries that no
  // longer hold their screen. A navigator without a stack gives an empty list, the same as an
  // empty stack would.
  static std::vector<std::string> stackRoutes(const std::string& navigatorID = kMain) {
    std::vector<std::string> routes;
    const auto& stacks = router()->historyManager()->historyStackPerNavigatorID();
    if (auto it = stacks.find(navigatorID); it != stacks.end()) {
      for (const auto& item : it->second) routes.push_back(item->route + (item->viewController ? "" : " (released)"));
    }
    return routes;
  }

 private:
  foundation::NotificationCenter::ObserverToken unavailableObserver_;
};

// From the start-up call to the new screen's transition end, through the real plug-ins.
TEST_F(RouterTest, StartupNavigationOpensTheMainWindowOnItsFallbackScreen) {
  start();
  modulekit::performStartupNavigation();
  EXPECT_TRUE(journal.empty());  // submitted, never run inline
  EXPECT_TRUE(testsupport::pumpUntil(
      [&] { return std::find(journal.begin(), journal.end(), "First/Home.didEnd") != journal.end(); }));

  // The unknown route is answered by FirstScreens with First/Home, so SecondScreens is not asked.
  // No completion appears because the start-up call is given no handler here.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify ModuleKit.MainNavigatorRoute.UnknownRoute", "report home",
                              "First/Home.willAdd", "First/Home.didEnd"}));
  auto main = router()->navigator(kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->navigatorDelegate(), router());
  EXPECT_TRUE(main->window()->isKeyWindow());
  EXPECT_EQ(appkit::Application::shared()->activations().back(), true);
  EXPECT_TRUE(main->routingContextData()->contains(modulekit::NavigatorContext::MakeKeyAndOrderFront));
  // The cache entry is filed under the route that was shown, not under the unknown route that was
  // asked for.
  EXPECT_EQ(router()->routersCache().at("First/Home").moduleName, "FirstScreens");
  EXPECT_EQ(router()->navigatorPerID().at(kMain).associatedRoutes, (std::set<std::string>{"First/Home"}));
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home"}));
  // A single history entry has nothing below it to return to.
  EXPECT_FALSE(router()->canGoBack(kMain));
}

// A deeper screen: verified, the current screen asked, the completion, the report, then the change.
TEST_F(RouterTest, ShownScreenReportsResignedThenAnalyticsThenChangesScreen) {
  startOnHome();
  auto home = screen();
  navigate("First/Details");
  settle();

  // Home agrees to leave before the completion hears "resigned", and both come before the first
  // change on screen. The report thus precedes the removal of the old screen as well as the adding
  // of the new one.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify First/Details", "First/Home.resigns", "completion resigned",
                              "report home.details", "First/Home.willRemove", "First/Details.willAdd",
                              "First/Home.didRemove", "First/Details.didEnd"}));
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Details");
  auto latest = router()->currentNavigationResumeContext();
  EXPECT_EQ(reasonOf(latest), (Navigation{"First/Details", NavigatorTransitionTypes::forward}));
  // An accepted request has nothing left to resume; the busy and vetoed requests in later tests
  // keep their block.
  EXPECT_FALSE(latest->hasResumeBlock());
  EXPECT_TRUE(router()->canGoBack(kMain));

  // A cached route is verified by its module alone; a shallower one is a backward transition.
  journal.clear();
  navigate("First/Home");
  settle();
  EXPECT_EQ(journal.front(), "FirstScreens.verify First/Home");
  EXPECT_EQ(reasonOf(router()->currentNavigationResumeContext()),
            (Navigation{"First/Home", NavigatorTransitionTypes::backward}));
  EXPECT_EQ(screen(), home);  // the kept ancestor comes back
}

TEST_F(RouterTest, ModulesAreAskedInOrderAndTheCacheNamesTheModuleThatShowedARoute) {
  start(std::nullopt, false);  // without an analytics service nothing is reported
  navigate("Second/Page");
  settle();
  // FirstScreens does not take the route, so the question passes on to SecondScreens. The cache
  // remembers that answer, which is why the repeat below asks SecondScreens alone.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify Second/Page", "SecondScreens.verify Second/Page",
                              "completion resigned", "Second/Page.willAdd", "Second/Page.didEnd"}));
  EXPECT_EQ(router()->routersCache().at("Second/Page").navigatorID, "second.window");

  // The route its navigator shows again: contexts reassigned, no veto, no completion, no report, no history.
  journal.clear();
  auto again = NavigationContext::withRoute("Second/Page");
  again.viewControllerContext = AnyDictionary{{"a", 1}};
  router()->routerNavigate(again, completion());
  settle();
  EXPECT_EQ(journal, (Journal{"SecondScreens.verify Second/Page"}));
  // The new context reaches the screen even though no transition takes place.
  EXPECT_EQ(std::any_cast<int>(screen("second.window")->routingContextData()->at("a")), 1);
  EXPECT_EQ(stackRoutes("second.window"), (Journal{"Second/Page"}));
}

TEST_F(RouterTest, CurrentRouteMergesIntoTheOpenWindowOrOpensItOnItsFallback) {
  start();
  auto current = NavigationContext::withRoute(MainNavigatorRoute::CurrentRoute);
  router()->routerNavigate(current, completion());
  settle();
  // With no window open there is nothing to merge into, so the current route is handled as the
  // unknown route and goes through the full sequence.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify ModuleKit.MainNavigatorRoute.UnknownRoute", "completion resigned",
                              "report home", "First/Home.willAdd", "First/Home.didEnd"}));

  journal.clear();
  // The merge is by key: "a" is in both and takes the new 2, "b" is missing from the request and
  // keeps 1, "c" is new and arrives as 3.
  screen()->setRoutingContextData(AnyDictionary{{"a", 1}, {"b", 1}});
  current.viewControllerContext = AnyDictionary{{"a", 2}, {"c", 3}};
  router()->routerNavigate(current, completion());
  settle();
  EXPECT_TRUE(journal.empty());  // merged without verification or completion
  auto merged = *screen()->routingContextData();
  EXPECT_EQ(std::any_cast<int>(merged.at("a")), 2);
  EXPECT_EQ(std::any_cast<int>(merged.at("b")), 1);
  EXPECT_EQ(std::any_cast<int>(merged.at("c")), 3);
}

TEST_F(RouterTest, RequestDuringATransitionIsAnsweredBusyAndLaterAccepted) {
  startOnHome();
  // In manual mode a transition lasts until finishAll(), so the navigator is still busy after
  // settle() and the second request is bound to meet it.
  appkit::AnimationDriver::shared().setMode(appkit::AnimationDriver::Mode::manual);
  navigate("First/Details", "first");
  settle();
  ASSERT_TRUE(router()->navigator(kMain)->isBusy());
  navigate("First/Sibling", "second");
  settle();
  EXPECT_EQ(journal.back(), "second navigatorBusy");
  // A request turned away as busy keeps its block, so it could still be resumed later.
  EXPECT_TRUE(router()->currentNavigationResumeContext()->hasResumeBlock());

  appkit::AnimationDriver::shared().finishAll();
  settle();
  navigate("First/Sibling", "third");
  settle();
  // The third request's transition is held by manual mode too and needs its own finish before the
  // state is read.
  appkit::AnimationDriver::shared().finishAll();
  settle();
  // The journal has not been cleared since the first request, so the entry is searched for rather
  // than expected at a fixed place.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "third resigned"), journal.end());
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Sibling");
}

TEST_F(RouterTest, VetoedRequestCanBeResumedOnce) {
  startOnHome();
  auto home = screen();
  home->resigns = false;
  navigate("First/Details");
  settle();
  EXPECT_EQ(journal,
            (Journal{"FirstScreens.verify First/Details", "First/Home.vetoes", "completion viewControllerBusy"}));
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
  // The vetoing screen is handed the rejected context, and resuming goes through that object
  // rather than through a new request.
  ASSERT_EQ(home->heldContexts.size(), 1u);
  EXPECT_EQ(reasonOf(home->heldContexts[0]), (Navigation{"First/Details", NavigatorTransitionTypes::forward}));

  journal.clear();
  home->resigns = true;
  // The original completion is called again on resuming: it heard viewControllerBusy before and
  // hears resigned now. The second resume() must do nothing, hence the count of exactly one.
  home->heldContexts[0]->resume();
  home->heldContexts[0]->resume();
  settle();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "completion resigned"), 1);
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Details");
}

// Two requests made before the main queue runs: the screen vetoes the first and accepts the second. The
// first request's own context reaches the screen and keeps its resume block.
TEST_F(RouterTest, EachRequestCarriesItsOwnVetoContext) {
  startOnHome();
  auto home = screen();
  // The veto is per route here, so the same screen can refuse Details and still let Sibling
  // through.
  home->vetoes = {"First/Details"};
  navigate("First/Details", "first");
  navigate("First/Sibling", "second");
  // Read after both requests were made but before either has run, so this is the second request's
  // context. Comparing it with the held one shows that the later request did not overwrite the
  // earlier one's.
  auto latest = router()->currentNavigationResumeContext();
  settle();
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Sibling");
  ASSERT_EQ(home->heldContexts.size(), 1u);
  auto held = std::dynamic_pointer_cast<modulekit::RejectedNavigationToRouteContext>(home->heldContexts[0]);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, latest);
  EXPECT_EQ(reasonOf(held), (Navigation{"First/Details", NavigatorTransitionTypes::forward}));
  EXPECT_TRUE(held->hasResumeBlock());
  EXPECT_FALSE(latest->hasResumeBlock());

  journal.clear();
  // By now Sibling is shown, not the screen that vetoed. The resumed request must still work from
  // there and answer the first request's completion.
  held->resume();
  settle();
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Details");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "first resigned"), journal.end());
}

TEST_F(RouterTest, UnavailableRouteIsAnnouncedAndCompletes) {
  startOnHome();
  navigate("Nowhere");
  settle();
  // A route is unavailable once the last of the three modules has declined it. The notification
  // goes out before the completion is called.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify Nowhere", "SecondScreens.verify Nowhere",
                              "ModuleHostTests.verify Nowhere", "unavailable Nowhere", "completion unavailable"}));

  // A cached route refused by its module: the other modules are not asked.
  journal.clear();
  // Home was cached by the start-up, so its module's refusal is final. The main navigator stays
  // open, as the count below confirms.
  auto denied = NavigationContext::withRoute("First/Home");
  denied.verifierContext = AnyDictionary{{"deny", true}};
  router()->routerNavigate(denied, completion());
  settle();
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify First/Home", "unavailable First/Home", "completion unavailable"}));
  EXPECT_EQ(router()->navigatorPerID().size(), 1u);
}

TEST_F(RouterTest, OneRedirectIsVerifiedAsARedirectAndShown) {
  start();
  navigate("First/Moved");
  settle();
  // The redirect target is looked up afresh from the first module, not just in the module that
  // redirected. With no window open there is no screen to ask, so the completion follows the
  // verification directly.
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify First/Moved", "FirstScreens.verify Second/Page redirected",
                              "SecondScreens.verify Second/Page redirected", "completion resigned",
                              "report second.page", "Second/Page.willAdd", "Second/Page.didEnd"}));
  // The old route leaves no cache entry, so another request for it would go through the redirect
  // again.
  EXPECT_FALSE(router()->routersCache().contains("First/Moved"));
}

TEST_F(RouterTest, OneShotNavigatorsOpenAWindowPerRequestAndAreNeverCached) {
  start();
  navigate("First/Alert");
  navigate("first.alert.unknown");  // the alert's fallback, answered with the real route
  settle();
  // A copy, because closing a window below shrinks the router's own list while both navigators are
  // still needed for comparison.
  const auto oneShots = router()->oneShotNavigators();
  ASSERT_EQ(oneShots.size(), 2u);
  EXPECT_NE(oneShots[0]->window(), oneShots[1]->window());
  EXPECT_EQ(oneShots[1]->activeRoute(), "First/Alert");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "report alert"), 2);
  EXPECT_TRUE(router()->routersCache().empty());
  // One-shot navigators are kept apart from the ones found by identifier. Several may share an
  // identifier, so looking up "first.alert" finds none, and they leave no history either.
  EXPECT_TRUE(router()->navigatorPerID().empty());
  EXPECT_EQ(router()->navigator("first.alert"), nullptr);
  EXPECT_TRUE(router()->historyManager()->historyStackPerNavigatorID().empty());

  oneShots[0]->window()->close();
  // The navigator is dropped during close() itself; no settle() is needed.
  ASSERT_EQ(router()->oneShotNavigators().size(), 1u);
  EXPECT_EQ(router()->oneShotNavigators()[0], oneShots[1]);
}

// With two screens alive per navigator: pushes release the screens below, back requests rebuild them with
// the contexts they saved and restore the title bar, and the last back request goes to the fallback route.
TEST_F(RouterTest, HistoryKeepsItsLiveScreensBoundedAndGoesBackLevelByLevel) {
  // The configured 2 is the number of screens kept alive per navigator. After three pushes the
  // stack has four entries, so Home and Details have lost their screens while L2 and L3 keep
  // theirs.
  startOnHome(ModuleManager::Configuration{2});
  auto toDetails = NavigationContext::withRoute("First/Details");
  toDetails.viewControllerContext = AnyDictionary{{"d", 1}};
  toDetails.titleBarContext = AnyDictionary{{"t", 1}};
  router()->routerNavigate(toDetails, nullptr);
  settle();
  // A different title bar value than the one for Details, so that going back to Details proves its
  // 1 was restored and not simply left in place.
  auto toL2 = NavigationContext::withRoute("First/L2");
  toL2.titleBarContext = AnyDictionary{{"t", 2}};
  router()->routerNavigate(toL2, nullptr);
  settle();
  auto l2 = screen();
  navigate("First/L3");
  settle();
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home (released)", "First/Details (released)", "First/L2", "First/L3"}));

  auto back = [&] {
    router()->navigateBack(kMain, std::nullopt, completion("back"));
    settle();
  };
  back();
  EXPECT_EQ(screen(), l2);  // kept alive
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home (released)", "First/Details (released)", "First/L2"}));

  back();  // Details was released: a new screen with the context it saved and the title bar it left
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Details");
  EXPECT_EQ(std::any_cast<int>(screen()->routingContextData()->at("d")), 1);
  EXPECT_EQ(std::any_cast<int>(router()->navigator(kMain)->titleBarController()->routingContextData()->at("t")), 1);
  EXPECT_EQ(reasonOf(router()->currentNavigationResumeContext()),
            (Navigation{"First/Details", NavigatorTransitionTypes::backward}));
  EXPECT_TRUE(router()->canGoBack(kMain));

  back();
  // Home was marked released before; the missing mark shows that going back built it again.
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home"}));
  EXPECT_FALSE(router()->canGoBack(kMain));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "back resigned"), 3);

  // From the last entry to the fallback route, which is the screen already shown: reassigned, no completion.
  journal.clear();
  auto home = screen();
  // canGoBack() is false at this point, yet the request is not refused: with no entry below, it
  // asks for the unknown route instead.
  back();
  EXPECT_EQ(journal, (Journal{"FirstScreens.verify ModuleKit.MainNavigatorRoute.UnknownRoute"}));
  EXPECT_EQ(screen(), home);
}

// Screen changes that end at once: each back request goes from the history as it stands when the request
// runs, not as it stood when it was made; one with nowhere to go any more is refused.
TEST_F(RouterTest, BackRequestsInARowGoFromTheHistoryAsItIsWhenTheyRun) {
  startOnHome();
  // Without a transition to wait for, one settle() can run several requests to their end. With an
  // animated one the second could be answered navigatorBusy instead.
  const AnyDictionary atOnce{
      {modulekit::NavigatorContext::WindowTransitionOptionsKey, modulekit::Transition::noTransition()}};
  auto forward = [&](const std::string& route) {
    auto context = NavigationContext::withRoute(route);
    context.navigatorContext = atOnce;
    router()->routerNavigate(context, completion("forward"));
  };
  auto back = [&](const std::string& navigatorID = kMain) {
    router()->navigateBack(navigatorID, atOnce, completion("back"));
  };
  forward("First/Details");
  settle();
  forward("First/L2");
  settle();
  ASSERT_EQ(stackRoutes(), (Journal{"First/Home", "First/Details", "First/L2"}));

  journal.clear();
  // From Home, Details, L2 the first request returns to Details and the second, seeing Home and
  // Details, returns to Home. Had both targets been fixed when the requests were made, both would
  // have been Details.
  back();
  back();
  settle();
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home"}));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "back resigned"), 2);

  // A forward request and a back request made together: the back request leaves the screen the forward
  // one showed, back to the one below it.
  journal.clear();
  // When the back request is made, Home is the sole entry; when it runs, Details lies above it.
  // Verification of First/Home, and not of the unknown route, proves that the later state was
  // used.
  forward("First/Details");
  back();
  settle();
  EXPECT_EQ(router()->navigator(kMain)->activeRoute(), "First/Home");
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home"}));
  EXPECT_NE(std::find(journal.begin(), journal.end(), "FirstScreens.verify First/Home"), journal.end());
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "back resigned"), 1);

  // The window closes before its back request runs: nothing to go back in, so the request is refused.
  navigate("Second/Page");
  settle();
  journal.clear();
  // The request has to come before the close: going back in a navigator that is already closed
  // stops the process instead of completing as unavailable.
  back("second.window");
  router()->navigator("second.window")->window()->close();
  settle();
  EXPECT_EQ(journal, (Journal{"back unavailable"}));
  EXPECT_EQ(router()->navigator("second.window"), nullptr);
}

TEST_F(RouterTest, HistoryReplacesSameDepthAndReturnsToKeptAncestors) {
  startOnHome();
  auto home = screen();
  // Gives the title bar something to save when Details is pushed, so the check at the end does not
  // pass merely because there was no context.
  router()->navigator(kMain)->titleBarController()->setRoutingContextData(AnyDictionary{{"t", 0}});
  // Sibling has the depth of Details, so it replaces that entry and drops the deeper L2 with it:
  // Home, Details, L2 becomes Home, Sibling.
  for (const auto* route : {"First/Details", "First/L2", "First/Sibling"}) {
    navigate(route);
    settle();
  }
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home", "First/Sibling"}));
  navigate("First/Home");
  settle();
  EXPECT_EQ(screen(), home);
  EXPECT_EQ(stackRoutes(), (Journal{"First/Home"}));
  // The title bar's context saved when Details was pushed is cleared on the way back.
  const auto& item = router()->historyManager()->historyStackPerNavigatorID().at(kMain).front();
  EXPECT_FALSE(item->titleBarContext.has_value());
}

TEST_F(RouterTest, ClosingAWindowForgetsItsRoutesAndHistory) {
  start();
  navigate("Second/Page");
  settle();
  navigate("Second/Other");
  settle();
  EXPECT_EQ(stackRoutes("second.window"), (Journal{"Second/Other"}));  // same depth replaces
  // The cache keeps both routes shown in this window although the history holds just the latest.
  EXPECT_EQ(router()->routersCache().size(), 2u);

  router()->navigator("second.window")->window()->close();
  EXPECT_TRUE(router()->navigatorPerID().empty());
  EXPECT_TRUE(router()->routersCache().empty());
  EXPECT_TRUE(router()->historyManager()->historyStackPerNavigatorID().empty());
  // Asking about a navigator that is not open is allowed and answers false, unlike navigateBack().
  EXPECT_FALSE(router()->canGoBack("second.window"));

  // Opened again from scratch.
  journal.clear();
  navigate("Second/Page");
  settle();
  // FirstScreens is asked again, which shows that the cached answer naming SecondScreens went with
  // the window.
  EXPECT_EQ(journal.front(), "FirstScreens.verify Second/Page");
  EXPECT_EQ(stackRoutes("second.window"), (Journal{"Second/Page"}));

  // A completion that closes the window: the closed navigator shows nothing and keeps no history.
  journal.clear();
  // The completion runs between the consent and the screen change, so closing here hits a request
  // that has been accepted but not yet shown.
  router()->routerNavigate(NavigationContext::withRoute("Second/Other"), [this](RoutingRejectionReason reason) {
    journal.push_back(std::string("completion ") + outcome(reason));
    router()->navigator("second.window")->window()->close();
  });
  settle();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "completion resigned"), journal.end());
  EXPECT_EQ(std::find(journal.begin(), journal.end(), "Second/Other.willAdd"), journal.end());
  EXPECT_TRUE(router()->navigatorPerID().empty());
  EXPECT_TRUE(router()->historyManager()->historyStackPerNavigatorID().empty());
}

TEST_F(RouterTest, AgentModeClosesTheMainWindowAndHideableOnesAndKeepsTheOthers) {
  startOnHome();
  navigate("Second/Page");
  navigate("First/Alert");
  settle();
  auto main = router()->navigator(kMain);
  auto second = router()->navigator("second.window");
  // This flag is what spares the second window. The main window closes in agent mode, and the
  // alert closes because it can be hidden.
  second->window()->setCanHide(false);
  auto alert = router()->oneShotNavigators().at(0);

  ModuleManager::current()->transformIntoAgent();
  EXPECT_TRUE(main->window()->isClosed());
  EXPECT_TRUE(alert->window()->isClosed());
  EXPECT_TRUE(second->window()->isVisible());
  EXPECT_TRUE(router()->oneShotNavigators().empty());
  EXPECT_EQ(router()->navigatorPerID().size(), 1u);
  // What remains is the entry for Second/Page: First/Home went with the main window, and the
  // one-shot alert had none.
  EXPECT_EQ(router()->routersCache().size(), 1u);
}

using RouterDeathTest = RouterTest;

TEST_F(RouterDeathTest, ProgrammingErrorsOfVerifiersAndCallersStopTheProcess) {
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* message;
  };
  // Each message is matched as a regular expression against the error output of the dying process,
  // so a part of the text is enough.
  const std::vector<Case> cases = {
      {"redirect to itself", [this] { navigate("First/Self"); }, "redirected the route First/Self to itself"},
      {"second redirect", [this] { navigate("First/Twice"); }, "redirected once at most"},
      {"back in a closed navigator", [] { router()->navigateBack("second.window", std::nullopt, nullptr); },
       "second.window, which is not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is started inside the statement, which runs in a child process. The test's own
    // process stays without a started host, and each case begins from a fresh one.
    EXPECT_DEATH(
        {
          start();
          c.act();
          settle();
        },
        c.message);
  }
}

// The thread rule of the module host, checked in debug and sanitizer builds.
TEST_F(RouterDeathTest, AnEntryPointOffTheMainThreadStopsTheProcessNamingTheCall) {
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  EXPECT_DEATH(
      {
        start();
        std::thread other([] { (void)router()->canGoBack(kMain); });
        other.join();
      },
      "Router::canGoBack.* must be called on the main thread");
}

TEST_F(RouterDeathTest, AHistoryThatKeepsNoScreenAliveStopsTheProcess) {
  // The limit is checked while the host starts, before a navigation is requested. One is the
  // smallest accepted value, since the shown screen itself has to stay alive.
  EXPECT_DEATH(start(ModuleManager::Configuration{0}), "keep at least one screen alive, not 0");
}

}  // namespace
