#pragma once

#include <condition_variable>
#include <mutex>

namespace benchmarksupport {

// Signalled by the last step of a run and waited for by the benchmark loop; reusable.
class Done {
 public:
  void signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    condition_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return done_; });
    done_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool done_ = false;
};

}  // namespace benchmarksupport
