#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "Tests/Support/MainLoopPump.h"

namespace testsupport {

// Bounds a test that would hang if the fault it checks came back: unless it goes out of scope within
// the deadline, the process stops with a message naming `what` (a hung thread cannot be failed softly).
class Watchdog {
 public:
  explicit Watchdog(std::string what, double seconds = kDeadlineSeconds)
      : thread_([this, what = std::move(what), seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!finished_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "Watchdog: %s did not finish within %g s (hung)\n", what.c_str(), seconds);
            std::fflush(stderr);
            std::abort();
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace testsupport
