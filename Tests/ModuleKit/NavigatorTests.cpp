/*
 * Exercises navigators on a simulated platform: showing and replacing screens, animating the
 * change, closing windows and switching the application between regular and agent mode. Screens,
 * notification observers and test delegates write to one journal, so a single comparison checks
 * the order of hooks and notifications across objects. A test usually shows a first screen, clears
 * the logs, sends a second request and then either pumps the main loop until the navigator is free
 * or finishes animations by hand. Process-wide state is set up before each test and put back
 * afterwards; the agent mode tests also start a module manager.
 */
#include "ModuleKit/Navigator.h"

#include <gtest/gtest.h>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Router.h"
#include "Platform/AppKit/Accessibility.h"
#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/Number.h"
#include "Tests/ModuleKit/Fixtures/FixtureModules.h"
#include "Tests/ModuleKit/Fixtures/ProcessStateGuard.h"
#include "Tests/ModuleKit/NavigationFixtures.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using appkit::AnimationDriver;
using appkit::AnimationRecord;
using foundation::AnyDictionary;
using foundation::Number;
using modulekit::Animation;
using modulekit::NavigationContext;
using modulekit::NavigatorTransitionTypes;
using modulekit::Transition;
using navigationtests::Journal;
using navigationtests::RecordingScreen;
using navigationtests::TestNavigator;
namespace NavigatorContext = modulekit::NavigatorContext;

// Throws if the key is absent or its value is not exactly a std::string, so a malformed
// notification fails the test instead of adding a wrong journal entry.
std::string text(const foundation::Notification& note, modulekit::NotificationKey key) {
  return std::any_cast<std::string>(note.userInfo->at(key));
}

// Journals every navigator notification and drives the platform from a known state.
class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The guard is taken before any shared state is changed and given back last in TearDown.
    processState_.emplace();
    appkit::AccessibilityLog::shared().clear();
    auto app = appkit::Application::shared();
    app->clearActivations();
    app->setUserInterfaceLayoutDirection(appkit::UserInterfaceLayoutDirection::leftToRight);
    app->setActivationPolicy(appkit::ActivationPolicy::regular);
    auto center = foundation::NotificationCenter::defaultCenter();
    // The callback captures the fixture, so its token is kept and removed in TearDown before the
    // fixture goes away.
    observers_.push_back(center->addObserver(
        modulekit::activeRouteDidChangeNotification, nullptr, nullptr, [this](const foundation::Notification& note) {
          // A change from A to B reads "route A->B of tests.navigator"; a first screen has nothing
          // before the arrow, as in "route ->A of tests.navigator".
          journal.push_back("route " + text(note, modulekit::NotificationKey::oldRoute) + "->" +
                            text(note, modulekit::NotificationKey::newRoute) + " of " +
                            text(note, modulekit::NotificationKey::navigatorID));
        }));
    observers_.push_back(center->addObserver(
        modulekit::navigatorWillClose, nullptr, nullptr, [this](const foundation::Notification& note) {
          journal.push_back("navigatorWillClose " + text(note, modulekit::NotificationKey::navigatorID));
        }));
  }

  void TearDown() override {
    auto center = foundation::NotificationCenter::defaultCenter();
    // Observers go first, so that nothing done by the following resets can write to this fixture's
    // journal.
    for (const auto& observer : observers_) center->removeObserver(observer);
    AnimationDriver::shared().reset();
    processState_.reset();
  }

  // Each navigator gets a shared data storage of its own but the fixture's common services object,
  // which tests can compare by identity.
  std::shared_ptr<TestNavigator> makeNavigator(const std::string& identifier = "tests.navigator") {
    return std::make_shared<TestNavigator>(services, modulekit::SharedDataStorage::create(), identifier);
  }

  // The depth decides the direction a transition delegate is asked for. The screen keeps a pointer
  // to the fixture's journal, so it must not call its hooks after the fixture is gone.
  std::shared_ptr<RecordingScreen> screen(const std::string& route, int depth = 0) {
    return std::make_shared<RecordingScreen>(services, route, depth, &journal);
  }

  // By default the request carries no navigator dictionary at all, which differs from an empty one
  // when a request is assigned.
  static NavigationContext request(const std::string& route,
                                   modulekit::ContextDictionary navigatorContext = std::nullopt) {
    auto context = NavigationContext::withRoute(route);
    context.navigatorContext = std::move(navigatorContext);
    return context;
  }

  // A transition put under this key takes precedence over the transition delegate and the default.
  static NavigationContext requestWith(const std::string& route, const Transition& transition) {
    return request(route, AnyDictionary{{NavigatorContext::WindowTransitionOptionsKey, transition}});
  }

  // Shows `first`, then clears the journal, the animation log and the activations.
  void showFirst(const std::shared_ptr<TestNavigator>& navigator, const std::shared_ptr<RecordingScreen>& first) {
    // A first screen ends without an animation when the application is regular, so the logs can be
    // cleared straight afterwards, without pumping.
    navigator->navigateTo(first, request(first->associatedRoute()));
    journal.clear();
    AnimationDriver::shared().clearLog();
    appkit::Application::shared()->clearActivations();
  }

  // Tests tell whether a screen is in place by comparing its view's superview with this view.
  const std::shared_ptr<appkit::View>& container(const std::shared_ptr<TestNavigator>& navigator) {
    return navigator->contentModuleController()->view();
  }

  std::shared_ptr<navigationtests::EmptyServices> services = std::make_shared<navigationtests::EmptyServices>();
  // Shared by the screens and the observers; this is what makes their relative order visible.
  Journal journal;

 private:
  std::vector<foundation::NotificationCenter::ObserverToken> observers_;
  // Optional so that TearDown can end the guard at a chosen point instead of leaving it to the
  // fixture's destructor.
  std::optional<hostfixture::ProcessStateGuard> processState_;
};

TEST_F(NavigatorTest, FirstScreenIsShownAtOnceAndTheWindowPlacedEvenWithoutTheFrontFlag) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  // The flag is explicitly false, yet the window must still become key and be centred, because a
  // window showing its first screen has not been placed before.
  navigator->navigateTo(first, request("A", AnyDictionary{{NavigatorContext::MakeKeyAndOrderFront, Number(false)}}));

  // The route is announced before the screen is added, and there are no removal hooks because no
  // screen was shown before.
  EXPECT_EQ(journal, (Journal{"route ->A of tests.navigator", "A.willAdd", "A.didEnd"}));
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_EQ(navigator->activeRoute(), "A");
  EXPECT_EQ(navigator->activeViewController(), first);
  EXPECT_EQ(first->associatedNavigator(), navigator);
  EXPECT_EQ(first->parent(), navigator->contentModuleController());
  EXPECT_EQ(first->view()->superview(), container(navigator));
  EXPECT_EQ(container(navigator)->constraints().size(), 4u);

  const auto& window = navigator->window();
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(window->centerCount(), 1);
  EXPECT_EQ(window->delegate(), navigator);
  // One activation, with false, since the request lacks the key for showing the window in front of
  // other applications.
  EXPECT_EQ(appkit::Application::shared()->activations(), (std::vector<bool>{false}));
  EXPECT_TRUE(AnimationDriver::shared().log().empty());
  // SetUp cleared this log, so the single entry belongs to this navigation: focus moves to the new
  // screen's view.
  const auto& posted = appkit::AccessibilityLog::shared().entries();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].element.lock(), first->view());
  EXPECT_EQ(posted[0].notification, appkit::kAccessibilityFocusedUIElementChangedNotification);
}

// A later screen: one route notification before anything moves, the old screen's hooks around the new
// one's, busy until the transition ends, and the window brought to the front only then.
TEST_F(NavigatorTest, LaterScreenIsBusyUntilItsTransitionEnds) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  auto second = screen("B", 1);
  showFirst(navigator, first);
  // Switched on after the first screen is up, so the change to B stays pending until finishAll().
  AnimationDriver::shared().setMode(AnimationDriver::Mode::manual);
  // The first screen has already brought the window forward, so later checks compare with this
  // baseline and not with zero.
  int fronted = navigator->window()->makeKeyAndOrderFrontCount();

  navigator->navigateTo(second, request("B", AnyDictionary{{NavigatorContext::MakeKeyAndOrderFront, Number(true)},
                                                           {NavigatorContext::ShowWindowInFrontOfOtherAppsKey, true}}));
  EXPECT_EQ(journal, (Journal{"route A->B of tests.navigator", "A.willRemove", "B.willAdd"}));
  EXPECT_TRUE(navigator->isBusy());
  // While busy the two disagree on purpose: the route is already the new one, but the active
  // controller remains the old screen until the transition ends.
  EXPECT_EQ(navigator->activeRoute(), "B");
  EXPECT_EQ(navigator->activeViewController(), first);
  EXPECT_EQ(second->parent(), navigator->contentModuleController());
  EXPECT_EQ(navigator->window()->makeKeyAndOrderFrontCount(), fronted);
  // Activating the application does not wait for the transition, unlike ordering the window to the
  // front, whose count is still unchanged.
  EXPECT_EQ(appkit::Application::shared()->activations(), (std::vector<bool>{true}));

  AnimationDriver::shared().finishAll();
  // Both closing hooks run at the end, the old screen's before the new one's.
  EXPECT_EQ(journal,
            (Journal{"route A->B of tests.navigator", "A.willRemove", "B.willAdd", "A.didRemove", "B.didEnd"}));
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_EQ(navigator->activeViewController(), second);
  EXPECT_EQ(second->associatedNavigator(), navigator);
  // The old screen is fully detached: no navigator, no parent controller and no superview.
  EXPECT_EQ(first->associatedNavigator(), nullptr);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(navigator->window()->makeKeyAndOrderFrontCount(), fronted + 1);
}

TEST_F(NavigatorTest, ContextsAreAssignedForANewScreenAndMergedOrAssignedForTheShownOne) {
  auto navigator = makeNavigator();
  // The title bar has to be in place before the first navigation, which loads the window and
  // passes the services on.
  navigator->titleBar = std::make_shared<navigationtests::RecordingTitleBar>();
  auto first = screen("A");
  // Three levels are filled separately: "n" for the navigator, "a" and "b" for the screen, "t" for
  // the title bar.
  auto context = request("A", AnyDictionary{{"n", 1}});
  context.viewControllerContext = AnyDictionary{{"a", 1}, {"b", 1}};
  context.titleBarContext = AnyDictionary{{"t", 1}};
  navigator->navigateTo(first, context);
  EXPECT_EQ(first->routingContextData()->size(), 2u);
  EXPECT_EQ(navigator->titleBar->routingContextData()->size(), 1u);
  EXPECT_EQ(navigator->titleBar->sharedServices(), services) << "handed over when the window loaded";
  EXPECT_EQ(std::any_cast<int>(navigator->routingContextData()->at("n")), 1);
  journal.clear();

  // Merge: the screen's keys combine, the title bar's level is cleared by none, the navigator's assigned.
  auto merge = request("A");
  merge.viewControllerContext = AnyDictionary{{"a", 2}, {"c", 3}};
  // With true the request is merged into the shown screen. {a:1, b:1} and {a:2, c:3} give {a:2,
  // b:1, c:3}: the request wins on shared keys, and keys it lacks survive.
  navigator->navigate(merge, true);
  const auto merged = *first->routingContextData();
  EXPECT_EQ(merged.size(), 3u);
  EXPECT_EQ(std::any_cast<int>(merged.at("a")), 2);
  EXPECT_EQ(std::any_cast<int>(merged.at("b")), 1);
  EXPECT_EQ(std::any_cast<int>(merged.at("c")), 3);
  EXPECT_FALSE(navigator->titleBar->routingContextData());
  EXPECT_FALSE(navigator->routingContextData());

  // A level of none takes the request's dictionary.
  auto fill = request("A");
  // An empty dictionary is not the same as none: merging it changes nothing, so the three keys
  // from the previous step remain.
  fill.viewControllerContext = AnyDictionary{};
  fill.titleBarContext = AnyDictionary{{"t", 2}};
  navigator->navigate(fill, true);
  EXPECT_EQ(first->routingContextData()->size(), 3u);
  EXPECT_EQ(std::any_cast<int>(navigator->titleBar->routingContextData()->at("t")), 2);

  // Assign: exactly what the request holds, none included.
  navigator->navigate(request("A"), false);
  // With false nothing is combined, so a request without dictionaries also removes the ones set
  // earlier.
  EXPECT_FALSE(first->routingContextData());
  EXPECT_FALSE(navigator->titleBar->routingContextData());
  EXPECT_TRUE(journal.empty()) << "the shown screen stays: no route change, no hooks";
}

TEST_F(NavigatorTest, ApplyingARequestActivatesAndBringsTheWindowFrontOnlyForTrueBools) {
  auto navigator = makeNavigator();
  // Also clears the activations, so the list checked at the end covers just the two requests
  // below.
  showFirst(navigator, screen("A"));
  const auto& window = navigator->window();
  int fronted = window->makeKeyAndOrderFrontCount();
  // The string "true" does not count as a bool, so the window is not brought forward, while
  // Number(true) under the other key does count and activates with true.
  navigator->navigate(request("A", AnyDictionary{{NavigatorContext::MakeKeyAndOrderFront, std::string("true")},
                                                 {NavigatorContext::ShowWindowInFrontOfOtherAppsKey, Number(true)}}),
                      true);
  EXPECT_EQ(window->makeKeyAndOrderFrontCount(), fronted);
  navigator->navigate(request("A", AnyDictionary{{NavigatorContext::MakeKeyAndOrderFront, Number(true)}}), true);
  EXPECT_EQ(window->makeKeyAndOrderFrontCount(), fronted + 1);
  // The first request activated with true; the second has no such key and activated with false.
  EXPECT_EQ(appkit::Application::shared()->activations(), (std::vector<bool>{true, false}));
}

// Chooses no animation and records the change types it is asked for; may perform changes itself.
class RecordingTransitionDelegate : public modulekit::NavigatorTransitionDelegate {
 public:
  std::vector<NavigatorTransitionTypes> types;
  // While false, performTransition declines and the navigator carries out the change itself.
  bool performs = false;
  // One entry for each change performed here: false when there was no previous screen, true
  // otherwise.
  std::vector<bool> performedWithPrevious;
  // Kept instead of called, so the test decides when, and how often, the change is reported as
  // finished.
  std::function<void()> completion;

  // Asked for only when the request brings no usable transition. Answering with no animation lets
  // a series of navigations run without pumping.
  Transition transitionAnimation(NavigatorTransitionTypes type) override {
    types.push_back(type);
    return Transition::noTransition();
  }
  bool performTransition(const std::shared_ptr<modulekit::Navigator>& navigator,
                         const std::shared_ptr<modulekit::ViewControllerBase>& from,
                         const std::shared_ptr<modulekit::ViewControllerBase>& to, const Transition& transition,
                         const std::function<void()>& done) override {
    if (!performs) return false;
    performedWithPrevious.push_back(from != nullptr);
    // The first screen has nothing to replace, so it must arrive here with no transition, whatever
    // the delegate might have chosen.
    if (!from) {
      EXPECT_EQ(transition, Transition::noTransition());
    }
    auto content = navigator->contentModuleController()->view();
    // The new view goes in before the old one leaves. No constraints are added, which lets a test
    // tell this path from the navigator's own installation.
    content->addSubview(to->view());
    if (from) from->view()->removeFromSuperview();
    completion = done;
    return true;
  }
};

TEST_F(NavigatorTest, TransitionComesFromTheRequestElseTheDelegateByDepthElseTheDefault) {
  auto navigator = makeNavigator();
  auto delegate = std::make_shared<RecordingTransitionDelegate>();
  navigator->setTransitionDelegate(delegate);
  // Depths run 1, 2, 2, 0. The first screen counts as replace, 1 to 2 is forward, 2 to 2 is
  // replace again and 2 to 0 is backward.
  navigator->navigateTo(screen("A", 1), request("A"));
  navigator->navigateTo(screen("B", 2), request("B"));
  navigator->navigateTo(screen("C", 2), request("C"));
  navigator->navigateTo(screen("D", 0), request("D"));
  EXPECT_EQ(delegate->types, (std::vector<NavigatorTransitionTypes>{
                                 NavigatorTransitionTypes::replace, NavigatorTransitionTypes::forward,
                                 NavigatorTransitionTypes::replace, NavigatorTransitionTypes::backward}));
  EXPECT_FALSE(navigator->isBusy()) << "no animation: every change ended at once";

  // The request's transition wins; an empty value under its key does not count.
  navigator->navigateTo(screen("E"), requestWith("E", Transition::slideFrom(Animation::Subtype::left, 0.2,
                                                                            Animation::Function::linear())));
  // Still four: the delegate is not consulted when the request names a transition.
  EXPECT_EQ(delegate->types.size(), 4u);
  testsupport::pumpUntil([&] { return !navigator->isBusy(); });
  navigator->navigateTo(screen("F"),
                        request("F", AnyDictionary{{NavigatorContext::WindowTransitionOptionsKey, std::any()}}));
  // The key is present but its std::any is empty, so the choice falls back to the delegate, which
  // is asked a fifth time.
  EXPECT_EQ(delegate->types.size(), 5u);

  // Without a delegate: the default transition.
  delegate.reset();
  AnimationDriver::shared().clearLog();
  navigator->navigateTo(screen("G"), request("G"));
  testsupport::pumpUntil([&] { return !navigator->isBusy(); });
  bool sawDefault = false;
  // 0.6 seconds is the length of the default fade. The log was cleared just before, so such a
  // record can only come from showing G.
  for (const auto& record : AnimationDriver::shared().log()) sawDefault = sawDefault || record.duration == 0.6;
  EXPECT_TRUE(sawDefault);
}

// An animation record reduced to comparable values, without its view, so that expected sequences
// can be written as plain lists. Durations are compared exactly.
struct Step {
  AnimationRecord::Kind kind;
  double duration;
  std::optional<appkit::TransitionType> type;
  std::optional<appkit::TransitionSubtype> subtype;
  double opacity;
  friend bool operator==(const Step&, const Step&) = default;
};

// GoogleTest prints values through this operator when a comparison fails; -1 stands for a missing
// type or subtype.
std::ostream& operator<<(std::ostream& out, const Step& step) {
  return out << "{kind " << static_cast<int>(step.kind) << ", " << step.duration << " s, type "
             << (step.type ? static_cast<int>(*step.type) : -1) << ", subtype "
             << (step.subtype ? static_cast<int>(*step.subtype) : -1) << ", opacity " << step.opacity << "}";
}

// Returns the steps of one view in the order they were logged. Records of other views, and of
// views that no longer exist, are left out.
std::vector<Step> stepsOf(const std::shared_ptr<appkit::View>& view) {
  std::vector<Step> steps;
  for (const auto& r : AnimationDriver::shared().log()) {
    if (r.view.lock() != view) continue;
    // Opacity is kept for opacity animations alone and set to 0 for other kinds, so the expected
    // layer transitions need not state it.
    steps.push_back(
        {r.kind, r.duration, r.type, r.subtype, r.kind == AnimationRecord::Kind::opacity ? r.opacity : 0.0});
  }
  return steps;
}

TEST_F(NavigatorTest, EachTransitionAnimatesBothScreensAsItSays) {
  using Kind = AnimationRecord::Kind;
  using Platform = appkit::TransitionSubtype;
  using Subtype = Animation::Subtype;
  const auto linear = Animation::Function::linear();
  // A layer transition is expected as exactly one step, with the platform's own direction.
  auto layer = [](appkit::TransitionType type, std::optional<Platform> subtype, double duration) {
    return std::vector<Step>{{Kind::transition, duration, type, subtype, 0}};
  };
  struct Case {
    const char* name;
    Transition transition;
    appkit::UserInterfaceLayoutDirection direction;
    // Expected steps for the old screen and the new one; an empty list means that the screen must
    // not be animated at all.
    std::vector<Step> old;
    std::vector<Step> new_;
  };
  const auto ltr = appkit::UserInterfaceLayoutDirection::leftToRight;
  const auto rtl = appkit::UserInterfaceLayoutDirection::rightToLeft;
  // Left and right are mirrored when the layout runs right to left: a push from the right becomes
  // fromLeft, and sliding backward becomes fromRight. Top is unaffected. A fade takes two steps
  // per screen: one of 0.00001 seconds that sets the starting opacity, then the visible one of 0.6
  // seconds.
  const Case cases[] = {
      {"push from right", Transition::slideFrom(Subtype::right, 0.4, linear), ltr,
       layer(appkit::TransitionType::push, Platform::fromRight, 0.4),
       layer(appkit::TransitionType::push, Platform::fromRight, 0.4)},
      {"push from right, right to left", Transition::slideFrom(Subtype::right, 0.4, linear), rtl,
       layer(appkit::TransitionType::push, Platform::fromLeft, 0.4),
       layer(appkit::TransitionType::push, Platform::fromLeft, 0.4)},
      {"slide backward, right to left", Transition::slideBackward(0.5), rtl,
       layer(appkit::TransitionType::push, Platform::fromRight, 0.5),
       layer(appkit::TransitionType::push, Platform::fromRight, 0.5)},
      {"move in from top", Transition::moveInFrom(Subtype::top, 0.3, linear), rtl,
       layer(appkit::TransitionType::moveIn, Platform::fromTop, 0.3),
       layer(appkit::TransitionType::moveIn, Platform::fromTop, 0.3)},
      {"reveal from bottom", Transition::revealFrom(Subtype::bottom, 0.3, linear), ltr,
       layer(appkit::TransitionType::reveal, Platform::fromBottom, 0.3),
       layer(appkit::TransitionType::reveal, Platform::fromBottom, 0.3)},
      {"default fade",
       Transition::defaultTransition(),
       ltr,
       {{Kind::opacity, 0.00001, std::nullopt, std::nullopt, 1.0},
        {Kind::opacity, 0.6, std::nullopt, std::nullopt, 0.0}},
       {{Kind::opacity, 0.00001, std::nullopt, std::nullopt, 0.0},
        {Kind::opacity, 0.6, std::nullopt, std::nullopt, 1.0}}},
      {"only the new screen animates",
       Transition(std::nullopt, Animation::push(Subtype::left, 0.2, linear), {}),
       ltr,
       {},
       layer(appkit::TransitionType::push, Platform::fromLeft, 0.2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the request, because the direction is taken into account when the transition is
    // carried out.
    appkit::Application::shared()->setUserInterfaceLayoutDirection(c.direction);
    auto navigator = makeNavigator();
    auto first = screen("A");
    auto second = screen("B");
    // Clears the animation log, so the steps compared below belong to this case alone.
    showFirst(navigator, first);
    navigator->navigateTo(second, requestWith("B", c.transition));
    // Simultaneous mode: the new screen is in place at once, the old one leaves when the new one is in.
    EXPECT_EQ(second->view()->superview(), container(navigator));
    EXPECT_EQ(first->view()->superview(), container(navigator));
    testsupport::pumpUntil([&] { return !navigator->isBusy(); });
    EXPECT_EQ(stepsOf(first->view()), c.old);
    EXPECT_EQ(stepsOf(second->view()), c.new_);
    EXPECT_EQ(first->view()->superview(), nullptr);
    // The old view ends up hidden as well as removed, while the new one must be visible at full
    // opacity even after a fade that started it at 0.
    EXPECT_TRUE(first->view()->isHidden());
    EXPECT_FALSE(second->view()->isHidden());
    EXPECT_EQ(second->view()->layer()->opacity(), 1.0);
    EXPECT_EQ(second->view()->frame(), container(navigator)->bounds());
  }
}

// Separate mode: the old screen leaves, then the new one is put in the container, then the window fits
// it, then it enters; a window that already fits is not animated.
TEST_F(NavigatorTest, SeparateTransitionResizesTheWindowOnlyOnceTheNewScreenIsIn) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  auto second = screen("B");
  showFirst(navigator, first);
  const auto& window = navigator->window();
  // Kept to compare the top edge after the resize.
  auto before = window->frame();
  // The size the window has to adopt; it must be set before the request, as the transition reads
  // it on the way.
  second->view()->setFittingSize(appkit::Size{500, 400});
  // Manual mode lets the test stop between the stages instead of seeing just the final state.
  AnimationDriver::shared().setMode(AnimationDriver::Mode::manual);
  // Counts window resizes, which the driver logs as frame animations.
  auto frameChanges = [] {
    int count = 0;
    for (const auto& r : AnimationDriver::shared().log()) count += r.kind == AnimationRecord::Kind::frame ? 1 : 0;
    return count;
  };

  navigator->navigateTo(second, requestWith("B", Transition::preferences()));
  // At this point the new screen is both hidden and outside the container, so its layout cannot
  // influence the window while the old screen leaves.
  EXPECT_TRUE(second->view()->isHidden());
  EXPECT_EQ(second->view()->superview(), nullptr);
  EXPECT_EQ(first->view()->superview(), container(navigator));

  // Until the old screen has faded out, nothing happens to the new one or the window.
  while (first->view()->superview() != nullptr) {
    EXPECT_EQ(frameChanges(), 0);
    EXPECT_TRUE(stepsOf(second->view()).empty());
    // Ends one animation at a time, so the conditions above are checked between steps. The ASSERT
    // also stops the loop when nothing is left to finish, where it would otherwise spin forever.
    ASSERT_TRUE(AnimationDriver::shared().finishNext());
  }
  EXPECT_EQ(second->view()->superview(), container(navigator));
  ASSERT_EQ(frameChanges(), 1);
  // The resize is the latest record because the new screen's entrance has not begun. The reference
  // points into the log, so it is used before more animations are added.
  const auto& frameRecord = AnimationDriver::shared().log().back();
  EXPECT_EQ(frameRecord.frame.size, (appkit::Size{500, 400})) << "fitted to the new screen, not the old one";
  // The vertical axis points up, so keeping maxY while the height changes means that the origin
  // moves and the title bar stays where it was.
  EXPECT_EQ(frameRecord.frame.maxY(), before.maxY()) << "the top edge stays";
  EXPECT_TRUE(navigator->isBusy());

  AnimationDriver::shared().finishAll();
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_EQ(window->frame().size, (appkit::Size{500, 400}));
  // Two steps again: setting the starting opacity, then the fade itself.
  EXPECT_EQ(stepsOf(second->view()).size(), 2u) << "the new screen faded in after the resize";
  EXPECT_EQ(stepsOf(second->view()).back().duration, 0.15);
  EXPECT_FALSE(second->view()->isHidden());

  // A screen that fits the window as it is: no frame animation, shown right after the old one left.
  auto third = screen("C");
  // Equal to the window's present size, so there is nothing to resize.
  third->view()->setFittingSize(appkit::Size{500, 400});
  AnimationDriver::shared().clearLog();
  // Neither screen has an animation. Manual mode is still on, so being free right after the call
  // proves that nothing was left waiting in the driver.
  navigator->navigateTo(third, requestWith("C", Transition(std::nullopt, std::nullopt,
                                                           Transition::Options::separateTransitions |
                                                               Transition::Options::layoutWindowIfNeeded)));
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_EQ(frameChanges(), 0);
  EXPECT_EQ(third->view()->superview(), container(navigator));
  EXPECT_EQ(second->view()->superview(), nullptr);
}

TEST_F(NavigatorTest, SeparateTransitionWithoutResizeShowsTheNewScreenOnlyAfterTheOldOneLeft) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  auto second = screen("B");
  showFirst(navigator, first);
  AnimationDriver::shared().setMode(AnimationDriver::Mode::manual);
  // The 0.6 seconds are shared between the two halves when the screens do not overlap: 0.3 to fade
  // the old one out, then 0.3 to fade the new one in.
  navigator->navigateTo(second, requestWith("B", Transition::crossfade(0.6, Animation::Function::easeInOut(),
                                                                       Transition::Options::separateTransitions)));
  while (first->view()->superview() != nullptr) {
    EXPECT_TRUE(second->view()->isHidden());
    // No step may be logged for the new screen yet, not even the one that sets its starting
    // opacity.
    EXPECT_TRUE(stepsOf(second->view()).empty());
    ASSERT_TRUE(AnimationDriver::shared().finishNext());
  }
  EXPECT_EQ(stepsOf(first->view()).back().duration, 0.3);
  AnimationDriver::shared().finishAll();
  EXPECT_FALSE(navigator->isBusy());
  ASSERT_EQ(stepsOf(second->view()).size(), 2u);
  EXPECT_EQ(stepsOf(second->view()).back().duration, 0.3);
  EXPECT_FALSE(second->view()->isHidden());
}

TEST_F(NavigatorTest, NoTransitionChangesTheScreensAtOnce) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  auto second = screen("B");
  showFirst(navigator, first);
  // No pumping follows: the change must be complete when navigateTo returns, with the same hooks
  // in the same order as an animated one.
  navigator->navigateTo(second, requestWith("B", Transition::noTransition()));
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_EQ(navigator->activeViewController(), second);
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(journal,
            (Journal{"route A->B of tests.navigator", "A.willRemove", "B.willAdd", "A.didRemove", "B.didEnd"}));
}

// A delegate that carries the change out at once and looks at the new screen after it has reported.
class AtOnceTransitionDelegate : public modulekit::NavigatorTransitionDelegate {
 public:
  // Needs a previous screen: from is dereferenced without a check, so this delegate does not suit
  // a navigator's first navigation.
  bool performTransition(const std::shared_ptr<modulekit::Navigator>& navigator,
                         const std::shared_ptr<modulekit::ViewControllerBase>& from,
                         const std::shared_ptr<modulekit::ViewControllerBase>& to, const Transition&,
                         const std::function<void()>& done) override {
    navigator->contentModuleController()->view()->addSubview(to->view());
    from->view()->removeFromSuperview();
    // The owner may drop the animator inside this call. Reading the new screen afterwards works
    // only if the reference passed in outlives the animator.
    done();
    shownAfterwards = to->view()->superview() != nullptr;
    return true;
  }
  bool shownAfterwards = false;
};

// An owner may let go of the animator from the completion; a change that ends inside `run` must not
// touch the animator (nor what it holds) after that.
TEST_F(NavigatorTest, AnimatorLetGoByItsCompletionIsNotTouchedAfterIt) {
  using Options = Transition::Options;
  // The cases cover the routes by which a change can end inside run: both modes, the window check
  // that finds nothing to do, and a delegate that reports at once.
  struct Case {
    const char* name;
    Transition transition;
    bool delegatePerforms;
  };
  const Case cases[] = {
      {"simultaneous", Transition::noTransition(), false},
      {"separate", Transition(std::nullopt, std::nullopt, Options::separateTransitions), false},
      {"separate, window already fits",
       Transition(std::nullopt, std::nullopt, Options::separateTransitions | Options::layoutWindowIfNeeded), false},
      {"delegate", Transition::noTransition(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto navigator = makeNavigator();
    auto first = screen("A");
    auto second = screen("B");
    showFirst(navigator, first);
    auto delegate = std::make_shared<AtOnceTransitionDelegate>();
    if (c.delegatePerforms) navigator->setTransitionDelegate(delegate);
    // The animator is driven directly, not through navigateTo, so the test owns it and can release
    // it at the critical moment.
    auto animator = modulekit::MKTransitionAnimator::create(navigator, first, second);
    std::weak_ptr<modulekit::MKTransitionAnimator> watched = animator;
    int completions = 0;
    // A plain pointer adds no owner, so the reset in the completion drops the test's last
    // reference while run is still executing.
    auto* running = animator.get();
    running->run(c.transition, [&] {
      ++completions;
      animator.reset();
    });
    // Checked without pumping: each of these changes has to finish before run returns. The
    // completion also refers to local variables, which relies on that.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(second->view()->superview(), container(navigator));
    EXPECT_EQ(first->view()->superview(), nullptr);
    // Set by the delegate alone, so it must stay false in the cases where the animator does the
    // work.
    EXPECT_EQ(delegate->shownAfterwards, c.delegatePerforms);
  }
}

TEST_F(NavigatorTest, DelegatePerformingTheChangeEndsItOnceHoweverOftenItReports) {
  auto navigator = makeNavigator();
  auto delegate = std::make_shared<RecordingTransitionDelegate>();
  delegate->performs = true;
  navigator->setTransitionDelegate(delegate);
  auto first = screen("A");
  navigator->navigateTo(first, request("A"));
  EXPECT_TRUE(container(navigator)->constraints().empty()) << "the delegate installed the first screen itself";
  // The delegate has merely stored its completion, yet the navigator is free: a first screen does
  // not wait for the report.
  EXPECT_FALSE(navigator->isBusy());

  journal.clear();
  auto second = screen("B");
  navigator->navigateTo(second, request("B"));
  EXPECT_TRUE(navigator->isBusy());
  ASSERT_TRUE(delegate->completion);
  // A copy keeps the callback callable twice, independently of what happens to the delegate's
  // member.
  auto completion = delegate->completion;
  completion();
  // The repeated report must have no effect, which shows in the journal as a single A.didRemove
  // and a single B.didEnd.
  completion();
  EXPECT_EQ(delegate->performedWithPrevious, (std::vector<bool>{false, true}));
  EXPECT_EQ(journal,
            (Journal{"route A->B of tests.navigator", "A.willRemove", "B.willAdd", "A.didRemove", "B.didEnd"}));
  EXPECT_FALSE(navigator->isBusy());
}

class RecordingRouter : public modulekit::NavigatorDelegate {
 public:
  explicit RecordingRouter(Journal* journal) : journal_(journal) {}
  // Stands for the router's ownership of an open navigator. Tests that keep their own pointer
  // leave it null.
  std::shared_ptr<modulekit::Navigator> held;
  void navigatorWillClose(const std::shared_ptr<modulekit::Navigator>& navigator) override {
    // The identifier is read before the reference is dropped, since the navigator may have no
    // other owner by then.
    journal_->push_back("router forgets " + navigator->navigatorID());
    held.reset();  // the router lets go of its last reference here
  }

 private:
  // Not owned; it belongs to the fixture, which outlives the router.
  Journal* journal_;
};

TEST_F(NavigatorTest, ScreenVetoHoldsTheWindowOpenUntilItResumes) {
  auto router = std::make_shared<RecordingRouter>(&journal);
  std::weak_ptr<TestNavigator> weakNavigator;
  std::shared_ptr<RecordingScreen> first = screen("A");
  std::shared_ptr<appkit::Window> window;
  {
    // The local pointer ends with this block, leaving the router as the owner. The window is kept
    // separately so that it can be inspected after the navigator has gone.
    auto navigator = makeNavigator();
    weakNavigator = navigator;
    navigator->setNavigatorDelegate(router);
    router->held = navigator;
    showFirst(navigator, first);
    window = navigator->window();
  }
  first->resigns = false;
  window->performClose();
  EXPECT_TRUE(window->isVisible());
  // The refused close is not lost: the screen receives a context that can repeat it later.
  ASSERT_NE(first->heldContext, nullptr);
  EXPECT_EQ(first->heldContext->reason(), modulekit::RejectedNavigationContextReasons::windowClose{});
  EXPECT_EQ(journal, (Journal{"A.canResign"}));

  // The resumed close asks the screen again, so it has to agree now or the window would stay open
  // once more.
  first->resigns = true;
  first->heldContext->resume();
  // Resuming twice must close once. The journal therefore has two canResign entries, one for the
  // original close and one for the first resume, not three.
  first->heldContext->resume();
  testsupport::pumpUntil([&] { return window->isClosed(); });
  // Lets blocks still queued on the main loop run, so that references they hold are gone before
  // the navigator is checked.
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(journal, (Journal{"A.canResign", "A.canResign", "router forgets tests.navigator",
                              "navigatorWillClose tests.navigator"}));
  EXPECT_TRUE(weakNavigator.expired()) << "released once its close handling returned";
}

TEST_F(NavigatorTest, SheetsHangFromTheTopEdgeOfTheShownScreen) {
  auto navigator = makeNavigator();
  auto first = screen("A");
  showFirst(navigator, first);
  // The screen's top edge is at 0 + 480, so the expected attachment rectangle is 640 wide, starts
  // at y 480 and has no height.
  first->view()->setFrame(appkit::Rect(0, 0, 640, 480));
  auto sheet = appkit::Window::create(appkit::Rect(0, 0, 200, 100));
  navigator->window()->beginSheet(sheet);
  EXPECT_EQ(navigator->window()->sheetAttachmentRect(), appkit::Rect(0, 480, 640, 0));
  EXPECT_EQ(navigator->window()->attachedSheet(), sheet);
}

TEST_F(NavigatorTest, CanBeDestroyedWhenForcedHideableOrMiniaturized) {
  struct Case {
    bool forced, canHide, miniaturized, expected;
  };
  // The values are forced, canHide, miniaturized and the expected answer. One true condition is
  // enough, and with none the navigator has to stay.
  for (const auto& c : {Case{false, true, false, true}, Case{true, false, false, true}, Case{false, false, true, true},
                        Case{false, false, false, false}}) {
    auto navigator = makeNavigator();
    navigator->forced = c.forced;
    // Set explicitly in each case, so the result does not depend on the window's initial setting.
    navigator->window()->setCanHide(c.canHide);
    if (c.miniaturized) navigator->window()->miniaturize();
    EXPECT_EQ(navigator->canDestroy(), c.expected);
  }
}

TEST_F(NavigatorTest, WindowComesFromTheInterfaceFileNamedAfterTheClass) {
  auto navigator = makeNavigator();
  EXPECT_EQ(navigator->className(), "navigationtests.TestNavigator");
  // The module prefix up to the dot is dropped: "navigationtests.TestNavigator" looks for the file
  // "TestNavigator".
  EXPECT_EQ(navigator->windowNibName(), "TestNavigator");
  EXPECT_EQ(navigator->routeUsage(), modulekit::RouteUsageType::reuse);
  EXPECT_EQ(navigator->window()->frame(), appkit::Window::defaultFrame()) << "no such file: the defaults";
}

using NavigatorDeathTest = NavigatorTest;

TEST_F(NavigatorDeathTest, DerivedNavigatorsThatBreakTheContractStopTheProcess) {
  // No screen has been shown, so applying a request, placing a sheet and deciding about closing
  // each lack what they need.
  auto navigator = makeNavigator();
  // EXPECT_DEATH runs its statement in a child process, so the navigator here is unchanged and can
  // be used for the next checks.
  EXPECT_DEATH(navigator->navigate(request("A"), true),
               "Fatal error: Navigator tests.navigator cannot apply a request");
  EXPECT_DEATH(navigator->window()->beginSheet(appkit::Window::create()), "cannot position a sheet");
  EXPECT_DEATH(navigator->window()->performClose(), "cannot decide whether its window closes");
  auto bare = makeNavigator("tests.bare");
  // Makes the navigator report no content controller, without which a screen cannot be installed.
  bare->withoutContent = true;
  EXPECT_DEATH(bare->navigateTo(screen("A"), request("A")), "Navigator tests.bare has no content module controller");
}

// The application's own module, named by the test application's manifest.
class NavigatorAppModule : public fixtures::RecordingUIModule {
 public:
  // Matches the part before the dot in the class name under which the fixture registers this
  // module.
  NavigatorAppModule() : RecordingUIModule("ModuleHostTests") {}
};

// A manager that clears one key of the shared data when the application becomes an agent.
class ClearingManager : public modulekit::ModuleManager {
 public:
  using ModuleManager::ModuleManager;
  // Turns clearing on; the list below then names the keys that are removed, and other keys stay.
  bool shouldClearSharedData() const override { return true; }
  std::set<std::string> sharedDataExclusionsList() const override { return {"gone"}; }
};

// A router whose navigator lists tests fill by hand.
class TestRouter : public modulekit::Router {
 public:
  TestRouter() : Router({}, nullptr) {}
  void hold(const std::shared_ptr<modulekit::Navigator>& navigator) {
    // The returned structure gives access to the router's own containers, so entries added through
    // it are the ones the router later removes.
    auto lists = navigatorListsForTesting();
    // One-shot navigators are kept in a plain list. Reusable ones are found by identifier and also
    // have a cached route, so both entries are needed for closing to be checked in full.
    if (navigator->routeUsage() == modulekit::RouteUsageType::oneShot) {
      lists.oneShotNavigators.push_back(navigator);
    } else {
      lists.navigatorPerID[navigator->navigatorID()] = modulekit::NavigatorInfo{
          navigator, {"route of " + navigator->navigatorID()}};
      lists.routersCache["route of " + navigator->navigatorID()] = modulekit::RouterItem{"Module", nullptr,
                                                                                         navigator->navigatorID()};
    }
  }
};

// The main navigator and agent mode, with a started module manager.
class MainNavigatorTest : public NavigatorTest {
 protected:
  void SetUp() override {
    // Runs first, so the process guard is in place before the registry, the main bundle and the
    // manager are touched.
    NavigatorTest::SetUp();
    auto& registry = foundation::ClassRegistry::shared();
    // The registry is shared by the whole process, and an earlier test may have registered the
    // class already.
    if (!registry.classNamed("ModuleHostTests.AppModule")) {
      registry.registerClass<NavigatorAppModule>("ModuleHostTests.AppModule");
    }
    // Must come before the manager starts, because the application module is found through this
    // bundle.
    foundation::Bundle::setMain(std::string(MODULEKIT_FIXTURES_DIR) + "/TestApp");
    modulekit::ModuleManager::start({}, std::nullopt, false);
    auto center = foundation::NotificationCenter::defaultCenter();
    for (const auto* name :
         {&modulekit::AppDidTransformIntoAgentAppNotification, &modulekit::AppDidTransformIntoRegularAppNotification}) {
      // Writes the bare notification name into the same journal, which places the mode change
      // among the hooks and the router's entries.
      tokens_.push_back(center->addObserver(
          *name, nullptr, nullptr, [this](const foundation::Notification& note) { journal.push_back(note.name); }));
    }
  }
  void TearDown() override {
    auto center = foundation::NotificationCenter::defaultCenter();
    // Removed before the base class ends the process state, as the callbacks refer to this
    // fixture.
    for (const auto& token : tokens_) center->removeObserver(token);
    NavigatorTest::TearDown();
  }

 private:
  std::vector<foundation::NotificationCenter::ObserverToken> tokens_;
};

TEST_F(MainNavigatorTest, FirstScreenOfAnAgentFinishesOnceTheApplicationIsRegularAgain) {
  auto app = appkit::Application::shared();
  app->setActivationPolicy(appkit::ActivationPolicy::accessory);
  // The main identifier matters: it ties the navigator's first screen and its closing to the
  // application's activation policy.
  auto navigator = makeNavigator(modulekit::NavigatorID::MainNavigatorID);
  navigator->navigateTo(screen("A"), request("A"));
  EXPECT_TRUE(navigator->isBusy());
  // Going from accessory to regular passes through prohibited. Until the later step has run on the
  // main loop, the window stays invisible and the navigator busy.
  EXPECT_EQ(app->activationPolicy(), appkit::ActivationPolicy::prohibited);
  EXPECT_FALSE(navigator->window()->isVisible());

  testsupport::pumpUntil([&] { return !navigator->isBusy(); });
  EXPECT_EQ(app->activationPolicy(), appkit::ActivationPolicy::regular);
  EXPECT_TRUE(navigator->window()->isKeyWindow());
  // The notification comes last, after the screen has finished appearing.
  EXPECT_EQ(journal, (Journal{"route ->A of ModuleKit.MainNavigatorID", "A.willAdd", "A.didEnd",
                              modulekit::AppDidTransformIntoRegularAppNotification}));
}

// Nothing will call back when the application is regular already, so the first screen finishes at once.
TEST_F(MainNavigatorTest, FirstScreenOfARegularApplicationFinishesAtOnce) {
  auto navigator = makeNavigator(modulekit::NavigatorID::MainNavigatorID);
  navigator->navigateTo(screen("A"), request("A"));
  // No pumping beforehand: waiting for a policy change that never comes would leave the navigator
  // busy for good.
  EXPECT_FALSE(navigator->isBusy());
  EXPECT_TRUE(navigator->window()->isKeyWindow());
  EXPECT_EQ(appkit::Application::shared()->activationPolicy(), appkit::ActivationPolicy::regular);
  EXPECT_EQ(journal, (Journal{"route ->A of ModuleKit.MainNavigatorID", "A.willAdd", "A.didEnd"}));
}

TEST_F(MainNavigatorTest, ClosingTheMainWindowTurnsTheApplicationIntoAnAgent) {
  auto router = std::make_shared<RecordingRouter>(&journal);
  auto navigator = makeNavigator(modulekit::NavigatorID::MainNavigatorID);
  navigator->setNavigatorDelegate(router);
  showFirst(navigator, screen("A"));
  navigator->window()->performClose();
  // The router drops the navigator before the mode changes, and the closing notification is posted
  // last. The router's held pointer is null here, so the test's own pointer keeps the navigator
  // alive.
  EXPECT_EQ(journal, (Journal{"A.canResign", "router forgets ModuleKit.MainNavigatorID",
                              modulekit::AppDidTransformIntoAgentAppNotification,
                              "navigatorWillClose ModuleKit.MainNavigatorID"}));
  auto app = appkit::Application::shared();
  EXPECT_EQ(app->activationPolicy(), appkit::ActivationPolicy::accessory);
  EXPECT_TRUE(modulekit::ModuleManager::current()->isAppAgentized());
  EXPECT_EQ(app->mainMenu(), nullptr);

  // Already an agent: nothing more happens; back to regular only from agent mode.
  journal.clear();
  // A second call in agent mode must not post the notification again.
  modulekit::ModuleManager::current()->transformIntoAgent();
  EXPECT_TRUE(journal.empty());
  // Leaves agent mode behind the manager's back, so the request below finds a regular application
  // and has nothing to transform.
  app->setActivationPolicy(appkit::ActivationPolicy::regular);
  bool called = false;
  modulekit::ModuleManager::current()->transformIntoRegularApp([&] { called = true; });
  EXPECT_EQ(app->activationPolicy(), appkit::ActivationPolicy::regular);
  // Gives a callback queued by mistake the chance to run before its absence is checked.
  dispatch::MainLoop::runUntilIdle();
  EXPECT_FALSE(called);
}

TEST_F(MainNavigatorTest, AgentModeClearsOnlyTheSharedDataTheManagerNames) {
  // Replaces the manager started by the fixture, so current() below returns the one with the
  // exclusion list.
  modulekit::ModuleManager::start<ClearingManager>({}, std::nullopt, false);
  auto storage = modulekit::ModuleManager::current()->sharedDataStorage();
  storage->set("gone", std::any(1));
  storage->set("kept", std::any(2));
  modulekit::ModuleManager::current()->transformIntoAgent();
  // The cache removes keys on its own queue, after the call.
  testsupport::pumpUntil([&] { return !storage->get("gone"); });
  // Looked at after "gone" has disappeared, when the removal has demonstrably run.
  EXPECT_TRUE(storage->get("kept"));
}

TEST_F(MainNavigatorTest, AgentModeClosesEveryWindowThatMayGoAndKeepsTheOthers) {
  auto router = std::make_shared<TestRouter>();
  // The usage has to be set before hold(), which picks the router's list by it. The returned
  // pointers keep the navigators alive, so their windows can still be examined after the router
  // has let go.
  auto open = [&](const std::string& identifier, modulekit::RouteUsageType usage) {
    auto navigator = makeNavigator(identifier);
    navigator->setRouteUsage(usage);
    navigator->setNavigatorDelegate(router);
    navigator->navigateTo(screen("screen of " + identifier), request("screen of " + identifier));
    router->hold(navigator);
    return navigator;
  };
  auto main = open(modulekit::NavigatorID::MainNavigatorID, modulekit::RouteUsageType::reuse);
  // Neither hideable, miniaturized nor forced, so the main window can go only because it is the
  // main one.
  main->window()->setCanHide(false);
  auto hideable = open("hideable", modulekit::RouteUsageType::reuse);
  auto miniaturized = open("miniaturized", modulekit::RouteUsageType::reuse);
  // Hiding is switched off here and below so that one condition at a time accounts for the result.
  miniaturized->window()->setCanHide(false);
  miniaturized->window()->miniaturize();
  auto forced = open("forced", modulekit::RouteUsageType::reuse);
  forced->window()->setCanHide(false);
  forced->forced = true;
  auto staying = open("staying", modulekit::RouteUsageType::reuse);
  // No condition applies, so this is the one window that has to remain.
  staying->window()->setCanHide(false);
  // Its window keeps the initial hiding setting; what differs is the list the router holds it in.
  auto oneShot = open("one shot", modulekit::RouteUsageType::oneShot);

  // As the manager does it: already an agent when the windows close.
  appkit::Application::shared()->setActivationPolicy(appkit::ActivationPolicy::accessory);
  router->closeWindowsForAgentMode();
  for (const auto& gone : {main, hideable, miniaturized, forced, oneShot}) {
    EXPECT_TRUE(gone->window()->isClosed()) << gone->navigatorID();
  }
  EXPECT_TRUE(staying->window()->isVisible());
  EXPECT_TRUE(router->oneShotNavigators().empty());
  // Five reusable navigators were held and one is left. The route cache must shrink with the map,
  // or a later request could be directed to a closed navigator.
  ASSERT_EQ(router->navigatorPerID().size(), 1u);
  EXPECT_EQ(router->navigatorPerID().begin()->first, "staying");
  ASSERT_EQ(router->routersCache().size(), 1u);
  EXPECT_EQ(router->routersCache().begin()->second.navigatorID, "staying");
}

using MainNavigatorDeathTest = MainNavigatorTest;

TEST_F(MainNavigatorDeathTest, RefusedPolicyChangesAndUnknownNavigatorsStopTheProcess) {
  auto app = appkit::Application::shared();
  // The refusal is switched on inside the child process, so it does not carry over to the next
  // statement.
  EXPECT_DEATH(
      {
        app->setRefusesActivationPolicyChangesForTesting(true);
        modulekit::ModuleManager::current()->transformIntoAgent();
      },
      "Fatal error: unable to change activation policy to accessory");
  // Refusal starts after the first step of the transformation has succeeded, so the failure comes
  // from the later change to regular. That step runs on the main loop; the condition never becomes
  // true, so the loop turns for up to 5 seconds unless the process stops first.
  EXPECT_DEATH(
      {
        app->setActivationPolicy(appkit::ActivationPolicy::accessory);
        modulekit::ModuleManager::current()->transformIntoRegularApp(nullptr);
        app->setRefusesActivationPolicyChangesForTesting(true);
        dispatch::MainLoop::runUntil([] { return false; }, 5.0);
      },
      "Fatal error: unable to change activation policy to regular");
  // hold() is left out on purpose: the router is the delegate but has no entry for the navigator,
  // so closing its window must stop the process.
  EXPECT_DEATH(
      {
        auto router = std::make_shared<TestRouter>();
        auto navigator = makeNavigator("not held");
        navigator->setNavigatorDelegate(router);
        navigator->window()->close();
      },
      "The router does not hold the closing navigator not held");
}

}  // namespace
