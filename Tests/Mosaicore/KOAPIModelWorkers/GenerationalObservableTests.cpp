#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "Mosaicore/Implementation/KOAPIModelWorkers/ModelWorkerSupport.h"

namespace {

using mosaicore::GenerationalObservable;
using mosaicore::ModelGenerations;

// The first assignment's notification is held at its first subscriber while a newer one is taken on
// another thread: subscribers still hear the values in the order they were taken.
TEST(GenerationalObservableTest, SubscribersHearTheLastTakenValueLast) {
  ModelGenerations generations;
  GenerationalObservable<int> observable(generations, 0);
  std::latch entered(1), release(1);
  std::atomic<int> calls{0};
  auto holder = observable.observable()->addObserver({}, [&](int, int) {
    if (calls++ > 0) return;
    entered.count_down();
    release.wait();
  });
  std::atomic<int> last{0};
  auto recorder = observable.observable()->addObserver({}, [&](int value, int) { last = value; });

  std::thread first([&] { observable.assign(1, generations.next()); });
  entered.wait();
  std::thread([&] { EXPECT_TRUE(observable.assign(2, generations.next())); }).join();
  release.count_down();
  first.join();
  holder->dispose();
  recorder->dispose();
  EXPECT_EQ(observable.observable()->get(), 2);
  EXPECT_EQ(last.load(), 2);
}

}  // namespace
