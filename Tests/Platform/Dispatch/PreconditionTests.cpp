#include "Platform/Dispatch/Precondition.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using dispatch::DispatchQueue;

void mainThreadOnly() { dispatch::preconditionOnMainThread(); }
void queueOnly(const DispatchQueue& queue) { dispatch::preconditionOnQueue(queue); }

TEST(PreconditionTest, HoldsOnTheRightThread) {
  mainThreadOnly();
  queueOnly(*DispatchQueue::main());
  auto queue = DispatchQueue::create("test.precondition");
  queue->sync([&] { queueOnly(*queue); });
  auto concurrent = DispatchQueue::create("test.precondition.concurrent", dispatch::QoS::default_,
                                          DispatchQueue::Attributes::concurrent);
  concurrent->sync([&] { queueOnly(*concurrent); });
}

TEST(PreconditionDeathTest, WrongThreadStopsNamingTheFunctionAndTheThread) {
  if (!dispatch::kThreadChecks) GTEST_SKIP() << "thread checks are compiled out of this build";
  EXPECT_DEATH(
      {
        std::thread other([] { mainThreadOnly(); });
        other.join();
      },
      "Fatal error: .*mainThreadOnly.* must be called on the main thread");
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::create("test.precondition.owner");
        queueOnly(*queue);
      },
      "Fatal error: .*queueOnly.* must be called on queue test.precondition.owner");
  // Another queue's block is not the queue's own.
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::create("test.precondition.owner");
        auto other = DispatchQueue::create("test.precondition.other");
        other->sync([&] { queueOnly(*queue); });
      },
      "must be called on queue test.precondition.owner");
}

}  // namespace
