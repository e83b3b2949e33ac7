#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace {

using appkit::Application;
using appkit::TerminateReply;

// A delegate that answers quit requests as scripted and records what it is told, in order.
class ScriptedDelegate : public appkit::ApplicationDelegate {
 public:
  TerminateReply answer = TerminateReply::terminateNow;
  std::function<void()> whileAsked;
  std::vector<std::string>* events = nullptr;
  int asked = 0;
  std::optional<bool> reopenSawVisibleWindows;
  bool reopenAnswer = false;

  TerminateReply applicationShouldTerminate(const std::shared_ptr<Application>& sender) override {
    EXPECT_EQ(sender, Application::shared());
    ++asked;
    if (whileAsked) whileAsked();
    return answer;
  }
  void applicationWillTerminate(const foundation::Notification& notification) override {
    EXPECT_EQ(notification.name, Application::willTerminateNotification);
    if (events) events->push_back("delegate");
  }
  bool applicationShouldHandleReopen(const std::shared_ptr<Application>&, bool hasVisibleWindows) override {
    reopenSawVisibleWindows = hasVisibleWindows;
    return reopenAnswer;
  }
};

class ApplicationTerminationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app->setProcessExit([this] { events.push_back("exit"); });
    observer = foundation::NotificationCenter::defaultCenter()->addObserver(
        Application::willTerminateNotification, nullptr, nullptr, [this](const foundation::Notification& notification) {
          EXPECT_EQ(notification.object, app);
          events.push_back("notification");
        });
    delegate->events = &events;
    app->setDelegate(delegate);
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter()->removeObserver(observer);
    app->setDelegate(nullptr);
    app->setProcessExit(nullptr);
  }

  int exits() const { return static_cast<int>(std::count(events.begin(), events.end(), "exit")); }

  std::shared_ptr<Application> app = Application::shared();
  std::shared_ptr<ScriptedDelegate> delegate = std::make_shared<ScriptedDelegate>();
  std::vector<std::string> events;
  foundation::NotificationCenter::ObserverToken observer;
};

TEST_F(ApplicationTerminationTest, ImmediateAnswersEndOrKeepTheProcess) {
  delegate->answer = TerminateReply::terminateCancel;
  app->terminate(nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(app->isAwaitingTerminationReply());

  // The announcement and the delegate's last word come before the process ends.
  delegate->answer = TerminateReply::terminateNow;
  app->terminate(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"notification", "delegate", "exit"}));
  EXPECT_EQ(delegate->asked, 2);

  // An injected exit that returns leaves the application taking requests again.
  app->terminate(nullptr);
  EXPECT_EQ(delegate->asked, 3);
  EXPECT_EQ(exits(), 2);
}

TEST_F(ApplicationTerminationTest, WithoutDelegateTerminatesNow) {
  app->setDelegate(nullptr);
  app->terminate(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"notification", "exit"}));
}

TEST_F(ApplicationTerminationTest, LateReplyDecidesAPendingRequestOnce) {
  for (bool terminate : {false, true}) {
    SCOPED_TRACE(terminate);
    events.clear();
    delegate->asked = 0;
    delegate->answer = TerminateReply::terminateLater;
    app->terminate(nullptr);
    EXPECT_TRUE(app->isAwaitingTerminationReply());
    EXPECT_TRUE(events.empty());

    // A second quit while the first waits is not asked again.
    app->terminate(nullptr);
    EXPECT_EQ(delegate->asked, 1);

    app->reply(terminate);
    EXPECT_FALSE(app->isAwaitingTerminationReply());
    EXPECT_EQ(exits(), terminate ? 1 : 0);

    // Nothing pending any more: a further reply changes nothing.
    app->reply(true);
    EXPECT_EQ(exits(), terminate ? 1 : 0);
  }
}

TEST_F(ApplicationTerminationTest, ReplyWithNothingPendingIsIgnored) {
  app->reply(true);
  app->reply(false);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(app->isAwaitingTerminationReply());
}

TEST_F(ApplicationTerminationTest, QuitFromInsideTheQuestionIsIgnored) {
  delegate->answer = TerminateReply::terminateCancel;
  delegate->whileAsked = [this] { app->terminate(nullptr); };
  app->terminate(nullptr);
  EXPECT_EQ(delegate->asked, 1);
  EXPECT_TRUE(events.empty());
}

TEST_F(ApplicationTerminationTest, ReopenAsksTheDelegateWithTheVisibleWindows) {
  ASSERT_FALSE(app->hasVisibleWindows());
  delegate->reopenAnswer = false;
  EXPECT_FALSE(app->reopen());
  EXPECT_EQ(delegate->reopenSawVisibleWindows, false);

  auto window = appkit::Window::create();
  window->makeKeyAndOrderFront();
  delegate->reopenAnswer = true;
  EXPECT_TRUE(app->reopen());
  EXPECT_EQ(delegate->reopenSawVisibleWindows, true);

  // A closed window is not visible.
  window->close();
  app->reopen();
  EXPECT_EQ(delegate->reopenSawVisibleWindows, false);

  app->setDelegate(nullptr);
  EXPECT_TRUE(app->reopen());
}

}  // namespace
