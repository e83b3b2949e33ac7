#pragma once

// The headless application object: the process's one application, its delegate and its activation
// policy (whether it shows as a regular application, runs as an agent, or is prohibited from both).

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace appkit {

// How the application presents itself: `regular` (Dock icon and main menu), `accessory` (an agent: no
// Dock icon, no main menu) or `prohibited` (neither, and no windows of its own).
enum class ActivationPolicy { regular, accessory, prohibited };

// The answer to "may the application terminate now?".
enum class TerminateReply { terminateCancel, terminateNow, terminateLater };

class Application;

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

 protected:
  Application() = default;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::atomic<ActivationPolicy> activationPolicy_{ActivationPolicy::regular};
};

}  // namespace appkit
