/*
 * Drives the free navigation functions against a running host and checks what they leave behind.
 * Most tests start the host, make a request, call settle(), and then read the outcome from the
 * router, the navigator's context, the shared journal or the animation log. Journal, activations
 * and animation log accumulate, so tests clear them before a step whose effects must be seen
 * alone. The death test at the end uses no host, because it needs the manager not to be started.
 */
#include "ModuleKit/NavigationFunctions.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Number.h"
#include "Tests/ModuleKit/Fixtures/HostFixture.h"

namespace {

using foundation::AnyDictionary;
using hostfixture::Journal;
using hostfixture::kMain;
using modulekit::NavigatorCloseOptions;
using modulekit::RoutingRejectionReason;
using modulekit::Transition;
using modulekit::TransitionOptions;
using modulekit::NavigatorContext::MakeKeyAndOrderFront;
using modulekit::NavigatorContext::ShowWindowInFrontOfOtherAppsKey;
using modulekit::NavigatorContext::WindowTransitionOptionsKey;

// What the animation driver ran, as comparable values.
using Animations = std::vector<std::tuple<int, double, std::optional<appkit::TransitionType>>>;
// Keeps the order of the log and covers everything since the last clearLog(), so two runs are
// equal only if they made the same animations in the same sequence.
Animations animations() {
  Animations ran;
  for (const auto& record : appkit::AnimationDriver::shared().log()) {
    ran.emplace_back(static_cast<int>(record.kind), record.duration, record.type);
  }
  return ran;
}

class NavigationFunctionsTest : public hostfixture::HostTest {
 protected:
  // The handler captures this and writes to the fixture's journal, so it must not run after the
  // test object is gone.
  modulekit::NavigationCompletionHandler completion() {
    return [this](RoutingRejectionReason reason) {
      journal.push_back("completion " + std::to_string(foundation::rawValue(reason)));
    };
  }
  // Builds the same text as the handler in completion(); the two formats must change together or
  // journaled() will find no match.
  static std::string completed(RoutingRejectionReason reason) {
    return "completion " + std::to_string(foundation::rawValue(reason));
  }
};

TEST_F(NavigationFunctionsTest, NavigateToRouteFillsTheScreenAndNavigatorLevels) {
  startOnHome();
  // The two flags land in the navigator's context: the first, true, under MakeKeyAndOrderFront,
  // and the second, false, under ShowWindowInFrontOfOtherAppsKey. The dictionary with "item" goes
  // to the screen instead.
  modulekit::navigate("First/Details", AnyDictionary{{"item", 7}}, std::nullopt, true, false, completion());
  settle();
  EXPECT_TRUE(journaled(completed(RoutingRejectionReason::resigned)));
  auto main = router()->navigator(kMain);
  ASSERT_EQ(main->activeRoute(), "First/Details");
  EXPECT_EQ(std::any_cast<int>(screen()->routingContextData()->at("item")), 7);
  EXPECT_EQ(main->titleBarController()->routingContextData(), std::nullopt);

  // Exactly three entries; no transition is an empty value.
  auto level = *main->routingContextData();
  ASSERT_EQ(level.size(), 3u);
  // at() throws for a missing key, so this shows that the key is stored with an empty value rather
  // than left out.
  EXPECT_FALSE(level.at(WindowTransitionOptionsKey).has_value());
  EXPECT_FALSE(modulekit::navigatorContextFlag(level, ShowWindowInFrontOfOtherAppsKey));
  EXPECT_TRUE(modulekit::navigatorContextFlag(level, MakeKeyAndOrderFront));
  // The last recorded activation carries the same false that was passed for showing the window in
  // front of other apps.
  EXPECT_EQ(appkit::Application::shared()->activations().back(), false);
}

// Each form of transition reaches the navigator; no transition leaves the navigator's default to apply,
// exactly as a request without the key does.
TEST_F(NavigationFunctionsTest, TransitionFormsReachTheNavigator) {
  // The closures choose different argument types for the transition, from a plain nullopt to typed
  // empty optionals, a Transition and a preset. An empty expected value means that no override may
  // be found in the navigator's context.
  struct Case {
    const char* label;
    std::function<void()> navigate;
    std::optional<Transition> expected;
  };
  const std::vector<Case> cases = {
      {"none", [] { modulekit::navigate("First/Details", AnyDictionary{}, std::nullopt, false, false); }, std::nullopt},
      {"no transition value",
       [] { modulekit::navigate("First/Details", AnyDictionary{}, std::optional<Transition>(), false, false); },
       std::nullopt},
      {"no preset",
       [] { modulekit::navigate("First/Details", AnyDictionary{}, std::optional<TransitionOptions>(), false, false); },
       std::nullopt},
      {"transition",
       [] { modulekit::navigate("First/Details", AnyDictionary{}, Transition::noTransition(), false, false); },
       Transition::noTransition()},
      {"preset",
       [] { modulekit::navigate("First/Details", AnyDictionary{}, TransitionOptions::slideLeft, false, false); },
       Transition(TransitionOptions::slideLeft)},
  };

  // What the navigator does for a request that carries no transition key at all.
  startOnHome();
  // Drops the animations of the start-up, so the baseline holds only the move from First/Home to
  // First/Details.
  appkit::AnimationDriver::shared().clearLog();
  modulekit::navigate(modulekit::NavigationContext::withRoute("First/Details"));
  settle();
  const auto byDefault = animations();
  // With an empty baseline, the comparison below would also pass when nothing was animated.
  ASSERT_FALSE(byDefault.empty());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Goes back to First/Home so that each case repeats the move measured for the baseline. The
    // log is cleared after this step settles, or the return trip would be counted too.
    modulekit::navigate(modulekit::NavigationContext::withRoute("First/Home"));
    settle();
    appkit::AnimationDriver::shared().clearLog();
    c.navigate();
    settle();
    auto main = router()->navigator(kMain);
    ASSERT_EQ(main->activeRoute(), "First/Details");
    EXPECT_EQ(modulekit::navigatorContextTransition(main->routingContextData()), c.expected);
    if (!c.expected) {
      EXPECT_EQ(animations(), byDefault);
    }
  }
}

TEST_F(NavigationFunctionsTest, NavigateBackAndCanGoBack) {
  startOnHome();
  EXPECT_FALSE(modulekit::canGoBack(kMain));
  // An identifier that no navigator was opened under gives false rather than an error.
  EXPECT_FALSE(modulekit::canGoBack("never.opened"));
  modulekit::navigate("First/Details", AnyDictionary{}, std::nullopt, false, false);
  settle();
  EXPECT_TRUE(modulekit::canGoBack(kMain));

  // The dictionary passed when going back ends up in the navigator's context, not the screen's, as
  // the check on "from" shows. One step forward and one back leaves no history, so canGoBack() is
  // false again.
  modulekit::navigateBack(kMain, AnyDictionary{{"from", std::string("back")}}, completion());
  settle();
  EXPECT_TRUE(journaled(completed(RoutingRejectionReason::resigned)));
  auto main = router()->navigator(kMain);
  EXPECT_EQ(main->activeRoute(), "First/Home");
  EXPECT_EQ(std::any_cast<std::string>(main->routingContextData()->at("from")), "back");
  EXPECT_FALSE(modulekit::canGoBack(kMain));
}

TEST_F(NavigationFunctionsTest, OpenOrActivateMainWindowOpensItOrBringsItFront) {
  // Starts the host without going to a screen, so the first call has to open the main window
  // itself.
  start();
  auto services = modulekit::ModuleManager::current();
  modulekit::openOrActivateMainWindow(services, completion());
  settle();
  auto main = router()->navigator(kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->activeRoute(), "First/Home");
  EXPECT_TRUE(journaled(completed(RoutingRejectionReason::resigned)));
  EXPECT_TRUE(main->window()->isKeyWindow());
  EXPECT_EQ(appkit::Application::shared()->activations().back(), true);

  // Open on another screen: that screen comes to the front, merged, without a completion.
  modulekit::navigate("First/Details", AnyDictionary{}, std::nullopt, false, false);
  settle();
  // Hides the window and empties both records, so that visibility, the single activation and the
  // empty journal below can only result from the second call.
  main->window()->orderOut();
  journal.clear();
  appkit::Application::shared()->clearActivations();
  modulekit::openOrActivateMainWindow(services, completion());
  settle();
  EXPECT_EQ(main->activeRoute(), "First/Details");
  EXPECT_TRUE(main->window()->isVisible());
  EXPECT_EQ(appkit::Application::shared()->activations(), (std::vector<bool>{true}));
  EXPECT_TRUE(journal.empty());
}

TEST_F(NavigationFunctionsTest, LookupsFindOnlyOpenReuseNavigators) {
  startOnHome();
  modulekit::navigate(modulekit::NavigationContext::withRoute("First/Alert"));
  settle();
  ASSERT_EQ(router()->oneShotNavigators().size(), 1u);
  // This navigator is kept in the router's one-shot list. Its window is visible, yet looking it up
  // as "first.alert" finds nothing.
  auto alert = router()->oneShotNavigators()[0];
  EXPECT_TRUE(alert->window()->isVisible());

  EXPECT_EQ(modulekit::navigator(kMain), router()->navigator(kMain));
  EXPECT_EQ(modulekit::navigator("first.alert"), nullptr);
  EXPECT_EQ(modulekit::navigator("second.window"), nullptr);

  auto mainWindow = modulekit::navigator(kMain)->window();
  auto sheet = appkit::Window::create(appkit::Rect(0, 0, 200, 100));
  EXPECT_FALSE(modulekit::isSheetAttached(kMain));
  mainWindow->beginSheet(sheet);
  EXPECT_TRUE(modulekit::isSheetAttached(kMain));
  // The alert's window now does have a sheet, but the answer stays false because the query goes by
  // identifier and cannot find a one-shot navigator.
  alert->window()->beginSheet(appkit::Window::create());
  EXPECT_FALSE(modulekit::isSheetAttached("first.alert"));
  EXPECT_FALSE(modulekit::isSheetAttached("nowhere"));
  mainWindow->endSheet(sheet);
  EXPECT_FALSE(modulekit::isSheetAttached(kMain));
}

TEST_F(NavigationFunctionsTest, CloseNavigatorAsksTheScreenUnlessToldNotTo) {
  startOnHome();
  modulekit::navigate(modulekit::NavigationContext::withRoute("Second/Page"));
  settle();
  auto second = screen("second.window");
  ASSERT_NE(second, nullptr);
  // Makes the screen refuse to give up its place, so a close that asks it must fail.
  second->resigns = false;

  modulekit::closeNavigator("second.window");
  settle();
  EXPECT_NE(modulekit::navigator("second.window"), nullptr);
  EXPECT_TRUE(journaled("Second/Page.vetoes"));

  journal.clear();
  // The result is checked without settle(), so this form has to finish closing before it returns.
  // The screen would still refuse, but no veto is journaled because it is not asked.
  modulekit::closeNavigator("second.window", NavigatorCloseOptions::ignoreNavigatorShouldClose);
  EXPECT_EQ(modulekit::navigator("second.window"), nullptr);
  EXPECT_FALSE(journaled("Second/Page.vetoes"));

  // Closing a navigator that is already closed, or an identifier never used, has no effect, and
  // the main navigator stays open.
  modulekit::closeNavigator("second.window", NavigatorCloseOptions::ignoreNavigatorShouldClose);
  modulekit::closeNavigator("nowhere");
  EXPECT_NE(modulekit::navigator(kMain), nullptr);
}

TEST(NavigatorCloseOptionsTest, OneMember) {
  EXPECT_EQ(NavigatorCloseOptions::ignoreNavigatorShouldClose.rawValue, 1u);
  // A default-constructed value has no option set; combining it with the member by | adds that
  // option.
  EXPECT_FALSE(NavigatorCloseOptions{}.contains(NavigatorCloseOptions::ignoreNavigatorShouldClose));
  EXPECT_TRUE((NavigatorCloseOptions{} | NavigatorCloseOptions::ignoreNavigatorShouldClose)
                  .contains(NavigatorCloseOptions::ignoreNavigatorShouldClose));
}

TEST(NavigationFunctionsDeathTest, EveryEntryPointNeedsAStartedManager) {
  // A plain TEST is used so that no fixture starts the manager. The (void) casts discard results
  // that do not matter here.
  const std::vector<std::pair<const char*, std::function<void()>>> entryPoints = {
      {"navigate with data", [] { modulekit::navigate(modulekit::NavigationContext::withRoute("a")); }},
      {"navigate to route", [] { modulekit::navigate("a", std::nullopt, std::nullopt, false, false); }},
      {"navigate back", [] { modulekit::navigateBack(kMain, std::nullopt); }},
      {"can go back", [] { (void)modulekit::canGoBack(kMain); }},
      {"open main window", [] { modulekit::openOrActivateMainWindow(nullptr); }},
      {"navigator", [] { (void)modulekit::navigator(kMain); }},
      {"sheet", [] { (void)modulekit::isSheetAttached(kMain); }},
      {"close", [] { modulekit::closeNavigator(kMain); }},
  };
  for (const auto& [label, call] : entryPoints) {
    SCOPED_TRACE(label);
    // Each call runs in a child process, so its fatal error ends only that child and the loop goes
    // on to the next entry point.
    EXPECT_DEATH(call(), "Fatal error: Navigation requested before the module manager was started");
  }
}

}  // namespace
