#pragma once

// Vetoes: what a screen is handed when it is asked to give up its window, saying why it was asked, and
// through which it can let the held-back action happen later after all.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "ModuleKit/NavigationContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Object.h"

namespace modulekit {

class ModuleManager;

// Why a screen is asked to give up its window. Plain value.
struct RejectedNavigationContextReasons {
  // A navigation to `route` in the screen's navigator.
  struct navigation {
    std::string route;
    NavigatorTransitionTypes direction = NavigatorTransitionTypes::replace;
    friend bool operator==(const navigation&, const navigation&) = default;
  };
  // The user closes the screen's window.
  struct windowClose {
    friend bool operator==(const windowClose&, const windowClose&) = default;
  };
  // The application is asked to quit.
  struct appTerminate {
    friend bool operator==(const appTerminate&, const appTerminate&) = default;
  };

  // Each case converts to the reasons.
  // NOLINTNEXTLINE(google-explicit-constructor)
  RejectedNavigationContextReasons(navigation value) : value(std::move(value)) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  RejectedNavigationContextReasons(windowClose value) : value(value) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  RejectedNavigationContextReasons(appTerminate value) : value(value) {}

  std::variant<navigation, windowClose, appTerminate> value;
  friend bool operator==(const RejectedNavigationContextReasons&, const RejectedNavigationContextReasons&) = default;
};

// What a screen receives when it is asked to give up its window. A screen that refuses may keep it and
// call `resume()` later to let the held-back action happen after all; one that agrees must not rely on it.
// Main thread unless an adopter says otherwise.
class RejectedNavigationContextProtocol : public virtual foundation::Object {
 public:
  virtual RejectedNavigationContextReasons reason() const = 0;
  // Lets the held-back action happen after all.
  virtual void resume() = 0;
};

// The veto context of one navigation request: resuming it submits the request again. The router makes one
// per request and clears its block once the request went ahead, so that it can no longer be resumed. Main
// thread.
class RejectedNavigationToRouteContext : public RejectedNavigationContextProtocol {
 public:
  RejectedNavigationToRouteContext(std::function<void()> resumeBlock, RejectedNavigationContextReasons reason)
      : resumeBlock_(std::move(resumeBlock)), reason_(std::move(reason)) {}

  RejectedNavigationContextReasons reason() const override { return reason_; }
  void setReason(RejectedNavigationContextReasons reason) { reason_ = std::move(reason); }

  bool hasResumeBlock() const { return static_cast<bool>(resumeBlock_); }
  void setResumeBlock(std::function<void()> resumeBlock) { resumeBlock_ = std::move(resumeBlock); }

  // Runs the resume block once: it is taken out before it runs, so a resume from inside the block (or any
  // later one) does nothing.
  void resume() override;

 private:
  std::function<void()> resumeBlock_;
  RejectedNavigationContextReasons reason_;
};

// The veto context of a window's closing: resuming it asks the window to close again, as if the user
// clicked its close button. Holds the window weakly. `resume()` may be called from any thread; the rest is
// for the main thread.
class RejectedWindowCloseContext : public RejectedNavigationContextProtocol {
 public:
  explicit RejectedWindowCloseContext(const std::shared_ptr<appkit::Window>& window);

  // The window, or null once it is gone or the context has been resumed.
  std::shared_ptr<appkit::Window> window() const;
  RejectedNavigationContextReasons reason() const override { return RejectedNavigationContextReasons::windowClose{}; }
  // On the main queue: if the window still exists, `performClose()` (which asks the screen again), then
  // forgets the window, so that resuming twice closes at most once.
  void resume() override;

 private:
  struct State {
    mutable std::mutex mutex;
    std::weak_ptr<appkit::Window> window;
  };
  std::shared_ptr<State> state_;
};

// The factories of the veto contexts. Any thread.
class RejectedNavigationContext {
 public:
  RejectedNavigationContext() = delete;

  // A new context for the closing of `window`, holding it weakly.
  static std::shared_ptr<RejectedNavigationContextProtocol> windowCloseRejectContext(
      const std::shared_ptr<appkit::Window>& window);
  // A new context for a held-back termination of the application that `manager` hosts; resuming it
  // replies to the pending quit.
  static std::shared_ptr<RejectedNavigationContextProtocol> appTerminateRejectContext(
      const std::shared_ptr<ModuleManager>& manager);
};

}  // namespace modulekit
