#pragma once

// A timer whose deadline survives system sleep: the deadline is held on a clock that goes on counting
// while the computer sleeps (`CLOCK_BOOTTIME`), and an ordinary one-shot timer of the main loop, re-armed
// as needed, does the waiting. On sleep the main-loop timer is dropped; on wake it is re-armed for what
// is left, or the timer fires at once (after a random delay within `tolerance`, when given) when the
// deadline passed during sleep.
//
//   auto timer = WallTimer::scheduledTimer(3600, std::nullopt, false, [](const auto&) { remind(); });
//
// Sleep and wake come from the workspace's will-sleep and did-wake notifications.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"

namespace toolkit {

// Told of system sleep and wake. Main thread.
class WallTimerSystemEventsDelegate : public virtual foundation::Object {
 public:
  virtual void systemWillSleep() = 0;
  virtual void systemDidWake() = 0;
};

// What a wall timer holds to hear of sleep and wake; releasing it ends the observation.
class WallTimerSystemEventsProtocol : public virtual foundation::Object {};

// Observes the workspace's will-sleep and did-wake notifications (any sender) for as long as it exists
// and forwards them to its delegate, held weakly. Main thread.
class WallTimerSystemEventsManager : public WallTimerSystemEventsProtocol,
                                     public std::enable_shared_from_this<WallTimerSystemEventsManager> {
 public:
  [[nodiscard]] static std::shared_ptr<WallTimerSystemEventsManager> create(
      const std::shared_ptr<WallTimerSystemEventsDelegate>& delegate);
  ~WallTimerSystemEventsManager() override;
  WallTimerSystemEventsManager(const WallTimerSystemEventsManager&) = delete;
  WallTimerSystemEventsManager& operator=(const WallTimerSystemEventsManager&) = delete;

  std::weak_ptr<WallTimerSystemEventsDelegate> delegate;

  void onSleep(const foundation::Notification& notification);
  void onWake(const foundation::Notification& notification);

 private:
  WallTimerSystemEventsManager() = default;

  std::shared_ptr<foundation::NotificationCenter> center_;
  foundation::NotificationCenter::ObserverToken sleepObserver_;
  foundation::NotificationCenter::ObserverToken wakeObserver_;
};

// The wall timer's time: the clock of its deadlines and the main-loop timers that wait for them. The
// real one is `WallTimerClock::system()`; tests hand in one they drive. Implementations are usable from
// the main thread.
class WallTimerClock : public virtual foundation::Object {
 public:
  // Seconds on a clock that goes on counting while the system sleeps.
  virtual double now() = 0;
  // Arms a one-shot main-loop timer: `item` is submitted to the main queue once `seconds` have passed (at
  // once when not positive). The timer is disarmed by cancelling the item.
  virtual void schedule(double seconds, const std::shared_ptr<dispatch::DispatchWorkItem>& item) = 0;

  // `CLOCK_BOOTTIME`, and the main queue's own deadlines.
  static const std::shared_ptr<WallTimerClock>& system();
};

// A one-shot or repeating timer that fires on the main thread, counting time spent asleep (see the file
// comment). It belongs to the main thread: create it, invalidate it and release it there. The caller
// keeps it alive; a timer that is released stops for good.
class WallTimer : public WallTimerSystemEventsDelegate, public std::enable_shared_from_this<WallTimer> {
 public:
  using Block = std::function<void(const std::shared_ptr<WallTimer>&)>;

  // A half-open range [lower, upper) of seconds.
  struct ToleranceRange {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const ToleranceRange&, const ToleranceRange&) = default;
  };

  // Arms a timer that calls `block` once `withTimeInterval` seconds have passed (every that many seconds,
  // counted from each firing, when `repeats`). `tolerance` bounds the random delay after a wake that finds
  // the deadline passed; an empty or non-finite range is a programming error that stops the process.
  static std::shared_ptr<WallTimer> scheduledTimer(double withTimeInterval, std::optional<ToleranceRange> tolerance,
                                                   bool repeats, Block block,
                                                   std::shared_ptr<WallTimerClock> clock = WallTimerClock::system());

  ~WallTimer() override;
  WallTimer(const WallTimer&) = delete;
  WallTimer& operator=(const WallTimer&) = delete;

  // Stops the timer for good: no more firings, sleep and wake are no longer observed, the block is
  // released.
  void invalidate();
  // Seconds until the deadline; negative once it has passed.
  double timeRemaining() const;

  const std::optional<ToleranceRange>& tolerance() const { return tolerance_; }
  const std::optional<double>& repeatTime() const { return repeatTime_; }

  void systemWillSleep() override;
  void systemDidWake() override;

 private:
  explicit WallTimer(std::shared_ptr<WallTimerClock> clock) : clock_(std::move(clock)) {}
  // Replaces the main-loop timer with one of `seconds`.
  void arm(double seconds);
  void disarm();
  void fire();
  void stop();

  std::shared_ptr<dispatch::DispatchWorkItem> timer_;
  double monotonicClockToFire_ = 0.0;
  std::optional<ToleranceRange> tolerance_;
  std::optional<double> repeatTime_;
  std::shared_ptr<WallTimerSystemEventsProtocol> systemEvents_;
  Block block_;
  const std::shared_ptr<WallTimerClock> clock_;
};

}  // namespace toolkit
