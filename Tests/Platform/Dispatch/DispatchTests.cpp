#include "Platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Detail/Runtime.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using dispatch::DispatchQueue;
using dispatch::DispatchTime;
using dispatch::DispatchWorkItem;
using dispatch::MainLoop;
using testsupport::kDeadlineSeconds;
using testsupport::pumpUntil;

// A one-shot flag a test thread can wait on with a generous deadline.
class Latch {
 public:
  explicit Latch(int count = 1) : count_(count) {}
  void countDown() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--count_ <= 0) condition_.notify_all();
  }
  bool wait(double seconds = kDeadlineSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return condition_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  int count_;
};

// Many producers mix async and sync on one serial queue: each producer's blocks run in its order, one
// block at a time.
TEST(DispatchQueueTest, SerialQueueKeepsEachProducersOrderAndRunsOneBlockAtATime) {
  auto queue = DispatchQueue::create("test.fifo");
  constexpr int kProducers = 8;
  constexpr int kPerProducer = 2000;
  std::vector<std::vector<int>> seen(kProducers);  // touched only by the queue's blocks
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  Latch done(kProducers * kPerProducer);

  std::vector<std::thread> producers;
  for (int producer = 0; producer < kProducers; ++producer) {
    producers.emplace_back([&, producer] {
      for (int index = 0; index < kPerProducer; ++index) {
        auto block = [&, producer, index] {
          if (running.fetch_add(1) != 0) overlapped = true;
          seen[static_cast<std::size_t>(producer)].push_back(index);
          running.fetch_sub(1);
          done.countDown();
        };
        if (index % 50 == 49) {
          queue->sync(block);
        } else {
          queue->async(block);
        }
      }
    });
  }
  for (auto& thread : producers) thread.join();
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(overlapped);
  queue->sync([&] {
    for (int producer = 0; producer < kProducers; ++producer) {
      const auto& list = seen[static_cast<std::size_t>(producer)];
      ASSERT_EQ(list.size(), static_cast<std::size_t>(kPerProducer));
      for (int index = 0; index < kPerProducer; ++index) ASSERT_EQ(list[static_cast<std::size_t>(index)], index);
    }
  });
}

TEST(DispatchQueueTest, AsyncNeverRunsInline) {
  auto queue = DispatchQueue::create("test.notInline");
  Latch done;
  std::atomic<bool> ranInline{true};
  bool returned = false;
  queue->sync([&] {
    queue->async([&] {
      ranInline = !returned;  // runs after the outer block ended, so `returned` is stable
      done.countDown();
    });
    returned = true;
  });
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(ranInline);
}

TEST(DispatchQueueTest, SyncRunsInlineOnItsOwnQueueAndWaitsFromAnotherThread) {
  auto queue = DispatchQueue::create("test.sync");
  std::vector<int> order;
  Latch done;
  queue->async([&] {
    order.push_back(1);
    queue->sync([&] { order.push_back(2); });  // would deadlock if not inline
    order.push_back(3);
  });
  std::thread other([&] {
    queue->sync([&] {
      EXPECT_TRUE(queue->isCurrent());
      EXPECT_EQ(DispatchQueue::current(), queue);
      order.push_back(4);
    });
    done.countDown();
  });
  ASSERT_TRUE(done.wait());
  other.join();
  EXPECT_EQ(queue->syncValue([&] { return order; }), (std::vector<int>{1, 2, 3, 4}));
}

TEST(DispatchQueueTest, SyncPropagatesTheBlocksExceptionAndReleasesTheQueue) {
  auto queue = DispatchQueue::create("test.syncThrow");
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(queue->syncValue([] { return 7; }), 7);
}

TEST(DispatchQueueTest, CurrentAnswersTheRunningQueue) {
  EXPECT_EQ(DispatchQueue::current(), nullptr);
  auto queue = DispatchQueue::create("test.current");
  std::shared_ptr<DispatchQueue> seenSerial;
  std::shared_ptr<DispatchQueue> seenGlobal;
  std::shared_ptr<DispatchQueue> seenMain;
  Latch done(2);
  queue->async([&] {
    seenSerial = DispatchQueue::current();
    done.countDown();
  });
  DispatchQueue::global()->async([&] {
    seenGlobal = DispatchQueue::current();
    done.countDown();
  });
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(seenSerial, queue);
  EXPECT_EQ(seenGlobal, DispatchQueue::global());

  bool ran = false;
  DispatchQueue::main()->async([&] {
    seenMain = DispatchQueue::current();
    ran = true;
  });
  pumpUntil([&] { return ran; });
  EXPECT_EQ(seenMain, DispatchQueue::main());
  EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST(DispatchQueueTest, MainQueueBlocksRunOnlyOnTheMainThreadInsideTheLoop) {
  ASSERT_TRUE(dispatch::isMainThread());
  std::atomic<int> ran{0};
  std::atomic<bool> offMain{false};
  std::thread poster([&] {
    EXPECT_FALSE(dispatch::isMainThread());
    for (int index = 0; index < 100; ++index) {
      DispatchQueue::main()->async([&] {
        if (!dispatch::isMainThread()) offMain = true;
        ++ran;
      });
    }
  });
  poster.join();
  EXPECT_EQ(ran.load(), 0);  // nothing drains the main queue outside the loop
  EXPECT_EQ(MainLoop::runUntilIdle(), 100u);
  EXPECT_EQ(ran.load(), 100);
  EXPECT_FALSE(offMain);
}

TEST(DispatchQueueTest, MainSyncFromAnotherThreadRunsOnTheMainThread) {
  std::atomic<bool> finished{false};
  bool onMain = false;
  std::thread caller([&] {
    DispatchQueue::main()->sync([&] { onMain = dispatch::isMainThread(); });
    finished = true;
  });
  pumpUntil([&] { return finished.load(); });
  caller.join();
  EXPECT_TRUE(onMain);
}

TEST(DispatchQueueTest, AsyncAfterRunsInDeadlineOrderAndNotBeforeTheDeadline) {
  std::vector<int> order;
  std::vector<bool> early;
  DispatchTime start = DispatchTime::now();
  const double delays[] = {0.06, 0.02, 0.04, 0.0, 0.02};
  for (int index = 0; index < 5; ++index) {
    DispatchTime deadline = start + delays[index];
    DispatchQueue::main()->asyncAfter(deadline, [&, index, deadline] {
      early.push_back(DispatchTime::now() < deadline);
      order.push_back(index);
    });
  }
  pumpUntil([&] { return order.size() == 5; });
  EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2, 0}));
  EXPECT_EQ(early, std::vector<bool>(5, false));
}

TEST(DispatchQueueTest, CancelledWorkItemNeverRuns) {
  auto queue = DispatchQueue::create("test.cancel");
  bool cancelledRan = false;
  bool otherRan = false;
  auto cancelled = DispatchWorkItem::create([&] { cancelledRan = true; });
  auto other = DispatchWorkItem::create([&] { otherRan = true; });
  Latch gate;
  queue->async([&] { gate.wait(); });  // keeps the items from starting before the cancel
  queue->async(cancelled);
  queue->asyncAfter(DispatchTime::now() + 0.01, cancelled);
  queue->async(other);
  cancelled->cancel();
  gate.countDown();
  EXPECT_TRUE(cancelled->isCancelled());
  queue->asyncAfter(DispatchTime::now() + 0.02, [] {});
  Latch done;
  queue->asyncAfter(DispatchTime::now() + 0.03, [&] { done.countDown(); });
  ASSERT_TRUE(done.wait());
  EXPECT_FALSE(cancelledRan);
  EXPECT_TRUE(queue->syncValue([&] { return otherRan; }));
  cancelled->perform();
  EXPECT_FALSE(cancelledRan);
  other->perform();  // perform runs inline
}

TEST(DispatchQueueTest, StopFromAnotherThreadEndsRun) {
  bool ran = false;
  std::thread stopper;
  DispatchQueue::main()->async([&] {
    ran = true;
    stopper = std::thread([] { MainLoop::stop(); });
  });
  MainLoop::run();
  stopper.join();
  EXPECT_TRUE(ran);
}

// A global block that blocks for seconds must not hold up a deadline on another queue.
TEST(DispatchQueueTest, BlockingGlobalBlockDoesNotDelayATimer) {
  Latch blockerStarted;
  Latch blockerDone;
  DispatchQueue::global()->async([&] {
    blockerStarted.countDown();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // simulates blocking work
    blockerDone.countDown();
  });
  ASSERT_TRUE(blockerStarted.wait());
  auto queue = DispatchQueue::create("test.timer");
  DispatchTime start = DispatchTime::now();
  std::atomic<double> elapsed{-1};
  Latch fired;
  queue->asyncAfter(start + 0.05, [&] {
    elapsed = DispatchTime::now().secondsSince(start);
    fired.countDown();
  });
  ASSERT_TRUE(fired.wait());
  EXPECT_GE(elapsed.load(), 0.05);
  EXPECT_LT(elapsed.load(), 1.0);
  ASSERT_TRUE(blockerDone.wait());
}

// The queue object's last owner lets go while blocks are pending: they still run.
TEST(DispatchQueueTest, DestroyedSerialQueueStillRunsPendingBlocks) {
  constexpr int kBlocks = 1000;
  std::atomic<int> ran{0};
  Latch done;
  Latch gate;
  {
    auto queue = DispatchQueue::create("test.released");
    queue->async([&] { gate.wait(); });
    for (int index = 0; index < kBlocks; ++index) queue->async([&] { ++ran; });
    queue->asyncAfter(DispatchTime::now() + 0.02, [&] { done.countDown(); });
    gate.countDown();
  }
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(ran.load(), kBlocks);
}

// A block of a queue whose last reference has gone can still reach its queue through current().
TEST(DispatchQueueTest, BlockOfAReleasedQueueCanStillSubmitToIt) {
  Latch gate;
  Latch done;
  std::string label;
  {
    auto queue = DispatchQueue::create("test.revived");
    queue->async([&] { gate.wait(); });
    queue->async([&] {
      auto self = DispatchQueue::current();
      ASSERT_NE(self, nullptr);
      label = self->label();
      self->async([&] { done.countDown(); });
    });
  }
  gate.countDown();
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(label, "test.revived");
}

// A block that reaches its queue through current() just as the last outside reference goes: the queue
// it gets back stays alive and usable after the block.
TEST(DispatchQueueTest, CurrentRacingTheLastReleaseKeepsTheQueueAlive) {
  for (int round = 0; round < 3000; ++round) {
    std::atomic<bool> go{false};
    std::shared_ptr<DispatchQueue> revived;
    Latch taken;
    auto queue = DispatchQueue::create("test.race");
    queue->async([&] {
      while (!go.load()) {
      }
      revived = DispatchQueue::current();
      taken.countDown();
    });
    go.store(true);
    queue.reset();
    ASSERT_TRUE(taken.wait());
    ASSERT_NE(revived, nullptr);
    Latch done;
    revived->async([&] { done.countDown(); });
    ASSERT_TRUE(done.wait()) << "round " << round;
    EXPECT_EQ(revived->label(), "test.race");
  }
}

// A block that makes another serial queue ready and then waits for that queue's block: the other queue
// must not wait behind the blocked thread.
TEST(DispatchQueueTest, BlockWaitingForAnotherQueuesBlockDoesNotDeadlock) {
  auto first = DispatchQueue::create("test.waiter");
  auto second = DispatchQueue::create("test.waitedFor");
  constexpr int kRounds = 50;
  Latch allDone(kRounds);
  for (int round = 0; round < kRounds; ++round) {
    first->async([&] {
      auto ran = std::make_shared<Latch>();
      second->async([ran] { ran->countDown(); });
      EXPECT_TRUE(ran->wait());
      allDone.countDown();
    });
  }
  ASSERT_TRUE(allDone.wait());
}

// More blocks that block at once than the pool has threads: every one of them gets a thread.
TEST(DispatchQueueTest, GlobalQueueGrowsForBlocksThatBlock) {
  const int blocks = 4 * static_cast<int>(std::max(4u, std::thread::hardware_concurrency())) + 8;
  Latch allStarted(blocks);
  Latch allDone(blocks);
  for (int index = 0; index < blocks; ++index) {
    DispatchQueue::global(dispatch::QoS::utility)->async([&] {
      allStarted.countDown();
      EXPECT_TRUE(allStarted.wait());  // only returns once all are running side by side
      allDone.countDown();
    });
  }
  ASSERT_TRUE(allDone.wait());
}

// Many queues passing a token around in rings from many threads: no hop is lost or doubled.
TEST(DispatchQueueTest, HopsBetweenManyQueuesAreNeitherLostNorDoubled) {
  constexpr int kQueues = 16;
  constexpr int kTokens = 8;
  constexpr int kHops = 20000;
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  for (int index = 0; index < kQueues; ++index) queues.push_back(DispatchQueue::create("test.ring"));
  std::vector<int> hopsSeen(kQueues, 0);  // each touched only by its own queue's blocks
  Latch done(kTokens);
  struct Hop {
    std::vector<std::shared_ptr<DispatchQueue>>* queues;
    std::vector<int>* hopsSeen;
    Latch* done;
    int at;
    int left;
    void operator()() const {
      ++(*hopsSeen)[static_cast<std::size_t>(at)];
      if (left == 0) {
        done->countDown();
        return;
      }
      int next = (at * 7 + 3) % kQueues;
      (*queues)[static_cast<std::size_t>(next)]->async(Hop{queues, hopsSeen, done, next, left - 1});
    }
  };
  for (int token = 0; token < kTokens; ++token) {
    queues[static_cast<std::size_t>(token)]->async(Hop{&queues, &hopsSeen, &done, token, kHops});
  }
  ASSERT_TRUE(done.wait());
  int total = 0;
  for (int index = 0; index < kQueues; ++index) {
    total += queues[static_cast<std::size_t>(index)]->syncValue(
        [&] { return hopsSeen[static_cast<std::size_t>(index)]; });
  }
  EXPECT_EQ(total, kTokens * (kHops + 1));
}

// sync from a block of one queue into a second that syncs back into the first runs inline.
TEST(DispatchQueueTest, NestedSyncBackIntoAnOuterQueueRunsInline) {
  auto outer = DispatchQueue::create("test.outer");
  auto inner = DispatchQueue::create("test.inner");
  std::vector<std::string> trail;
  outer->sync([&] {
    inner->sync([&] {
      EXPECT_EQ(DispatchQueue::current(), inner);
      EXPECT_TRUE(outer->isCurrent());
      outer->sync([&] { trail.push_back("outer again"); });
      trail.push_back("inner");
    });
    EXPECT_EQ(DispatchQueue::current(), outer);
    EXPECT_FALSE(inner->isCurrent());
  });
  EXPECT_EQ(trail, (std::vector<std::string>{"outer again", "inner"}));
  EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST(DispatchQueueTest, SerialAsyncAfterWithEqualDeadlinesKeepsSubmissionOrder) {
  auto queue = DispatchQueue::create("test.equalDeadlines");
  DispatchTime deadline = DispatchTime::now() + 0.02;
  std::vector<int> order;
  Latch done;
  for (int index = 0; index < 20; ++index) {
    queue->asyncAfter(deadline, [&, index] {
      order.push_back(index);
      if (index == 19) done.countDown();
    });
  }
  ASSERT_TRUE(done.wait());
  std::vector<int> expected(20);
  for (int index = 0; index < 20; ++index) expected[static_cast<std::size_t>(index)] = index;
  EXPECT_EQ(queue->syncValue([&] { return order; }), expected);
}

// Plain blocks and barriers mixed on a concurrent queue: plain blocks overlap, a barrier runs alone after
// everything submitted before it, and nothing submitted after it starts before it ends.
TEST(ConcurrentQueueTest, BarrierWaitsForEarlierBlocksRunsAloneAndHoldsBackLaterOnes) {
  auto queue = DispatchQueue::create("test.concurrent", dispatch::QoS::default_, DispatchQueue::Attributes::concurrent);
  EXPECT_EQ(queue->kind(), DispatchQueue::Kind::concurrent);
  EXPECT_FALSE(queue->isSerial());
  constexpr int kBlocks = 400;
  constexpr int kBarrierEvery = 25;
  std::atomic<int> active{0};
  std::atomic<int> finished{0};
  std::atomic<int> maxPlainTogether{0};
  std::atomic<bool> barrierActive{false};
  std::atomic<int> faults{0};
  Latch done(kBlocks);
  for (int index = 0; index < kBlocks; ++index) {
    if (index % kBarrierEvery == kBarrierEvery - 1) {
      queue->async(dispatch::DispatchWorkItemFlags::barrier, [&, index] {
        if (active.fetch_add(1) != 0) ++faults;  // alone
        if (finished.load() != index) ++faults;  // after every earlier block
        barrierActive = true;
        std::this_thread::yield();
        barrierActive = false;
        active.fetch_sub(1);
        finished.fetch_add(1);
        done.countDown();
      });
    } else {
      queue->async([&] {
        if (barrierActive.load()) ++faults;
        int together = active.fetch_add(1) + 1;
        for (int seen = maxPlainTogether.load();
             together > seen && !maxPlainTogether.compare_exchange_weak(seen, together);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // gives the others time to overlap
        active.fetch_sub(1);
        finished.fetch_add(1);
        done.countDown();
      });
    }
  }
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(faults.load(), 0);
  EXPECT_GT(maxPlainTogether.load(), 1) << "plain blocks of a concurrent queue run side by side";
}

// Where a barrier has nothing to hold back it is an ordinary block: in order on a serial queue, at once
// beside a blocked block on a shared global queue.
TEST(ConcurrentQueueTest, BarrierOnSerialAndGlobalQueuesIsAnOrdinaryBlock) {
  auto serial = DispatchQueue::create("test.serialBarrier");
  std::vector<int> order;
  Latch serialDone;
  serial->async([&] { order.push_back(1); });
  serial->async(dispatch::DispatchWorkItemFlags::barrier, [&] { order.push_back(2); });
  serial->async([&] {
    order.push_back(3);
    serialDone.countDown();
  });
  ASSERT_TRUE(serialDone.wait());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  Latch gate;
  Latch blockedStarted;
  Latch barrierRan;
  DispatchQueue::global()->async([&] {
    blockedStarted.countDown();
    gate.wait();
  });
  ASSERT_TRUE(blockedStarted.wait());
  DispatchQueue::global()->async(dispatch::DispatchWorkItemFlags::barrier, [&] { barrierRan.countDown(); });
  EXPECT_TRUE(barrierRan.wait()) << "a barrier must not stop the shared queue";
  gate.countDown();
}

// sync waits for a barrier submitted before it and runs on the calling thread; the queue's blocks see
// it as current; a queue let go with blocks pending still runs them.
TEST(ConcurrentQueueTest, SyncCurrentAndReleaseWithPendingBlocks) {
  auto queue = DispatchQueue::create("test.concurrentSync", dispatch::QoS::utility,
                                     DispatchQueue::Attributes::concurrent);
  Latch gate;
  std::atomic<bool> barrierDone{false};
  queue->async(dispatch::DispatchWorkItemFlags::barrier, [&] {
    gate.wait();
    barrierDone = true;
  });
  std::thread opener([&] { gate.countDown(); });
  bool afterBarrier = false;
  std::shared_ptr<DispatchQueue> seen;
  queue->sync([&] {
    afterBarrier = barrierDone.load();
    seen = DispatchQueue::current();
  });
  opener.join();
  EXPECT_TRUE(afterBarrier);
  EXPECT_EQ(seen, queue);
  seen.reset();

  Latch hold;
  std::atomic<int> ran{0};
  Latch allRan(51);
  std::string label;
  queue->async(dispatch::DispatchWorkItemFlags::barrier, [&] { hold.wait(); });
  for (int index = 0; index < 50; ++index) {
    queue->async([&] {
      ++ran;
      allRan.countDown();
    });
  }
  queue->async(dispatch::DispatchWorkItemFlags::barrier, [&] {
    label = DispatchQueue::current()->label();
    allRan.countDown();
  });
  queue.reset();
  hold.countDown();
  ASSERT_TRUE(allRan.wait());
  EXPECT_EQ(ran.load(), 50);
  EXPECT_EQ(label, "test.concurrentSync");
}

// A cancelled work item leaves the timer heap at once, with what its block holds; the others still run.
TEST(DispatchQueueTest, CancelledDelayedWorkItemLeavesTheTimersAtOnce) {
  auto& timers = dispatch::detail::TimerThread::shared();
  std::size_t before = timers.pendingForTesting();
  auto queue = DispatchQueue::create("test.cancelTimers");
  auto held = std::make_shared<int>(0);
  std::vector<std::shared_ptr<DispatchWorkItem>> items;
  for (int index = 0; index < 10'000; ++index) {
    items.push_back(DispatchWorkItem::create([held] { ++*held; }));
    queue->asyncAfter(DispatchTime::now() + 3600.0, items.back());
  }
  EXPECT_EQ(timers.pendingForTesting(), before + 10'000);
  for (auto& item : items) item->cancel();
  EXPECT_EQ(timers.pendingForTesting(), before);
  items.clear();
  EXPECT_EQ(held.use_count(), 1) << "the cancelled blocks were let go";

  Latch ran;
  auto kept = DispatchWorkItem::create([&] { ran.countDown(); });
  auto dropped = DispatchWorkItem::create([] { ADD_FAILURE() << "cancelled item ran"; });
  queue->asyncAfter(DispatchTime::now() + 0.02, dropped);
  queue->asyncAfter(DispatchTime::now() + 0.01, kept);
  dropped->cancel();
  ASSERT_TRUE(ran.wait());
}

// Thousands of deadlines in a scattered order, a scattered third of them cancelled while they wait (so
// that entries leave the timer heap from everywhere in it): the rest run in deadline order, none early.
TEST(DispatchQueueTest, ManyDelayedBlocksWithCancellationsRunInDeadlineOrder) {
  constexpr int kCount = 3'000;
  auto queue = DispatchQueue::create("test.manyTimers");
  // Far enough ahead that every deadline is still to come once all are set (a deadline already passed
  // when set runs at once, in the order of setting), even in a sanitizer build on a busy machine.
  const DispatchTime start = DispatchTime::now() + 0.5;
  std::vector<DispatchTime> deadlines;
  std::vector<std::shared_ptr<DispatchWorkItem>> items;
  std::vector<int> order;  // touched on the serial queue only
  std::atomic<int> early{0};
  for (int index = 0; index < kCount; ++index) {
    // A permutation of the indices: every deadline differs, 20 us apart, in a scrambled order.
    const int slot = static_cast<int>((static_cast<long long>(index) * 1'663) % kCount);
    deadlines.push_back(start + slot * 20e-6);
    items.push_back(DispatchWorkItem::create([&, index, deadline = deadlines.back()] {
      if (DispatchTime::now() < deadline) ++early;
      order.push_back(index);
    }));
    queue->asyncAfter(deadlines.back(), items.back());
  }
  std::vector<int> expected;
  for (int index = 0; index < kCount; ++index) {
    if (index % 3 == 1) {
      items[static_cast<std::size_t>(index)]->cancel();
    } else {
      expected.push_back(index);
    }
  }
  ASSERT_TRUE(DispatchTime::now() < start) << "setting the deadlines took longer than their lead";
  std::sort(expected.begin(), expected.end(), [&](int a, int b) {
    return deadlines[static_cast<std::size_t>(a)] < deadlines[static_cast<std::size_t>(b)];
  });
  Latch done;
  queue->asyncAfter(start + kCount * 20e-6 + 0.01, [&] { done.countDown(); });
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(queue->syncValue([&] { return order; }), expected);
  EXPECT_EQ(early.load(), 0);
}

TEST(DispatchTimeTest, ArithmeticSaturatesAtTheEndsOfTheClock) {
  DispatchTime now = DispatchTime::now();
  EXPECT_NEAR((now + 1.5).secondsSince(now), 1.5, 1e-9);
  EXPECT_NEAR((now - 0.25).secondsSince(now), -0.25, 1e-9);
  EXPECT_EQ(DispatchTime::distantFuture() + 1.0, DispatchTime::distantFuture());
  EXPECT_EQ(now + 1e300, DispatchTime::distantFuture());
  EXPECT_EQ(now + std::numeric_limits<double>::quiet_NaN(), DispatchTime::distantFuture());
  EXPECT_LT(now - 1e300, now);
}

TEST(MainLoopTest, RunUntilChecksThePredicateAfterEachBlock) {
  int ran = 0;
  for (int index = 0; index < 3; ++index) DispatchQueue::main()->async([&] { ++ran; });
  EXPECT_TRUE(MainLoop::runUntil([&] { return ran == 1; }, kDeadlineSeconds));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(MainLoop::runUntilIdle(), 2u);
}

TEST(MainLoopTest, RunUntilWakesForWorkFromAnotherThreadAndTimesOut) {
  bool ran = false;
  DispatchTime start = DispatchTime::now();
  DispatchQueue::global()->asyncAfter(start + 0.05, [&] { DispatchQueue::main()->async([&] { ran = true; }); });
  EXPECT_TRUE(MainLoop::runUntil([&] { return ran; }, kDeadlineSeconds));
  EXPECT_LT(DispatchTime::now().secondsSince(start), kDeadlineSeconds / 2);

  start = DispatchTime::now();
  EXPECT_FALSE(MainLoop::runUntil([] { return false; }, 0.05));
  EXPECT_GE(DispatchTime::now().secondsSince(start), 0.05);
}

TEST(MainLoopTest, RunUntilIdleRunsWhatBlocksSubmitForNowButNotLater) {
  int ran = 0;
  bool later = false;
  DispatchQueue::main()->async([&] {
    ++ran;
    DispatchQueue::main()->async([&] { ++ran; });
    DispatchQueue::main()->asyncAfter(DispatchTime::now() - 1.0, [&] { ++ran; });
    DispatchQueue::main()->asyncAfter(DispatchTime::now() + 0.05, [&] { later = true; });
  });
  EXPECT_EQ(MainLoop::runUntilIdle(), 3u);
  EXPECT_EQ(ran, 3);
  EXPECT_FALSE(later);
  pumpUntil([&] { return later; });
}

TEST(MainLoopTest, SyncOnTheMainThreadRunsInline) {
  EXPECT_EQ(DispatchQueue::main()->syncValue([] { return DispatchQueue::current(); }), DispatchQueue::main());
  EXPECT_TRUE(DispatchQueue::main()->isCurrent());
  EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST(DispatchQueueDeathTest, ThrowingBlockStopsTheProcessWithTheQueueLabel) {
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::create("test.throwing");
        queue->async([] { throw std::runtime_error("bad model"); });
        Latch never;
        never.wait();  // the process ends first
      },
      "Fatal error: uncaught exception on queue test.throwing: bad model");
}

TEST(DispatchQueueDeathTest, MainLoopOffTheMainThreadIsAFatalError) {
  EXPECT_DEATH(
      {
        std::thread other([] { MainLoop::runUntilIdle(); });
        other.join();
      },
      "Fatal error: MainLoop::runUntilIdle must be called on the main thread");
}

}  // namespace
