#pragma once

// The headless application object: the process's one application, its delegate and its activation
// policy (whether it shows as a regular application, runs as an agent, or is prohibited from both), its
// windows, its main menu and its layout direction; the termination protocol by which a quit request asks
// the delegate before the process ends, and the reopen that hands a Dock click or second launch to it.

#include <atomic>
#include <functional>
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

// The answer to "may the application terminate now?": no, yes, or "I will tell you later" (then given with
// `Application::reply`).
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
  virtual bool applicationShouldHandleReopen(const std::shared_ptr<Application>& sender, bool hasVisibleWindows);
  virtual bool applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<Application>& sender);
};

// The process's application object, holding its delegate weakly and its activation policy, and running
// the termination protocol. Meant for the main thread; its accessors may be read from any thread.
//
// Termination: `terminate` asks the delegate's `applicationShouldTerminate` (no delegate means yes).
// `terminateNow` ends the process: "NSApplicationWillTerminateNotification" is posted on the default
// centre, the delegate's `applicationWillTerminate` runs, then the process-exit block. `terminateCancel`
// keeps running. `terminateLater` leaves the request pending until `reply`
// answers it; quit requests that arrive meanwhile are ignored, as is a reply with nothing pending.
class Application : public foundation::Object, public std::enable_shared_from_this<Application> {
 public:
  // Posted on the default centre, with the application as sender, right before the process ends.
  static inline const std::string willTerminateNotification = "NSApplicationWillTerminateNotification";

  // How the process ends once termination is granted.
  using ProcessExit = std::function<void()>;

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
  // application it cannot present that way.
  void setRefusesActivationPolicyChangesForTesting(bool refuses) { refusesPolicyChanges_.store(refuses); }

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

  // A quit request (the Quit menu item, the system's log-out or power-off): asks the delegate and acts on
  // its answer as the class comment says. `sender` is what asked; it may be null. Ignored while an earlier
  // request is pending or ending the process. Main thread.
  void terminate(const std::shared_ptr<foundation::Object>& sender);
  // The late answer to a request the delegate answered with `terminateLater`: true ends the process, false
  // keeps it running. Does nothing when no request is pending. Main thread.
  void reply(bool toApplicationShouldTerminate);
  // True from a `terminateLater` answer until its reply. Any thread.
  bool isAwaitingTerminationReply() const;
  // Replaces how the process ends once termination is granted: a test watches it instead of exiting, a
  // host may stop its main loop and return from `main`; null restores the default, `std::exit(EXIT_SUCCESS)`. When the block returns, the application
  // takes quit requests again. Any thread.
  void setProcessExit(ProcessExit processExit);

  // A reopen (a click on the Dock icon, a second launch): asks the delegate's
  // `applicationShouldHandleReopen` whether any window is visible, and answers whether the platform's own
  // handling goes ahead (true without a delegate). Main thread.
  bool reopen();
  // True when at least one window is visible. Main thread.
  bool hasVisibleWindows() const;

  UserInterfaceLayoutDirection userInterfaceLayoutDirection() const { return layoutDirection_.load(); }
  void setUserInterfaceLayoutDirection(UserInterfaceLayoutDirection direction) { layoutDirection_.store(direction); }

 protected:
  Application() = default;

 private:
  friend class Window;
  void addWindow(const std::shared_ptr<Window>& window);
  void setKeyWindow(const std::shared_ptr<Window>& window);

  // Where a quit request stands.
  enum class TerminationState { idle, asking, pending, terminating };
  // Leaves `expected` for `next` when the request is in `expected`; answers whether it did.
  bool moveTermination(TerminationState expected, TerminationState next);
  void endProcess();

  mutable std::mutex mutex_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::atomic<ActivationPolicy> activationPolicy_{ActivationPolicy::regular};
  std::atomic<bool> refusesPolicyChanges_{false};
  std::atomic<UserInterfaceLayoutDirection> layoutDirection_{UserInterfaceLayoutDirection::leftToRight};
  std::vector<bool> activations_;
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  std::shared_ptr<Menu> mainMenu_ = std::make_shared<Menu>();
  TerminationState terminationState_ = TerminationState::idle;
  ProcessExit processExit_;
};

}  // namespace appkit
