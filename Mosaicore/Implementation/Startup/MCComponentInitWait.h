#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Mosaicore/Implementation/ApplicationStatus/ApplicationStatusProviding.h"
#include "Platform/Dispatch/Dispatch.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// Waits, after an optional initial delay, until the application status service reports that the
// protection components have finished starting, or until a time-out, and reports exactly one of the two
// outcomes per start. Main thread only: its timers run on the main queue and its status observer
// delivers there.
class MCComponentInitWait : public std::enable_shared_from_this<MCComponentInitWait> {
 public:
  enum class ResultTypes { timedOut, componentsInitialized };

  // An idle wait.
  static std::shared_ptr<MCComponentInitWait> create();
  virtual ~MCComponentInitWait();

  MCComponentInitWait(const MCComponentInitWait&) = delete;
  MCComponentInitWait& operator=(const MCComponentInitWait&) = delete;

  // Cancels any earlier wait (whose block is then never called), then waits `initialWait` seconds (none,
  // or 0 or less: not at all) and arms: `block(componentsInitialized)` once `with`'s components are no
  // longer initializing, reported through the main queue even when they already are, or
  // `block(timedOut)` once `timeout` seconds have passed since arming, whichever comes first. The block
  // is called once per start, and never after `stop()` or once the wait is destroyed.
  void start(std::shared_ptr<ApplicationStatusProviding> with, std::optional<double> initialWait, double timeout,
             std::function<void(ResultTypes)> block);
  // Invalidates the pending timer and disposes the status registration; the fields keep their now inert
  // values. Destroying the wait does the same.
  void stop();

  // The pending timer (the initial delay's, then the time-out's), none before the first start.
  const std::shared_ptr<dispatch::DispatchWorkItem>& componentsInitTimer() const { return componentsInitTimer_; }
  // The registration on the components' state, none before the first arming.
  const std::shared_ptr<toolkit::Disposable>& componentsObserver() const { return componentsObserver_; }

 protected:
  MCComponentInitWait() = default;

 private:
  using Block = std::function<void(ResultTypes)>;

  void arm(const std::shared_ptr<ApplicationStatusProviding>& status, double timeout, Block block);
  std::shared_ptr<dispatch::DispatchWorkItem> schedule(double seconds, std::function<void()> fire);
  // Ends the wait and reports `result`, unless the wait that `generation` belongs to already ended.
  void finish(std::uint64_t generation, ResultTypes result, const Block& block);

  std::shared_ptr<dispatch::DispatchWorkItem> componentsInitTimer_;
  std::shared_ptr<toolkit::Disposable> componentsObserver_;
  // Bumped by every start and stop. A timer or a delivery already on its way through the main queue when
  // the wait ends (the other outcome came first, or it was stopped or restarted) finds a newer number and
  // does nothing: cancelling the timer or disposing the registration alone cannot recall it.
  std::uint64_t generation_ = 0;
};

}  // namespace mosaicore
