#pragma once

// Where the toolkit's timed pieces (the action debouncer, the retrying and delaying promises) read the
// time and wait for it, so that tests can drive time instead of sleeping.

#include <functional>
#include <memory>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Values.h"

namespace toolkit {

// A clock and a timer in one: the current date, and submission of a block to a queue after a delay. The
// real one is `TimeSource::system()`; tests hand in a clock of their own. Implementations are usable from
// any thread.
class TimeSource : public virtual foundation::Object {
 public:
  // The current date and time (the wall clock: it may jump, also backwards).
  virtual foundation::Date now() = 0;
  // Submits `block` to `queue` once `delay` seconds have passed on the monotonic clock; a delay that is
  // not positive submits it at once (still asynchronously). May be called from any thread.
  virtual void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                          std::function<void()> block) = 0;
  // Submits `item` in the same way. Cancelling the item keeps it from running; the system time source
  // also drops the waiting submission at once, with what the item's block holds.
  virtual void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                          const std::shared_ptr<dispatch::DispatchWorkItem>& item);

  // The process's real clock: `Date::now()`, and the queue's own deadlines (`DispatchTime::now() + delay`).
  static const std::shared_ptr<TimeSource>& system();
};

}  // namespace toolkit
