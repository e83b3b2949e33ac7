#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Support/MainLoopPump.h"
#include "ToolKit/TimeSource.h"

namespace testsupport {

// A clock that only moves when the test says so. Blocks handed to `asyncAfter` wait until `advance`
// brings their deadline; then they are submitted to their queues (the main queue's blocks run when the
// test pumps the main loop). The wall clock can be set apart from the deadlines, as when the user changes
// the system time. Usable from any thread.
class ManualTimeSource final : public toolkit::TimeSource {
 public:
  explicit ManualTimeSource(double wallClock = 1'700'000'000.0) : wallClock_(wallClock) {}

  foundation::Date now() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return foundation::Date{wallClock_};
  }

  void asyncAfter(const std::shared_ptr<dispatch::DispatchQueue>& queue, double delay,
                  std::function<void()> block) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (delay > 0) {
        pending_.push_back(Pending{elapsed_ + delay, nextSequence_++, queue, std::move(block)});
        return;
      }
    }
    submit(queue, std::move(block));
  }

  // Moves both clocks on by `seconds` and submits every block that has come due, in deadline order. A
  // deadline within a microsecond counts as come: the wall clock's dates near 2023 carry a rounding error
  // of that order into delays computed from them.
  void advance(double seconds) {
    std::vector<Pending> due;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      elapsed_ += seconds;
      wallClock_ += seconds;
      auto firstLater = std::stable_partition(pending_.begin(), pending_.end(),
                                              [&](const Pending& p) { return p.deadline <= elapsed_ + kTolerance; });
      due.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(firstLater));
      pending_.erase(pending_.begin(), firstLater);
    }
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
      return a.deadline != b.deadline ? a.deadline < b.deadline : a.sequence < b.sequence;
    });
    for (Pending& p : due) submit(p.queue, std::move(p.block));
  }

  // Sets the wall clock only; deadlines stay where they are.
  void setWallClock(double secondsSince1970) {
    std::lock_guard<std::mutex> guard(mutex_);
    wallClock_ = secondsSince1970;
  }

  std::size_t pendingCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
  }

  // Waits until every block submitted so far to a queue other than the main one has run.
  bool waitForBackgroundBlocks() {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, std::chrono::duration<double>(kDeadlineSeconds), [&] { return outstanding_ == 0; });
  }

 private:
  static constexpr double kTolerance = 1e-6;

  struct Pending {
    double deadline;
    std::uint64_t sequence;
    std::shared_ptr<dispatch::DispatchQueue> queue;
    std::function<void()> block;
  };

  void submit(const std::shared_ptr<dispatch::DispatchQueue>& queue, std::function<void()> block) {
    if (queue == dispatch::DispatchQueue::main()) {
      queue->async(std::move(block));
      return;
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++outstanding_;
    }
    queue->async([this, block = std::move(block)] {
      block();
      std::lock_guard<std::mutex> guard(mutex_);
      --outstanding_;
      finished_.notify_all();
    });
  }

  std::mutex mutex_;
  std::condition_variable finished_;
  double wallClock_;
  double elapsed_ = 0;  // the monotonic clock, from 0
  std::uint64_t nextSequence_ = 0;
  std::vector<Pending> pending_;
  int outstanding_ = 0;  // background blocks submitted and not yet finished
};

}  // namespace testsupport
