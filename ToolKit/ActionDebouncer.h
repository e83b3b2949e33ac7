#pragma once

// Coalescing of bursts of triggers into fewer runs of an action on a dispatch queue.
//
// Group mode (`groupActions`): every trigger that arrives within the interval after the first trigger of
// a burst joins that burst; only the latest one runs, once, at the end of the interval.
// Limit mode (`limitSinceLastAction`): each trigger replaces the pending one, which runs no sooner than
// the interval after the previous run finished (for a promise: after it settled).
//
//   auto debouncer = ActionDebouncer::groupActions(0.5, DispatchQueue::main());
//   debouncer->execute([this] { reloadStatus(); });

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

// Schedules the latest of a burst of actions on its queue. It takes no lock: call `execute` and `cancel`
// on the debouncer's own queue, where its runs happen; only `lastEmit` may be written from elsewhere (by
// a promise that settles on another thread). A run scheduled by a debouncer that is destroyed before the
// run comes does nothing.
//
// A burst costs one timer: a trigger that replaces the pending run takes over its timer, moving the run's
// time later when it must (the timer then waits once more for the difference). Only a run that must come
// sooner than the pending one's timer, or a new group while the previous group's run is still pending,
// takes a timer of its own.
class ActionDebouncer : public foundation::Object, public std::enable_shared_from_this<ActionDebouncer> {
 public:
  enum class Modes { triggerMaxOnceInInterval, groupTriggersInInterval };
  using Queue = std::shared_ptr<dispatch::DispatchQueue>;

  // Group mode over `queue` with an interval of `groupActions` seconds. Stops the process
  // for a null queue or time source.
  static std::shared_ptr<ActionDebouncer> groupActions(double groupActions, Queue queue,
                                                       std::shared_ptr<TimeSource> timeSource = TimeSource::system());
  // Limit mode over `queue` with an interval of `limitSinceLastAction` seconds. Stops the process
  // for a null queue or time source.
  static std::shared_ptr<ActionDebouncer> limitSinceLastAction(
      double limitSinceLastAction, Queue queue, std::shared_ptr<TimeSource> timeSource = TimeSource::system());

  // Schedules a run of the work item (a cancelled item does nothing when its run comes); `lastEmit` is set
  // once it has run. Stops the process for a null item.
  void execute(const std::shared_ptr<dispatch::DispatchWorkItem>& workItem);
  // Schedules a run of the block, as above. Stops the process for an empty block.
  void execute(std::function<void()> block);
  // Schedules a run that runs the promise once; `lastEmit` is set when the promise settles, with either
  // outcome, not when the run returns. Stops the process for a null promise.
  void execute(std::shared_ptr<const Promise<foundation::Unit, foundation::NSError>> promise);
  // Cancels the run scheduled last, if any; the timing state stays as it is.
  void cancel();

  Modes mode() const { return mode_; }
  double limit() const { return limit_; }
  const Queue& queue() const { return queue_; }
  // When the last run finished (or its promise settled); none before the first. May be read from any
  // thread.
  std::optional<foundation::Date> lastEmit() const;

  ActionDebouncer(const ActionDebouncer&) = delete;
  ActionDebouncer& operator=(const ActionDebouncer&) = delete;

 private:
  ActionDebouncer(Modes mode, double limit, Queue queue, std::shared_ptr<TimeSource> timeSource);

  struct Run;

  // Schedules `action` after the mode's delay, in a run that holds this debouncer weakly.
  void schedule(std::function<void()> action, bool setsLastEmit);
  // The delay of a new run at `now`; may cancel the pending one.
  double nextDelay(foundation::Date now);
  void cancelPending();
  // Starts a timer for `run` that fires `delay` seconds after `now`.
  void arm(const std::shared_ptr<Run>& run, double now, double delay);
  // The run's timer has fired, on the queue.
  void fire(const std::shared_ptr<Run>& run);
  void setLastEmitToNow();

  const Modes mode_;
  const double limit_;
  const Queue queue_;
  const std::shared_ptr<TimeSource> timeSource_;  // the clock (`nowProvider`) and the deadlines
  std::shared_ptr<Run> workItem_;                 // the run scheduled last
  std::atomic<double> lastEmit_;                  // seconds since 1970; NaN for none
  foundation::Date firstGroupAdd_ = foundation::Date::distantPast();
};

}  // namespace toolkit
