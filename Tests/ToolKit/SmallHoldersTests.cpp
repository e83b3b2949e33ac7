/*
 * Checks three small stateful helpers: a holder that can be emptied and refilled, a shared box
 * with an optional thread-safe mode, and a timeout that grows with each read. The tests look at
 * the state left after each call, since reading a timeout also advances it and an exchange returns
 * the value from before the change.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ToolKit/ObjectHolder.h"
#include "ToolKit/ProgressiveTimeout.h"
#include "ToolKit/ReferenceSemantics.h"

namespace {

using toolkit::ObjectHolder;
using toolkit::ProgressiveTimeout;
using toolkit::ReferenceSemantics;

TEST(ObjectHolderTest, HoldsDropsAndRefills) {
  ObjectHolder<std::string> holder;
  EXPECT_FALSE(holder.get().has_value());
  holder.hold("one");
  EXPECT_EQ(holder.get(), "one");
  holder.dispose();
  EXPECT_FALSE(holder.get().has_value());
  holder.hold("two");
  EXPECT_EQ(holder.get(), "two");
}

// An object is held as a nullable pointer, and dropping it releases it.
TEST(ObjectHolderTest, DisposeReleasesAHeldObject) {
  auto object = std::make_shared<int>(5);
  std::weak_ptr<int> weak = object;
  // The pointer is moved in so that the test keeps no owner of its own; the weak pointer then
  // shows when the holder lets go.
  ObjectHolder<std::shared_ptr<int>> holder(std::move(object));
  std::shared_ptr<int> held = holder.get();
  EXPECT_EQ(*held, 5);
  // This copy is a second owner, and the object would outlive dispose if it were kept.
  held.reset();
  holder.dispose();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(holder.get(), nullptr);
}

TEST(ReferenceSemanticsTest, ReadsWritesAndExchanges) {
  // Both modes must give the same results on a single thread.
  for (bool threadSafe : {false, true}) {
    auto box = std::make_shared<ReferenceSemantics<int>>(3, threadSafe);
    EXPECT_EQ(box->isThreadSafe(), threadSafe);
    EXPECT_EQ(box->testAndSet(5), 3);
    EXPECT_EQ(box->value(), 5);
    // The callable changes the value in place, but the call still returns the old one: 5 comes
    // back and 50 is stored.
    EXPECT_EQ(box->testAndSet([](int& value) { value *= 10; }), 5);
    EXPECT_EQ(box->value(), 50);
    box->setValue(7);
    EXPECT_EQ(box->value(), 7);
  }
}

// Only the in-place exchange is one step: concurrent increments through it lose nothing.
TEST(ReferenceSemanticsTest, ThreadSafeTestAndSetIsAtomic) {
  auto box = std::make_shared<ReferenceSemantics<int>>(0, true);
  constexpr int kThreads = 4;
  constexpr int kIncrements = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads use box by reference, so they must be joined before it is read or goes out of
    // scope.
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) box->testAndSet([](int& value) { ++value; });
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(box->value(), kThreads * kIncrements);
}

TEST(ProgressiveTimeoutTest, GrowsToTheMaximumAndResets) {
  struct Case {
    double minimum, maximum, multiplier, constant;
    std::vector<double> reads;
  };
  // After the minimum, each read is the previous one times the multiplier plus the constant,
  // capped at the maximum. In the first row 8 * 2 = 16 becomes 10; in the second 2 * 1 + 3 = 5; in
  // the third 4 * 3 + 1 = 13 stays at 4.
  const std::vector<Case> cases = {
      {1, 10, 2, 0, {1, 2, 4, 8, 10, 10}},
      {2, 20, 1, 3, {2, 5, 8, 11, 14, 17, 20, 20}},
      {4, 4, 3, 1, {4, 4, 4}},
  };
  for (const Case& c : cases) {
    ProgressiveTimeout timeout(c.minimum, c.maximum, c.multiplier, c.constant);
    std::vector<double> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i) reads.push_back(timeout.timeout());
    // Exact comparison of doubles works here because the values are small whole numbers.
    EXPECT_EQ(reads, c.reads);
    timeout.reset();
    EXPECT_EQ(timeout.timeout(), c.minimum);
  }
}

TEST(ProgressiveTimeoutDeathTest, MaximumBelowMinimumStopsTheProcess) {
  // The constructor runs in a child process, so the fatal error ends that child and its message
  // can be matched.
  EXPECT_DEATH(ProgressiveTimeout(5, 4, 2, 0), "Fatal error: .*maximum");
}

}  // namespace
