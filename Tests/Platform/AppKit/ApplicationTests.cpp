#include "Platform/AppKit/Application.h"

#include <gtest/gtest.h>

#include "Platform/AppKit/Workspace.h"

namespace {

class Delegate : public appkit::ApplicationDelegate {};

TEST(ApplicationTest, HoldsItsDelegateWeakly) {
  auto app = appkit::Application::shared();
  EXPECT_EQ(app, appkit::Application::shared());
  auto delegate = std::make_shared<Delegate>();
  app->setDelegate(delegate);
  EXPECT_EQ(app->delegate(), delegate);
  delegate.reset();
  EXPECT_EQ(app->delegate(), nullptr);
}

TEST(ApplicationTest, ActivationPolicyStartsRegularAndChanges) {
  auto app = appkit::Application::shared();
  EXPECT_EQ(app->activationPolicy(), appkit::ActivationPolicy::regular);
  for (auto policy :
       {appkit::ActivationPolicy::accessory, appkit::ActivationPolicy::prohibited, appkit::ActivationPolicy::regular}) {
    EXPECT_TRUE(app->setActivationPolicy(policy));
    EXPECT_EQ(app->activationPolicy(), policy);
  }
}

TEST(WorkspaceTest, AnnouncesOnItsOwnCentre) {
  auto workspace = appkit::Workspace::shared();
  EXPECT_EQ(appkit::Workspace::willPowerOffNotification, "NSWorkspaceWillPowerOffNotification");
  ASSERT_NE(workspace->notificationCenter(), nullptr);
  EXPECT_NE(workspace->notificationCenter(), foundation::NotificationCenter::defaultCenter());

  int onWorkspace = 0;
  int onDefault = 0;
  auto a = workspace->notificationCenter()->addObserver(appkit::Workspace::willPowerOffNotification, nullptr, nullptr,
                                                        [&](const foundation::Notification&) { ++onWorkspace; });
  auto b = foundation::NotificationCenter::defaultCenter()->addObserver(
      appkit::Workspace::willPowerOffNotification, nullptr, nullptr,
      [&](const foundation::Notification&) { ++onDefault; });
  workspace->notificationCenter()->post(appkit::Workspace::willPowerOffNotification);
  workspace->notificationCenter()->removeObserver(a);
  foundation::NotificationCenter::defaultCenter()->removeObserver(b);
  EXPECT_EQ(onWorkspace, 1);
  EXPECT_EQ(onDefault, 0);
}

}  // namespace
