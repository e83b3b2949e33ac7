#include "ToolKit/RunnableQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Tests/Support/MainLoopPump.h"

namespace {

using toolkit::Runnable;
using toolkit::RunnableQueue;

// What happened, in order, across threads.
class Log {
 public:
  void add(std::string entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
  }
  std::size_t size() const { return entries().size(); }
  // The entries in sorted order, for calls whose relative order the queue does not fix.
  friend std::vector<std::string> sorted(const Log& log) {
    auto entries = log.entries();
    std::sort(entries.begin(), entries.end());
    return entries;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A task the test finishes by hand (or at once, inside `run`, when `finishesAtOnce`).
class ManualTask : public Runnable {
 public:
  ManualTask(std::string name, Log& log, bool finishesAtOnce = false)
      : name_(std::move(name)), log_(log), finishesAtOnce_(finishesAtOnce) {}
  void run(std::function<void()> completion) override {
    log_.add("start " + name_);
    {
      std::lock_guard<std::mutex> guard(mutex_);
      finish_ = completion;
    }
    if (finishesAtOnce_) completion();
    log_.add("returned " + name_);
  }
  void finish() {
    std::function<void()> finish;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      finish = finish_;
    }
    finish();
  }

 private:
  std::string name_;
  Log& log_;
  bool finishesAtOnce_;
  std::mutex mutex_;
  std::function<void()> finish_;
};

class RecordingDelegate : public toolkit::RunnableQueueDelegate {
 public:
  explicit RecordingDelegate(Log& log) : log_(log) {}
  void didFinishRunningTask(const std::shared_ptr<RunnableQueue>&) override { log_.add("finished task"); }
  void didFinishRunningAllTasks(const std::shared_ptr<RunnableQueue>& queue) override {
    log_.add(queue->workQueue()->isCurrent() ? "all done on work queue" : "all done elsewhere");
  }

 private:
  Log& log_;
};

class RunnableQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { queue->setDelegate(delegate); }

  std::shared_ptr<ManualTask> task(const std::string& name, bool finishesAtOnce = false) {
    return std::make_shared<ManualTask>(name, log, finishesAtOnce);
  }
  // Lets every step already submitted, and the steps they submit, run.
  void settle() {
    for (int i = 0; i < 4; ++i) queue->workQueue()->sync([] {});
  }
  void waitForEntries(std::size_t count, std::size_t delegateCount = 0) {
    testsupport::pumpUntil([&] { return log.size() >= count && delegateLog.size() >= delegateCount; });
    settle();
  }
  using Entries = std::vector<std::string>;

  Log log;
  Log delegateLog;  // apart: the delegate hears of a finish on the finishing thread, racing the next start
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(delegateLog);
  std::shared_ptr<RunnableQueue> queue = RunnableQueue::create();
};

TEST_F(RunnableQueueTest, RunsTasksInOrderEachAfterThePreviousFinished) {
  auto a = task("a"), b = task("b"), c = task("c");
  queue->append(a);
  queue->append(b);
  queue->append(c);
  waitForEntries(2);
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a"}));
  a->finish();
  waitForEntries(4, 1);
  EXPECT_EQ(log.size(), 4u);
  b->finish();
  waitForEntries(6, 2);
  c->finish();
  waitForEntries(6, 4);
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a", "start b", "returned b", "start c", "returned c"}));
  EXPECT_EQ(sorted(delegateLog),
            (Entries{"all done on work queue", "finished task", "finished task", "finished task"}));
}

TEST_F(RunnableQueueTest, PrependWhileRunningMakesTheTaskNext) {
  auto a = task("a"), b = task("b"), urgent = task("urgent");
  queue->append(a);
  queue->append(b);
  waitForEntries(2);
  queue->prepend(urgent);
  settle();
  a->finish();
  waitForEntries(4);
  EXPECT_EQ(log.entries()[2], "start urgent");
}

// The running task finishes normally, nothing else starts, and a later task starts at once.
TEST_F(RunnableQueueTest, ClearTasksKeepsTheRunningTaskAndEmptiesTheRest) {
  auto a = task("a"), b = task("b"), later = task("later", true);
  queue->append(a);
  queue->append(b);
  waitForEntries(2);
  queue->clearTasks();
  settle();
  a->finish();
  waitForEntries(2, 2);
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a"}));
  EXPECT_EQ(sorted(delegateLog), (Entries{"all done on work queue", "finished task"}));
  queue->append(later);
  waitForEntries(4, 4);
  EXPECT_EQ(log.entries()[2], "start later");
}

// A task that finishes inside its own `run` does not start the next one from inside that call.
TEST_F(RunnableQueueTest, TaskFinishingSynchronouslyStartsTheNextFromANewStep) {
  // Both added in one step (else a finishes before b arrives and the queue runs dry twice).
  queue->workQueue()->async([&, a = task("a", true), b = task("b", true)] {
    queue->appendNoLock(a);
    queue->appendNoLock(b);
  });
  waitForEntries(4, 3);
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a", "start b", "returned b"}));
  EXPECT_EQ(sorted(delegateLog), (Entries{"all done on work queue", "finished task", "finished task"}));
}

// A second call of a finish callback would start a further task while the next one runs.
TEST_F(RunnableQueueTest, FinishCallbackWorksOnce) {
  auto a = task("a"), b = task("b"), c = task("c");
  queue->append(a);
  queue->append(b);
  queue->append(c);
  waitForEntries(2);
  a->finish();
  a->finish();
  waitForEntries(4, 1);
  settle();
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a", "start b", "returned b"}));
  EXPECT_EQ(sorted(delegateLog), (Entries{"finished task"}));
}

TEST_F(RunnableQueueTest, ReleasedQueueIgnoresLateFinishAndDropsWaitingTasks) {
  auto a = task("a");
  std::weak_ptr<ManualTask> waiting;
  {
    auto b = task("b");
    waiting = b;
    queue->append(a);
    queue->append(std::move(b));
  }
  waitForEntries(2);
  auto work = queue->workQueue();
  queue.reset();
  work->sync([] {});
  EXPECT_TRUE(waiting.expired());
  a->finish();
  work->sync([] {});
  work->sync([] {});
  EXPECT_EQ(log.entries(), (Entries{"start a", "returned a"}));
  EXPECT_TRUE(delegateLog.entries().empty());
}

// Completion first, then the finish callback, both on the given queue; a failure is handed on like a value.
TEST_F(RunnableQueueTest, RunnablePromiseDeliversOnItsQueueBeforeFinishing) {
  auto target = dispatch::DispatchQueue::create("target");
  using Failing = toolkit::Promise<int, foundation::NSError>;
  auto first = std::make_shared<toolkit::RunnablePromise>(
      Failing::value(7), std::function<void(toolkit::Result<int, foundation::NSError>)>([&](auto result) {
        log.add(std::string(target->isCurrent() ? "on target " : "elsewhere ") + std::to_string(*result.ifSuccess()));
      }),
      target);
  auto second = std::make_shared<toolkit::RunnablePromise>(
      Failing::error(foundation::NSError("test", 3)),
      std::function<void(toolkit::Result<int, foundation::NSError>)>(
          [&](auto result) { log.add("failed with " + std::to_string(result.ifFailure()->code)); }));
  queue->workQueue()->async([&] {
    queue->appendNoLock(second);
    queue->prependNoLock(first);
  });
  waitForEntries(2, 3);
  EXPECT_EQ(log.entries(), (Entries{"on target 7", "failed with 3"}));
  EXPECT_EQ(sorted(delegateLog), (Entries{"all done on work queue", "finished task", "finished task"}));
}

}  // namespace
