#include "ToolKit/ActionDebouncer.h"

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace toolkit {

namespace {

constexpr double kNoDate = std::numeric_limits<double>::quiet_NaN();
// Times closer than this count as the same: dates near today carry rounding errors of this order into
// the delays worked out from them.
constexpr double kSameTime = 1e-6;

void requireArguments(const ActionDebouncer::Queue& queue, const std::shared_ptr<TimeSource>& timeSource) {
  if (!queue) foundation::fatalError("ActionDebouncer needs a queue");
  if (!timeSource) foundation::fatalError("ActionDebouncer needs a time source");
}

}  // namespace

// A scheduled run and the state of its timer; touched only on the debouncer's queue.
struct ActionDebouncer::Run {
  std::function<void()> action;  // empty once run or cancelled
  bool setsLastEmit = false;
  bool cancelled = false;
  bool armed = false;  // its timer has not fired yet
  double fireAt = 0;   // when the armed timer fires, on the debouncer's clock
  double dueAt = 0;    // when the run is due (never before `fireAt`)
};

ActionDebouncer::ActionDebouncer(Modes mode, double limit, Queue queue, std::shared_ptr<TimeSource> timeSource)
    : mode_(mode), limit_(limit), queue_(std::move(queue)), timeSource_(std::move(timeSource)), lastEmit_(kNoDate) {}

std::shared_ptr<ActionDebouncer> ActionDebouncer::groupActions(double groupActions, Queue queue,
                                                               std::shared_ptr<TimeSource> timeSource) {
  requireArguments(queue, timeSource);
  return std::shared_ptr<ActionDebouncer>(
      new ActionDebouncer(Modes::groupTriggersInInterval, groupActions, std::move(queue), std::move(timeSource)));
}

std::shared_ptr<ActionDebouncer> ActionDebouncer::limitSinceLastAction(double limitSinceLastAction, Queue queue,
                                                                       std::shared_ptr<TimeSource> timeSource) {
  requireArguments(queue, timeSource);
  return std::shared_ptr<ActionDebouncer>(new ActionDebouncer(Modes::triggerMaxOnceInInterval, limitSinceLastAction,
                                                              std::move(queue), std::move(timeSource)));
}

void ActionDebouncer::execute(const std::shared_ptr<dispatch::DispatchWorkItem>& workItem) {
  dispatch::preconditionOnQueue(*queue_);
  if (!workItem) foundation::fatalError("ActionDebouncer::execute needs a work item");
  schedule([workItem] { workItem->perform(); }, true);
}

void ActionDebouncer::execute(std::function<void()> block) {
  dispatch::preconditionOnQueue(*queue_);
  if (!block) foundation::fatalError("ActionDebouncer::execute needs a block");
  schedule(std::move(block), true);
}

void ActionDebouncer::execute(std::shared_ptr<const Promise<foundation::Unit, foundation::NSError>> promise) {
  dispatch::preconditionOnQueue(*queue_);
  if (!promise) foundation::fatalError("ActionDebouncer::execute needs a promise");
  std::weak_ptr<ActionDebouncer> weakSelf = weak_from_this();
  schedule(
      [weakSelf, promise = std::move(promise)] {
        promise->finally(nullptr, [weakSelf](Result<foundation::Unit, foundation::NSError>) {
          if (auto self = weakSelf.lock()) self->setLastEmitToNow();
        });
      },
      false);
}

void ActionDebouncer::cancel() {
  dispatch::preconditionOnQueue(*queue_);
  cancelPending();
}

std::optional<foundation::Date> ActionDebouncer::lastEmit() const {
  const double seconds = lastEmit_.load(std::memory_order_acquire);
  if (std::isnan(seconds)) return std::nullopt;
  return foundation::Date{seconds};
}

void ActionDebouncer::schedule(std::function<void()> action, bool setsLastEmit) {
  const foundation::Date now = timeSource_->now();
  const double delay = nextDelay(now);
  const double due = now.timeIntervalSince1970 + delay;
  if (workItem_ && workItem_->cancelled && workItem_->armed && workItem_->fireAt <= due + kSameTime) {
    // Replaces the run just cancelled: its timer fires no later than this run is due.
    Run& run = *workItem_;
    run.cancelled = false;
    run.action = std::move(action);
    run.setsLastEmit = setsLastEmit;
    run.dueAt = std::max(due, run.fireAt);
    return;
  }
  // A run whose timer has fired is done with; the previous group's pending run stays as it is.
  std::shared_ptr<Run> run = workItem_ && !workItem_->armed ? workItem_ : std::make_shared<Run>();
  run->cancelled = false;
  run->action = std::move(action);
  run->setsLastEmit = setsLastEmit;
  workItem_ = run;
  arm(run, now.timeIntervalSince1970, delay);
}

void ActionDebouncer::arm(const std::shared_ptr<Run>& run, double now, double delay) {
  run->armed = true;
  run->fireAt = now + delay;
  run->dueAt = run->fireAt;
  std::weak_ptr<ActionDebouncer> weakSelf = weak_from_this();
  timeSource_->asyncAfter(queue_, delay, [weakSelf, run] {
    if (auto self = weakSelf.lock()) self->fire(run);
  });
}

void ActionDebouncer::fire(const std::shared_ptr<Run>& run) {
  run->armed = false;
  if (run->cancelled) return;
  const double later = run->dueAt - run->fireAt;
  if (later > kSameTime) {
    // Triggers moved the run's time on since the timer was set: wait for the rest.
    arm(run, run->fireAt, later);
    return;
  }
  std::function<void()> action = std::move(run->action);
  run->action = nullptr;
  const bool setsLastEmit = run->setsLastEmit;
  action();
  if (setsLastEmit) setLastEmitToNow();
}

double ActionDebouncer::nextDelay(foundation::Date now) {
  if (mode_ == Modes::groupTriggersInInterval) {
    const double elapsed = now.timeIntervalSince(firstGroupAdd_);
    if (elapsed >= 0 && elapsed < limit_) {
      // Joins the running group: replaces its pending run, at the group's end.
      cancelPending();
      return limit_ - elapsed;
    }
    if (elapsed > limit_) {
      // Starts a new group; the previous group's run (normally done by now) stays.
      firstGroupAdd_ = now;
      return limit_;
    }
    // The clock went back (or the trigger fell exactly on the group's end): run the latest at once.
    cancelPending();
    firstGroupAdd_ = foundation::Date::distantPast();
    return 0;
  }
  cancelPending();
  const double lastEmit = lastEmit_.load(std::memory_order_acquire);
  if (std::isnan(lastEmit)) return 0;
  const double elapsed = now.timeIntervalSince1970 - lastEmit;
  if (elapsed < 0) return 0;
  const double remaining = limit_ - elapsed;
  return remaining > 0 ? remaining : 0;
}

void ActionDebouncer::cancelPending() {
  if (!workItem_ || workItem_->cancelled) return;
  workItem_->cancelled = true;
  workItem_->action = nullptr;  // what it holds goes now, not when its timer fires
}

void ActionDebouncer::setLastEmitToNow() {
  lastEmit_.store(timeSource_->now().timeIntervalSince1970, std::memory_order_release);
}

}  // namespace toolkit
