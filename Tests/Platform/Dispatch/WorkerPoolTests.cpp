#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Detail/Runtime.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using dispatch::DispatchQueue;
using dispatch::detail::WorkerPool;

int cores() { return static_cast<int>(std::max(4u, std::thread::hardware_concurrency())); }

// Keeps the processor busy for about `micros` microseconds, as a short piece of real work would.
void busyFor(int micros) {
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// A backlog of short blocks that only compute is run by about one thread per core (threads left from
// earlier tests may be woken, but no more are started), and the task ring it filled gives its memory
// back once drained.
TEST(WorkerPoolTest, BacklogOfShortBlocksStaysNearTheCoreCount) {
  constexpr int kBlocks = 200'000;
  WorkerPool& pool = WorkerPool::shared();
  // The last block may still be signalling after the test has seen the count reach zero: what it
  // signals with outlives the test's scope.
  struct Done {
    std::atomic<int> left{kBlocks};
    std::mutex mutex;
    std::condition_variable condition;
  };
  // A worker that the system takes off its core for milliseconds looks blocked, and the pool rightly grows
  // for it; on a machine loaded by other processes one backlog can see that. Growth that the backlog itself
  // causes shows in every round, so the best of three rounds is what is held to the bound.
  std::uint64_t fewestStarted = UINT64_MAX;
  for (int round = 0; round < 3 && fewestStarted > 2 * static_cast<std::uint64_t>(cores()); ++round) {
    std::uint64_t startedBefore = pool.threadsStartedForTesting();
    auto done = std::make_shared<Done>();
    std::size_t peakCapacity = 0;
    for (int index = 0; index < kBlocks; ++index) {
      DispatchQueue::global()->async([done] {
        busyFor(2);
        if (done->left.fetch_sub(1) == 1) {
          std::lock_guard<std::mutex> lock(done->mutex);
          done->condition.notify_all();
        }
      });
      if (index % 4096 == 0) peakCapacity = std::max(peakCapacity, pool.ringCapacityForTesting());
    }
    {
      std::unique_lock<std::mutex> lock(done->mutex);
      ASSERT_TRUE(done->condition.wait_for(lock, std::chrono::seconds(60), [&] { return done->left.load() == 0; }));
    }
    fewestStarted = std::min(fewestStarted, pool.threadsStartedForTesting() - startedBefore);
    // Drained: the ring is back to a small size whatever its peak was.
    RecordProperty("peakRingCapacity", static_cast<int>(peakCapacity));
    EXPECT_LE(pool.ringCapacityForTesting(), 1024u) << "peak was " << peakCapacity;
  }
  EXPECT_LE(fewestStarted, static_cast<std::uint64_t>(2 * cores())) << "threads started for the backlog";
}

// Blocks that wait still get threads beyond the core count: every one of them runs side by side.
TEST(WorkerPoolTest, BlockedThreadsStillLetThePoolGrow) {
  const int blocks = 2 * cores() + 4;
  std::atomic<int> arrived{0};
  std::promise<void> all;
  std::shared_future<void> allArrived = all.get_future().share();
  std::atomic<int> finished{0};
  for (int index = 0; index < blocks; ++index) {
    DispatchQueue::global(dispatch::QoS::background)->async([&] {
      if (arrived.fetch_add(1) + 1 == blocks) all.set_value();
      allArrived.wait();
      ++finished;
    });
  }
  ASSERT_EQ(allArrived.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  testsupport::pumpUntil([&] { return finished.load() == blocks; });
}

TEST(RingTest, ShrinksWhenMostlyEmptyAndKeepsOrder) {
  dispatch::detail::Ring<int> ring;
  for (int value = 0; value < 100'000; ++value) ring.push(int(value));
  EXPECT_GE(ring.capacity(), 100'000u);
  for (int value = 0; value < 99'990; ++value) ASSERT_EQ(ring.pop(), value);
  EXPECT_LE(ring.capacity(), 128u);
  for (int value = 99'990; value < 100'000; ++value) ASSERT_EQ(ring.pop(), value);
  EXPECT_EQ(ring.capacity(), dispatch::detail::Ring<int>::kInitialCapacity);
}

// The main queue's ring after a large backlog was run.
TEST(RingTest, MainQueueRingShrinksAfterABacklog) {
  int ran = 0;
  for (int index = 0; index < 200'000; ++index) DispatchQueue::main()->async([&] { ++ran; });
  EXPECT_GE(dispatch::detail::mainRingCapacityForTesting(), 200'000u);
  dispatch::MainLoop::runUntilIdle();
  EXPECT_EQ(ran, 200'000);
  EXPECT_LE(dispatch::detail::mainRingCapacityForTesting(), 128u);
}

// Blocks that wait for each other beyond the cap would hang the process; it stops and says why.
TEST(WorkerPoolDeathTest, GrowingPastTheThreadCapStopsTheProcess) {
  EXPECT_DEATH(
      {
        constexpr int kCap = 20;
        WorkerPool::shared().setThreadCapForTesting(kCap);
        std::promise<void> never;
        std::shared_future<void> gate = never.get_future().share();
        for (int index = 0; index < kCap + 1; ++index) DispatchQueue::global()->async([gate] { gate.wait(); });
        gate.wait_for(std::chrono::seconds(30));  // the process ends first
      },
      "Fatal error: the dispatch worker pool has reached its cap of 20 threads");
}

}  // namespace
