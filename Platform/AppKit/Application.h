#pragma once

// The headless application object: the process's one application, its delegate and its activation
// policy (whether it shows as a regular application, runs as an agent, or is prohibited from both), its
// windows, its main menu and its layout direction.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

// How the application presents itself: `regular` (Dock icon and main menu), `accessory` (an agent: no
// Dock icon, no main menu) or `prohibited` (neither, and no windows of its own).
enum class ActivationPolicy { regular, accessory, prohibited };

// Whether the user interface reads from left to right or from right to left.
enum class UserInterfaceLayoutDirection { leftToRight, rightToLeft };

// The answer to "may the application terminate now?".
enum class TerminateReply { terminateCancel, terminateNow, terminateLater };

class Application;
class Window;

// A menu of the application; the headless model keeps only its title. Main thread.
class Menu : public virtual foundation::Object {
 public:
  explicit Menu(std::string title = {}) : title(std::move(title)) {}
  std::string title;
};

// The application's delegate: what the application asks and tells while it runs. Every member has the
// platform's default, so a delegate overrides only what it cares about. Called on the main thread.
class ApplicationDelegate : public virtual foundation::Object {
 public:
  virtual TerminateReply applicationShouldTerminate(const std::shared_ptr<Application>& sender);
  virtual void applicationWillTerminate(const foundation::Notification& notification);
  virtual void applicationDidFinishLaunching(const foundation::Notification& notification);
  virtual void applicationWillFinishLaunching(const foundation::Notification& notification);
  virtual bool applicationShouldHandleReopen(const std::shared_ptr<Application>& sender,
                                             bool hasVisibleWindows);
  virtual bool applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<Application>& sender);
};

// The process's application object, holding its delegate weakly and its activation policy. Meant for the
// main thread; its accessors may be read from any thread.
class Application : public foundation::Object, public std::enable_shared_from_this<Application> {
 public:
  // The one application object, created on first use with the regular policy and no delegate.
  static const std::shared_ptr<Application>& shared();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The delegate, or null when none is set or it has been released.
  std::shared_ptr<ApplicationDelegate> delegate() const;
  // Sets the delegate, held weakly (null clears it).
  void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate);

  ActivationPolicy activationPolicy() const { return activationPolicy_.load(std::memory_order_acquire); }
  // Changes the activation policy; answers whether the platform accepted the change.
  virtual bool setActivationPolicy(ActivationPolicy policy);
  // Makes the platform refuse (or accept again) every change of the activation policy, as it does for an
  // application it cannot present that way. For tests.
  void setRefusesActivationPolicyChanges(bool refuses) { refusesPolicyChanges_.store(refuses); }

  // Brings the application to the front; with `ignoringOtherApps` even when another application is
  // active. Main thread.
  void activate(bool ignoringOtherApps);
  // The flag of every activation so far, oldest first. Main thread.
  std::vector<bool> activations() const;
  void clearActivations();

  // The windows that exist, in creation order. Main thread.
  std::vector<std::shared_ptr<Window>> windows() const;
  // The window that receives key events, or null. Main thread.
  std::shared_ptr<Window> keyWindow() const;

  // The main menu, or null (an agent has none). Main thread.
  std::shared_ptr<Menu> mainMenu() const;
  void setMainMenu(std::shared_ptr<Menu> menu);

  UserInterfaceLayoutDirection userInterfaceLayoutDirection() const { return layoutDirection_.load(); }
  void setUserInterfaceLayoutDirection(UserInterfaceLayoutDirection direction) {
    layoutDirection_.store(direction);
  }

 protected:
  Application() = default;

 private:
  friend class Window;
  void addWindow(const std::shared_ptr<Window>& window);
  void setKeyWindow(const std::shared_ptr<Window>& window);

  mutable std::mutex mutex_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::atomic<ActivationPolicy> activationPolicy_{ActivationPolicy::regular};
  std::atomic<bool> refusesPolicyChanges_{false};
  std::atomic<UserInterfaceLayoutDirection> layoutDirection_{UserInterfaceLayoutDirection::leftToRight};
  std::vector<bool> activations_;
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  std::shared_ptr<Menu> mainMenu_ = std::make_shared<Menu>();
};

}  // namespace appkit
