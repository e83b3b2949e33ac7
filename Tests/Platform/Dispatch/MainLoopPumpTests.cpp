#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using dispatch::DispatchQueue;
using dispatch::DispatchTime;
using dispatch::MainLoop;
using testsupport::kDeadlineSeconds;

// Another event loop as a toolkit's would be: events posted from any thread, run by `dispatchPending` on
// the main thread, a sleep that events and `wakeUp` end. It records how it was driven.
class FakeLoop : public dispatch::MainLoopPump {
 public:
  void post(std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    condition_.notify_all();
  }

  bool dispatchPending() override {
    int ran = 0;
    for (; ran < 8; ++ran) {  // a cap, as a real pump has
      std::function<void()> event;
      {
        std::lock_guard lock(mutex_);
        if (events_.empty()) break;
        event = std::move(events_.front());
        events_.pop_front();
      }
      event();
    }
    return ran > 0;
  }

  void waitUntil(DispatchTime deadline) override {
    waits.fetch_add(1);
    std::unique_lock lock(mutex_);
    auto ready = [&] { return woken_ || !events_.empty(); };
    if (deadline == DispatchTime::distantFuture()) {
      condition_.wait(lock, ready);
    } else {
      condition_.wait_until(lock, deadline.point, ready);
    }
    woken_ = false;
  }

  void wakeUp() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    condition_.notify_all();
  }

  std::atomic<int> waits{0};

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<std::function<void()>> events_;
  bool woken_ = false;
};

class MainLoopPumpTest : public ::testing::Test {
 protected:
  void SetUp() override { MainLoop::setPump(loop); }
  void TearDown() override {
    MainLoop::setPump(nullptr);
    MainLoop::runUntilIdle();
  }
  std::shared_ptr<FakeLoop> loop = std::make_shared<FakeLoop>();
};

// While the main thread sleeps in the other loop, both loops' work gets through: events posted to the
// other loop, blocks submitted from another thread, and blocks whose deadline comes.
TEST_F(MainLoopPumpTest, SleepsInTheOtherLoopAndKeepsBothLoopsWork) {
  std::atomic<int> events{0}, blocks{0};
  bool timed = false;
  std::thread poster([&] {
    for (int i = 0; i < 20; ++i) {
      loop->post([&] { events.fetch_add(1); });
      DispatchQueue::main()->async([&] { blocks.fetch_add(1); });
    }
  });
  DispatchQueue::main()->asyncAfter(DispatchTime::now() + 0.05, [&] { timed = true; });
  EXPECT_TRUE(MainLoop::runUntil([&] { return events == 20 && blocks == 20 && timed; }, kDeadlineSeconds));
  poster.join();
  EXPECT_GT(loop->waits.load(), 0) << "the main loop slept on its own, not in the other loop";
}

// `run()` sleeping in the other loop returns for a stop from another thread, and the other loop's
// events run between the main queue's blocks.
TEST_F(MainLoopPumpTest, RunSleepsInTheOtherLoopUntilStopped) {
  bool eventRan = false;
  DispatchQueue::main()->async([&] { loop->post([&] { eventRan = true; }); });
  std::thread stopper([&] {
    while (loop->waits.load() == 0) std::this_thread::yield();
    MainLoop::stop();
  });
  MainLoop::run();
  stopper.join();
  EXPECT_TRUE(eventRan);
}

// Idle means both loops are idle: an event that submits a block, whose block posts another event.
TEST_F(MainLoopPumpTest, RunUntilIdleDrainsBothLoops) {
  bool last = false;
  loop->post([&] { DispatchQueue::main()->async([&] { loop->post([&] { last = true; }); }); });
  MainLoop::runUntilIdle();
  EXPECT_TRUE(last);
}

// A loop that always has more work cannot hold `runUntilIdle` forever.
TEST_F(MainLoopPumpTest, RunUntilIdleEndsForALoopThatKeepsItselfBusy) {
  std::function<void()> again = [&] { loop->post(again); };
  loop->post(again);
  MainLoop::runUntilIdle();
  MainLoop::setPump(nullptr);  // the endless event stays behind in the fake loop
}

}  // namespace
