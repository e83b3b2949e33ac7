#include "Platform/Foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Tests/Support/MainLoopPump.h"

namespace foundation {
namespace {

TEST(OperationQueueTest, MainRunsOperationsOnTheMainLoopNeverInline) {
  const auto& main = OperationQueue::main();
  ASSERT_EQ(main, OperationQueue::main());
  EXPECT_EQ(main->underlyingQueue(), dispatch::DispatchQueue::main());
  bool ran = false;
  main->addOperation([&] { ran = dispatch::isMainThread(); });
  EXPECT_FALSE(ran);
  testsupport::pumpUntil([&] { return ran; });
}

TEST(OperationQueueTest, CreatedQueueRunsOnItsDispatchQueue) {
  auto dispatchQueue = dispatch::DispatchQueue::create("operations");
  auto queue = OperationQueue::create(dispatchQueue);
  EXPECT_EQ(queue->underlyingQueue(), dispatchQueue);
  std::atomic<bool> onQueue{false};
  std::atomic<bool> done{false};
  queue->addOperation([&] {
    onQueue = dispatchQueue->isCurrent();
    done = true;
  });
  dispatchQueue->sync([] {});  // a serial queue: the operation ran before this
  EXPECT_TRUE(done.load());
  EXPECT_TRUE(onQueue.load());
}

TEST(OperationQueueDeathTest, NullDispatchQueueStops) {
  EXPECT_DEATH(OperationQueue::create(nullptr), "Fatal error: OperationQueue: the underlying dispatch queue is null");
}

}  // namespace
}  // namespace foundation
