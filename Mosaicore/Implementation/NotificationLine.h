#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace mosaicore {

// Runs the notifications of one published value one after another, in the order they were queued, and
// never while a lock is held. The thread that queues into an idle line runs it until it is empty; a
// notification queued meanwhile (by another thread, or by a subscriber) waits there for its turn. So of
// two values stored on different threads, the one stored last is also the one heard last. Usable from
// any thread.
class NotificationLine {
 public:
  // Queues `notification`. Call it under the lock that orders the stores; answers whether the caller
  // must `run` the line once it has released that lock.
  [[nodiscard]] bool enqueue(std::function<void()> notification) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(notification));
    if (running_) return false;
    running_ = true;
    return true;
  }

  // Runs the queued notifications until none is left. A notification that throws ends the run (the
  // next `enqueue` starts another for what is left) and the exception goes on to the caller.
  void run() {
    while (true) {
      std::function<void()> next;
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) {
          running_ = false;
          return;
        }
        next = std::move(pending_.front());
        pending_.pop_front();
      }
      try {
        next();
      } catch (...) {
        std::lock_guard lock(mutex_);
        running_ = false;
        throw;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool running_ = false;
};

}  // namespace mosaicore
