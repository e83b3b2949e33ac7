#include "Platform/AppKit/Application.h"

#include <cstdlib>
#include <utility>

#include "Platform/AppKit/Window.h"
#include "Platform/Dispatch/Precondition.h"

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
  if (refusesPolicyChanges_.load()) return false;
  activationPolicy_.store(policy, std::memory_order_release);
  return true;
}

bool Application::moveTermination(TerminationState expected, TerminationState next) {
  std::lock_guard lock(mutex_);
  if (terminationState_ != expected) return false;
  terminationState_ = next;
  return true;
}

void Application::terminate(const std::shared_ptr<foundation::Object>&) {
  dispatch::preconditionOnMainThread();
  // One request at a time: a delegate that quits again from inside its answer, or a second Quit while the
  // first waits for its late reply, does not ask twice.
  if (!moveTermination(TerminationState::idle, TerminationState::asking)) return;
  auto delegate = this->delegate();
  auto answer = delegate ? delegate->applicationShouldTerminate(shared_from_this()) : TerminateReply::terminateNow;
  switch (answer) {
    case TerminateReply::terminateNow:
      moveTermination(TerminationState::asking, TerminationState::terminating);
      endProcess();
      break;
    case TerminateReply::terminateLater:
      moveTermination(TerminationState::asking, TerminationState::pending);
      break;
    case TerminateReply::terminateCancel:
      moveTermination(TerminationState::asking, TerminationState::idle);
      break;
  }
}

void Application::reply(bool toApplicationShouldTerminate) {
  dispatch::preconditionOnMainThread();
  auto next = toApplicationShouldTerminate ? TerminationState::terminating : TerminationState::idle;
  if (!moveTermination(TerminationState::pending, next)) return;
  if (toApplicationShouldTerminate) endProcess();
}

bool Application::isAwaitingTerminationReply() const {
  std::lock_guard lock(mutex_);
  return terminationState_ == TerminationState::pending;
}

void Application::setProcessExit(ProcessExit processExit) {
  ProcessExit previous;  // released after the lock: its captures may call in
  std::lock_guard lock(mutex_);
  previous = std::exchange(processExit_, std::move(processExit));
}

void Application::endProcess() {
  foundation::Notification notification{willTerminateNotification, shared_from_this(), std::nullopt};
  foundation::NotificationCenter::defaultCenter()->post(notification);
  if (auto delegate = this->delegate()) delegate->applicationWillTerminate(notification);
  ProcessExit processExit;
  {
    std::lock_guard lock(mutex_);
    processExit = processExit_;
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the process ends here, as the host asked
  if (!processExit) std::exit(EXIT_SUCCESS);
  processExit();
  // Only an injected exit comes back; the application then takes quit requests again.
  moveTermination(TerminationState::terminating, TerminationState::idle);
}

bool Application::hasVisibleWindows() const {
  dispatch::preconditionOnMainThread();
  for (const auto& window : windows()) {
    if (window->isVisible()) return true;
  }
  return false;
}

bool Application::reopen() {
  dispatch::preconditionOnMainThread();
  auto delegate = this->delegate();
  if (!delegate) return true;
  return delegate->applicationShouldHandleReopen(shared_from_this(), hasVisibleWindows());
}

void Application::activate(bool ignoringOtherApps) {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  activations_.push_back(ignoringOtherApps);
}

std::vector<bool> Application::activations() const {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  return activations_;
}

void Application::clearActivations() {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  activations_.clear();
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [](const std::weak_ptr<Window>& w) { return w.expired(); });
  windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> live;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) live.push_back(std::move(window));
  }
  return live;
}

std::shared_ptr<Window> Application::keyWindow() const {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  return keyWindow_.lock();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  std::lock_guard lock(mutex_);
  keyWindow_ = window;
}

std::shared_ptr<Menu> Application::mainMenu() const {
  dispatch::preconditionOnMainThread();
  std::lock_guard lock(mutex_);
  return mainMenu_;
}

void Application::setMainMenu(std::shared_ptr<Menu> menu) {
  dispatch::preconditionOnMainThread();
  std::shared_ptr<Menu> previous;
  std::lock_guard lock(mutex_);
  previous = std::exchange(mainMenu_, std::move(menu));
}

}  // namespace appkit
