#include "ToolKit/WallTimer.h"

#include <sys/random.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Platform/AppKit/Workspace.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace toolkit {

namespace {

class SystemWallTimerClock final : public WallTimerClock {
 public:
  double now() override {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
  }
  void schedule(double seconds, const std::shared_ptr<dispatch::DispatchWorkItem>& item) override {
    dispatch::DispatchQueue::main()->asyncAfter(dispatch::DispatchTime::now() + seconds, item);
  }
};

// A uniform draw from [lower, upper): 53 bits of the system's random source scaled to the range, drawn
// again when rounding lands on the upper bound.
double randomDelay(const WallTimer::ToleranceRange& range) {
  for (;;) {
    unsigned char drawn[sizeof(std::uint64_t)];
    std::size_t filled = 0;
    while (filled < sizeof drawn) {
      ssize_t got = getrandom(drawn + filled, sizeof drawn - filled, 0);
      if (got > 0) filled += static_cast<std::size_t>(got);
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, drawn, sizeof bits);
    double unit = static_cast<double>(bits >> 11) * 0x1p-53;
    double value = range.lower + unit * (range.upper - range.lower);
    if (value < range.upper) return value;
  }
}

}  // namespace

const std::shared_ptr<WallTimerClock>& WallTimerClock::system() {
  static const std::shared_ptr<WallTimerClock> clock = std::make_shared<SystemWallTimerClock>();
  return clock;
}

// ----- Sleep and wake

std::shared_ptr<WallTimerSystemEventsManager> WallTimerSystemEventsManager::create(
    const std::shared_ptr<WallTimerSystemEventsDelegate>& delegate) {
  dispatch::preconditionOnMainThread();
  auto& workspace = appkit::Workspace::shared();
  workspace->observeSystemSleep();
  std::shared_ptr<WallTimerSystemEventsManager> manager(new WallTimerSystemEventsManager());
  manager->delegate = delegate;
  manager->center_ = workspace->notificationCenter();
  std::weak_ptr<WallTimerSystemEventsManager> weak = manager;
  manager->sleepObserver_ = manager->center_->addObserver(appkit::Workspace::willSleepNotification, nullptr, nullptr,
                                                          [weak](const foundation::Notification& note) {
                                                            if (auto self = weak.lock()) self->onSleep(note);
                                                          });
  manager->wakeObserver_ = manager->center_->addObserver(appkit::Workspace::didWakeNotification, nullptr, nullptr,
                                                         [weak](const foundation::Notification& note) {
                                                           if (auto self = weak.lock()) self->onWake(note);
                                                         });
  return manager;
}

WallTimerSystemEventsManager::~WallTimerSystemEventsManager() {
  center_->removeObserver(sleepObserver_);
  center_->removeObserver(wakeObserver_);
}

void WallTimerSystemEventsManager::onSleep(const foundation::Notification&) {
  dispatch::preconditionOnMainThread();
  if (auto target = delegate.lock()) target->systemWillSleep();
}

void WallTimerSystemEventsManager::onWake(const foundation::Notification&) {
  dispatch::preconditionOnMainThread();
  if (auto target = delegate.lock()) target->systemDidWake();
}

// ----- The timer

std::shared_ptr<WallTimer> WallTimer::scheduledTimer(double withTimeInterval, std::optional<ToleranceRange> tolerance,
                                                     bool repeats, Block block, std::shared_ptr<WallTimerClock> clock) {
  dispatch::preconditionOnMainThread();
  if (tolerance &&
      !(std::isfinite(tolerance->lower) && std::isfinite(tolerance->upper) && tolerance->lower < tolerance->upper)) {
    char message[160];
    std::snprintf(message, sizeof message, "WallTimer: the tolerance range [%g, %g) is empty or not finite",
                  tolerance->lower, tolerance->upper);
    foundation::fatalError(message);
  }
  if (!clock) foundation::fatalError("WallTimer: no clock");
  std::shared_ptr<WallTimer> timer(new WallTimer(std::move(clock)));
  timer->systemEvents_ = WallTimerSystemEventsManager::create(timer);
  timer->block_ = std::move(block);
  timer->tolerance_ = tolerance;
  if (repeats) timer->repeatTime_ = withTimeInterval;
  timer->monotonicClockToFire_ = timer->clock_->now() + withTimeInterval;
  timer->arm(withTimeInterval);
  return timer;
}

WallTimer::~WallTimer() { stop(); }

void WallTimer::invalidate() {
  dispatch::preconditionOnMainThread();
  stop();
}

double WallTimer::timeRemaining() const { return monotonicClockToFire_ - clock_->now(); }

void WallTimer::stop() {
  systemEvents_.reset();
  disarm();
  block_ = nullptr;
}

void WallTimer::disarm() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

void WallTimer::arm(double seconds) {
  disarm();
  std::weak_ptr<WallTimer> weak = weak_from_this();
  timer_ = dispatch::DispatchWorkItem::create([weak] {
    if (auto self = weak.lock()) self->fire();
  });
  clock_->schedule(seconds, timer_);
}

void WallTimer::fire() {
  // Keeps the timer alive while its block runs, also when the block releases the caller's reference.
  auto self = shared_from_this();
  Block action = block_;
  if (!repeatTime_) {
    stop();
  } else {
    monotonicClockToFire_ = clock_->now() + *repeatTime_;
    arm(*repeatTime_);
  }
  if (action) action(self);
}

void WallTimer::systemWillSleep() {
  dispatch::preconditionOnMainThread();
  disarm();
}

void WallTimer::systemDidWake() {
  dispatch::preconditionOnMainThread();
  double remaining = monotonicClockToFire_ - clock_->now();
  if (remaining > 0) {
    arm(remaining);
    return;
  }
  if (tolerance_) {
    double delay = randomDelay(*tolerance_);
    if (delay > 0) {
      arm(delay);
      return;
    }
  }
  fire();
}

}  // namespace toolkit
