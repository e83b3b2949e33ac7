#include "Platform/AppKit/Application.h"

namespace appkit {

TerminateReply ApplicationDelegate::applicationShouldTerminate(const std::shared_ptr<Application>&) {
  return TerminateReply::terminateNow;
}

void ApplicationDelegate::applicationWillTerminate(const foundation::Notification&) {}

void ApplicationDelegate::applicationDidFinishLaunching(const foundation::Notification&) {}

void ApplicationDelegate::applicationWillFinishLaunching(const foundation::Notification&) {}

bool ApplicationDelegate::applicationShouldHandleReopen(const std::shared_ptr<Application>&, bool) { return true; }

bool ApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<Application>&) {
  return false;
}

const std::shared_ptr<Application>& Application::shared() {
  // Never destroyed: delegates and plug-in code may reach it while the process exits.
  static const auto* application = new std::shared_ptr<Application>(new Application());
  return *application;
}

std::shared_ptr<ApplicationDelegate> Application::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void Application::setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

bool Application::setActivationPolicy(ActivationPolicy policy) {
  activationPolicy_.store(policy, std::memory_order_release);
  return true;
}

}  // namespace appkit
