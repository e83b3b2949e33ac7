#pragma once

// Saves the process-wide state the module-host tests change (the shared application's policy, main menu,
// layout direction and process exit, the main bundle, the animation driver) and restores it when it goes,
// after running what the main queue still holds, so that no test leaves its state to the next one.

#include <memory>
#include <string>

#include "Platform/AppKit/AnimationDriver.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Bundle.h"

namespace hostfixture {

class ProcessStateGuard {
 public:
  ProcessStateGuard()
      : policy_(appkit::Application::shared()->activationPolicy()),
        mainMenu_(appkit::Application::shared()->mainMenu()),
        layoutDirection_(appkit::Application::shared()->userInterfaceLayoutDirection()),
        mainBundlePath_(foundation::Bundle::main()->bundlePath()) {
    appkit::AnimationDriver::shared().reset();
  }
  ~ProcessStateGuard() {
    dispatch::MainLoop::runUntilIdle();
    appkit::AnimationDriver::shared().reset();
    auto app = appkit::Application::shared();
    app->setActivationPolicy(policy_);
    app->setMainMenu(mainMenu_ ? mainMenu_ : std::make_shared<appkit::Menu>());
    app->setUserInterfaceLayoutDirection(layoutDirection_);
    app->setProcessExit(nullptr);
    if (foundation::Bundle::main()->bundlePath() != mainBundlePath_) foundation::Bundle::setMain(mainBundlePath_);
  }
  ProcessStateGuard(const ProcessStateGuard&) = delete;
  ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

 private:
  appkit::ActivationPolicy policy_;
  std::shared_ptr<appkit::Menu> mainMenu_;
  appkit::UserInterfaceLayoutDirection layoutDirection_;
  std::string mainBundlePath_;
};

}  // namespace hostfixture
