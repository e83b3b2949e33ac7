#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ModuleKit/ModuleManager.h"
#include "ModuleKit/NavigationFunctions.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Workspace.h"
#include "Tests/ModuleKit/Fixtures/HostFixture.h"

namespace {

using appkit::ActivationPolicy;
using appkit::TerminateReply;
using hostfixture::Journal;
using hostfixture::kMain;
using modulekit::ModuleManager;
using modulekit::RejectedAppTerminationContext;
using Reason = ModuleManager::TerminationReason;
using Reply = ModuleManager::TerminationReply;

// An application's manager that lets the main window's screen hold a quit back: it answers `later` when
// the screen refuses, handing it the termination context, and records what it is asked and replies.
class DeferringManager : public ModuleManager {
 public:
  using ModuleManager::ModuleManager;

  std::vector<Reason> reasons;
  std::vector<Reply> replies;

  Reply shouldTerminateApp(Reason reason) override {
    reasons.push_back(reason);
    if (auto main = router()->navigator(kMain)) {
      auto context = modulekit::RejectedNavigationContext::appTerminateRejectContext(shared_from_this());
      if (!main->activeViewController()->canResignScreenOwnership(context)) return Reply::later;
    }
    return ModuleManager::shouldTerminateApp(reason);
  }
  void reply(Reply toShouldTerminateApp) override {
    replies.push_back(toShouldTerminateApp);
    ModuleManager::reply(toShouldTerminateApp);
  }
};

class TerminationTest : public hostfixture::HostTest {
 protected:
  static void quit() { appkit::Application::shared()->terminate(nullptr); }
  static void announcePowerOff() {
    appkit::Workspace::shared()->notificationCenter()->post(appkit::Workspace::willPowerOffNotification);
  }
  static std::shared_ptr<DeferringManager> deferring() {
    return std::dynamic_pointer_cast<DeferringManager>(ModuleManager::current());
  }
  // Starts on the main window whose screen holds every quit back.
  void startWithVetoingScreen() {
    startOnHome<DeferringManager>();
    screen()->resigns = false;
  }
  void becomesAgent() {
    EXPECT_TRUE(testsupport::pumpUntil([] { return policy() == ActivationPolicy::accessory; }));
  }
};

TEST_F(TerminationTest, QuitIsAnsweredByTheActivationPolicyAndAPowerOffAnnouncement) {
  struct Case {
    const char* label;
    ActivationPolicy policy;
    bool powerOff;
    TerminateReply answer;
    bool powerOffAfter;
  };
  const Case cases[] = {
      {"agent, plain quit", ActivationPolicy::accessory, false, TerminateReply::terminateCancel, false},
      {"agent after power-off", ActivationPolicy::accessory, true, TerminateReply::terminateNow, true},
      {"regular after power-off", ActivationPolicy::regular, true, TerminateReply::terminateNow, false},
  };
  start();
  auto manager = ModuleManager::current();
  auto app = appkit::Application::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    app->setActivationPolicy(c.policy);
    manager->setPowerOffRequest(false);
    if (c.powerOff) announcePowerOff();
    EXPECT_EQ(manager->applicationShouldTerminate(app), c.answer);
    EXPECT_EQ(manager->powerOffRequest(), c.powerOffAfter);
    EXPECT_EQ(policy(), c.policy);
    EXPECT_FALSE(manager->awaitingTerminationReply());
  }
  EXPECT_EQ(manager->shouldTerminateApp(Reason::poweroff), Reply::hard);
  EXPECT_EQ(manager->shouldTerminateApp(Reason::appSpecific), Reply::soft);
  EXPECT_FALSE(manager->applicationShouldTerminateAfterLastWindowClosed(app));
}

// Through the application: the answer decides whether the process ends.
TEST_F(TerminationTest, OnlyAPowerOffEndsTheProcess) {
  start();
  auto app = appkit::Application::shared();
  app->setActivationPolicy(ActivationPolicy::accessory);
  quit();
  EXPECT_EQ(count("exit"), 0);
  announcePowerOff();
  quit();
  EXPECT_EQ(count("exit"), 1);

  app->setActivationPolicy(ActivationPolicy::regular);
  announcePowerOff();
  quit();
  EXPECT_EQ(count("exit"), 2);
  EXPECT_FALSE(ModuleManager::current()->powerOffRequest());
}

TEST_F(TerminationTest, PlainQuitOfARegularApplicationBecomesAnAgentAfterADelay) {
  startOnHome();
  auto main = router()->navigator(kMain);
  auto asked = std::chrono::steady_clock::now();
  quit();
  // Cancelled now; nothing changes before the platform has finished the quit.
  EXPECT_EQ(policy(), ActivationPolicy::regular);
  EXPECT_FALSE(main->window()->isClosed());
  EXPECT_FALSE(journaled("agent"));

  becomesAgent();
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 0.09);
  EXPECT_EQ(count("agent"), 1);
  EXPECT_EQ(count("exit"), 0);
  EXPECT_TRUE(main->window()->isClosed());
  EXPECT_EQ(router()->navigator(kMain), nullptr);
  EXPECT_EQ(appkit::Application::shared()->mainMenu(), nullptr);
  EXPECT_TRUE(ModuleManager::current()->isAppAgentized());
}

struct LateDecision {
  const char* label;
  Reply decision;
  bool exits;
  bool agent;
};

class LateDecisionTest : public TerminationTest, public ::testing::WithParamInterface<LateDecision> {};

TEST_P(LateDecisionTest, DecidesAHeldBackQuitOnce) {
  const auto& c = GetParam();
  startWithVetoingScreen();
  auto manager = deferring();
  auto app = appkit::Application::shared();
  quit();
  ASSERT_TRUE(manager->awaitingTerminationReply());
  ASSERT_TRUE(app->isAwaitingTerminationReply());
  ASSERT_EQ(screen()->heldContexts.size(), 1u);
  EXPECT_EQ(screen()->heldContexts[0]->reason(),
            modulekit::RejectedNavigationContextReasons(modulekit::RejectedNavigationContextReasons::appTerminate{}));

  // `later` keeps the request pending.
  manager->reply(Reply::later);
  EXPECT_TRUE(manager->awaitingTerminationReply());
  EXPECT_TRUE(app->isAwaitingTerminationReply());

  manager->reply(c.decision);
  EXPECT_FALSE(manager->awaitingTerminationReply());
  EXPECT_FALSE(app->isAwaitingTerminationReply());
  EXPECT_EQ(count("exit"), c.exits ? 1 : 0);
  if (c.agent) becomesAgent();

  // Answered: a second decision does nothing.
  manager->reply(Reply::hard);
  EXPECT_EQ(count("exit"), c.exits ? 1 : 0);
  if (!c.agent) {
    EXPECT_EQ(policy(), ActivationPolicy::regular);
  }
}

// A failing case is named by its row, not shown as bytes.
void PrintTo(const LateDecision& c, std::ostream* os) { *os << c.label; }

INSTANTIATE_TEST_SUITE_P(Replies, LateDecisionTest,
                         ::testing::Values(LateDecision{"soft", Reply::soft, false, true},
                                           LateDecision{"hard", Reply::hard, true, false},
                                           LateDecision{"cancel", Reply::cancel, false, false}),
                         [](const ::testing::TestParamInfo<LateDecision>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(TerminationTest, ResumedContextDecidesSoftOnceEvenForAPowerOff) {
  startWithVetoingScreen();
  auto manager = deferring();
  announcePowerOff();
  quit();
  ASSERT_EQ(manager->reasons, (std::vector<Reason>{Reason::poweroff}));
  auto home = screen();
  auto context = home->heldContexts.at(0);
  auto typed = std::dynamic_pointer_cast<RejectedAppTerminationContext>(context);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->manager(), manager);

  context->resume();
  context->resume();
  EXPECT_EQ(manager->replies, (std::vector<Reply>{Reply::soft}));
  EXPECT_EQ(typed->manager(), nullptr);
  EXPECT_FALSE(appkit::Application::shared()->isAwaitingTerminationReply());
  becomesAgent();
  EXPECT_EQ(count("exit"), 0);

  // Resumed: releasing it answers nothing more.
  home->heldContexts.clear();
  context.reset();
  typed.reset();
  EXPECT_EQ(manager->replies.size(), 1u);
}

TEST_F(TerminationTest, ReleasingAnUnresumedContextKeepsTheApplicationRunning) {
  startWithVetoingScreen();
  auto manager = deferring();
  quit();
  ASSERT_TRUE(manager->awaitingTerminationReply());
  screen()->heldContexts.clear();  // the screen lets go of it without resuming
  EXPECT_FALSE(manager->awaitingTerminationReply());
  EXPECT_FALSE(appkit::Application::shared()->isAwaitingTerminationReply());
  EXPECT_EQ(count("exit"), 0);
  EXPECT_EQ(policy(), ActivationPolicy::regular);

  // The application takes the next quit, which is asked again.
  screen()->resigns = true;
  quit();
  EXPECT_EQ(manager->reasons.size(), 2u);
  becomesAgent();
}

// A context kept from a quit that was answered already has no say in the next one, resumed or released.
TEST_F(TerminationTest, ContextAnswersOnlyTheQuitThatMadeIt) {
  startWithVetoingScreen();
  auto manager = deferring();
  auto app = appkit::Application::shared();
  quit();
  manager->reply(Reply::cancel);
  ASSERT_FALSE(app->isAwaitingTerminationReply());
  auto stale = screen()->heldContexts.at(0);

  quit();
  ASSERT_TRUE(manager->awaitingTerminationReply());
  auto current = screen()->heldContexts.at(1);
  screen()->heldContexts.clear();
  stale->resume();
  stale.reset();
  EXPECT_TRUE(manager->awaitingTerminationReply());
  EXPECT_TRUE(app->isAwaitingTerminationReply());
  EXPECT_EQ(manager->replies, (std::vector<Reply>{Reply::cancel}));

  // The same when the stale context is released without being resumed.
  manager->reply(Reply::cancel);
  quit();
  ASSERT_TRUE(manager->awaitingTerminationReply());
  auto held = screen()->heldContexts;
  screen()->heldContexts.clear();
  current.reset();  // made by the second quit, answered already
  EXPECT_TRUE(manager->awaitingTerminationReply());
  EXPECT_TRUE(app->isAwaitingTerminationReply());

  // The context of the pending quit still decides it.
  held.at(0)->resume();
  EXPECT_EQ(manager->replies, (std::vector<Reply>{Reply::cancel, Reply::cancel, Reply::soft}));
  EXPECT_FALSE(app->isAwaitingTerminationReply());
  becomesAgent();
  EXPECT_EQ(count("exit"), 0);
}

TEST_F(TerminationTest, ContextOfAGoneManagerDoesNothing) {
  start();
  auto context = std::make_shared<RejectedAppTerminationContext>(ModuleManager::current());
  start();  // replaces, and releases, the first manager
  EXPECT_EQ(context->manager(), nullptr);
  context->resume();
  EXPECT_FALSE(ModuleManager::current()->awaitingTerminationReply());
}

class ReopenTest : public hostfixture::HostTest {
 protected:
  static bool reopen() { return appkit::Application::shared()->reopen(); }
};

TEST_F(ReopenTest, WithAVisibleWindowNothingOpens) {
  startOnHome();
  auto window = router()->navigator(kMain)->window();
  int shown = window->makeKeyAndOrderFrontCount();
  EXPECT_TRUE(reopen());
  settle();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(window->makeKeyAndOrderFrontCount(), shown);
}

TEST_F(ReopenTest, RegularApplicationBringsItsHiddenMainWindowBackOnTheSameScreen) {
  startOnHome();
  auto main = router()->navigator(kMain);
  auto home = screen();
  main->window()->orderOut();
  int shown = main->window()->makeKeyAndOrderFrontCount();
  EXPECT_FALSE(reopen());
  settle();
  EXPECT_TRUE(main->window()->isVisible());
  EXPECT_EQ(main->window()->makeKeyAndOrderFrontCount(), shown + 1);
  EXPECT_EQ(screen(), home);
  EXPECT_TRUE(journal.empty());  // merged into the shown screen, not verified again
  EXPECT_TRUE(
      modulekit::navigatorContextFlag(main->routingContextData(), modulekit::NavigatorContext::MakeKeyAndOrderFront));
  EXPECT_FALSE(modulekit::navigatorContextFlag(main->routingContextData(),
                                               modulekit::NavigatorContext::ShowWindowInFrontOfOtherAppsKey));
}

// Closing the main window makes an agent; reopening makes the application regular first, 0.1 seconds
// later, and only then finishes the main window's first screen.
TEST_F(ReopenTest, AgentBecomesRegularBeforeTheMainWindowFinishesItsFirstScreen) {
  startOnHome();
  router()->navigator(kMain)->window()->performClose();
  ASSERT_EQ(policy(), ActivationPolicy::accessory);
  ASSERT_EQ(journal.back(), "agent");
  journal.clear();

  std::optional<ActivationPolicy> policyAtFirstScreenEnd;
  auto observer = foundation::NotificationCenter::defaultCenter()->addObserver(
      fixtures::kJournalNotification, nullptr, nullptr, [&](const foundation::Notification& note) {
        if (std::any_cast<std::string>(note.userInfo->at("event")) == "First/Home.didEnd")
          policyAtFirstScreenEnd = policy();
      });
  EXPECT_FALSE(reopen());
  EXPECT_TRUE(testsupport::pumpUntil([&] { return journaled("regular"); }));
  foundation::NotificationCenter::defaultCenter()->removeObserver(observer);

  EXPECT_EQ(journal, (Journal{"FirstScreens.verify ModuleKit.MainNavigatorRoute.UnknownRoute", "First/Home.willAdd",
                              "First/Home.didEnd", "regular"}));
  EXPECT_EQ(policyAtFirstScreenEnd, ActivationPolicy::regular);
  auto main = router()->navigator(kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->window()->isKeyWindow());
  EXPECT_EQ(appkit::Application::shared()->activations().back(), true);
}

TEST_F(ReopenTest, ProhibitedApplicationOpensNothing) {
  start();
  appkit::Application::shared()->setActivationPolicy(ActivationPolicy::prohibited);
  EXPECT_FALSE(reopen());
  settle();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(router()->navigator(kMain), nullptr);
}

}  // namespace
