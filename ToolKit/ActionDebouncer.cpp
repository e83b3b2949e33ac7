#include "ToolKit/ActionDebouncer.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace toolkit {

namespace {

constexpr double kNoDate = std::numeric_limits<double>::quiet_NaN();

void requireArguments(const ActionDebouncer::Queue& queue, const std::shared_ptr<TimeSource>& timeSource) {
  if (!queue) throw std::invalid_argument("ActionDebouncer needs a queue");
  if (!timeSource) throw std::invalid_argument("ActionDebouncer needs a time source");
}

}  // namespace

ActionDebouncer::ActionDebouncer(Modes mode, double limit, Queue queue,
                                 std::shared_ptr<TimeSource> timeSource)
    : mode_(mode),
      limit_(limit),
      queue_(std::move(queue)),
      timeSource_(std::move(timeSource)),
      lastEmit_(kNoDate) {}

std::shared_ptr<ActionDebouncer> ActionDebouncer::groupActions(double groupActions, Queue queue,
                                                               std::shared_ptr<TimeSource> timeSource) {
  requireArguments(queue, timeSource);
  return std::shared_ptr<ActionDebouncer>(new ActionDebouncer(Modes::groupTriggersInInterval, groupActions,
                                                              std::move(queue), std::move(timeSource)));
}

std::shared_ptr<ActionDebouncer> ActionDebouncer::limitSinceLastAction(
    double limitSinceLastAction, Queue queue, std::shared_ptr<TimeSource> timeSource) {
  requireArguments(queue, timeSource);
  return std::shared_ptr<ActionDebouncer>(new ActionDebouncer(
      Modes::triggerMaxOnceInInterval, limitSinceLastAction, std::move(queue), std::move(timeSource)));
}

void ActionDebouncer::execute(const std::shared_ptr<dispatch::DispatchWorkItem>& workItem) {
  if (!workItem) throw std::invalid_argument("ActionDebouncer::execute needs a work item");
  schedule([workItem] { workItem->perform(); }, true);
}

void ActionDebouncer::execute(std::function<void()> block) {
  if (!block) throw std::invalid_argument("ActionDebouncer::execute needs a block");
  schedule(std::move(block), true);
}

void ActionDebouncer::execute(std::shared_ptr<const Promise<foundation::Unit, foundation::NSError>> promise) {
  if (!promise) throw std::invalid_argument("ActionDebouncer::execute needs a promise");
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
  if (workItem_) workItem_->cancel();
}

std::optional<foundation::Date> ActionDebouncer::lastEmit() const {
  const double seconds = lastEmit_.load(std::memory_order_acquire);
  if (std::isnan(seconds)) return std::nullopt;
  return foundation::Date{seconds};
}

void ActionDebouncer::schedule(std::function<void()> action, bool setsLastEmit) {
  std::weak_ptr<ActionDebouncer> weakSelf = weak_from_this();
  auto wrapper = dispatch::DispatchWorkItem::create([weakSelf, action = std::move(action), setsLastEmit] {
    auto self = weakSelf.lock();
    if (!self) return;
    action();
    if (setsLastEmit) self->setLastEmitToNow();
  });
  const double delay = nextDelay();
  workItem_ = wrapper;
  timeSource_->asyncAfter(queue_, delay, [wrapper] { wrapper->perform(); });
}

double ActionDebouncer::nextDelay() {
  const foundation::Date now = timeSource_->now();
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
  if (workItem_) workItem_->cancel();
}

void ActionDebouncer::setLastEmitToNow() {
  lastEmit_.store(timeSource_->now().timeIntervalSince1970, std::memory_order_release);
}

}  // namespace toolkit
