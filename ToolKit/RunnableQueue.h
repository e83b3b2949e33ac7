#pragma once

// A queue of asynchronous tasks run strictly one after another: a task starts only once the one before
// it has said that it finished, however long that takes and on whatever thread it finishes.
//
//   auto queue = RunnableQueue::create();
//   queue->append(std::make_shared<RunnablePromise>(savePromise, [](auto result) { ... }));

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/Promise.h"

namespace toolkit {

// One task: `run` starts it and the task calls `completion` when it has finished. The queue's finish
// callback does something only the first time it is called.
class Runnable : public virtual foundation::Object {
 public:
  virtual void run(std::function<void()> completion) = 0;
};

class RunnableQueue;

// Hears of a queue's progress; held weakly. Both calls default to nothing.
class RunnableQueueDelegate : public virtual foundation::Object {
 public:
  // After a task has finished, on the thread that finished it (the next start is already submitted).
  virtual void didFinishRunningTask(const std::shared_ptr<RunnableQueue>& queue);
  // When the queue has run dry, on its work queue.
  virtual void didFinishRunningAllTasks(const std::shared_ptr<RunnableQueue>& queue);
};

// A promise as a task: running it runs the promise once, hands the outcome to `completion` and then
// finishes, both on `onQueue` when given, else on the thread that settled the promise.
class RunnablePromise : public Runnable {
 public:
  template <class Value, class Failure>
  RunnablePromise(std::shared_ptr<const Promise<Value, Failure>> promise,
                  std::function<void(Result<Value, Failure>)> completion,
                  std::shared_ptr<dispatch::DispatchQueue> onQueue = nullptr)
      : runExec_([promise = std::move(promise), completion = std::move(completion),
                  onQueue = std::move(onQueue)](std::function<void()> finish) {
          promise->finally(onQueue, [completion, finish = std::move(finish)](Result<Value, Failure> result) {
            if (completion) completion(std::move(result));
            finish();
          });
        }) {}
  template <class Value, class Failure>
  RunnablePromise(std::shared_ptr<Promise<Value, Failure>> promise,
                  std::function<void(Result<Value, Failure>)> completion,
                  std::shared_ptr<dispatch::DispatchQueue> onQueue = nullptr)
      : RunnablePromise(std::shared_ptr<const Promise<Value, Failure>>(std::move(promise)), std::move(completion),
                        std::move(onQueue)) {}

  void run(std::function<void()> completion) override { runExec_(std::move(completion)); }

 private:
  std::function<void(std::function<void()>)> runExec_;
};

// Runs its tasks one at a time on a private serial queue labelled "RunnableQueue". Usable from any thread,
// except the `NoLock` operations and the state accessors, which belong on that queue (inside a task's
// `run`, for instance). Steps it submits and the finish callbacks it hands out hold it weakly: once the
// last owner releases it, they do nothing and tasks still waiting are released unrun.
class RunnableQueue : public foundation::Object, public std::enable_shared_from_this<RunnableQueue> {
 public:
  [[nodiscard]] static std::shared_ptr<RunnableQueue> create();
  RunnableQueue(const RunnableQueue&) = delete;
  RunnableQueue& operator=(const RunnableQueue&) = delete;

  // Adds the task at the back (at the front), from a step on the work queue; a task added to an idle
  // queue starts at once, one added while a task runs waits for its turn.
  void append(std::shared_ptr<Runnable> task);
  void prepend(std::shared_ptr<Runnable> task);
  // The same, done at once: the caller must be running on the work queue.
  void appendNoLock(std::shared_ptr<Runnable> task);
  void prependNoLock(std::shared_ptr<Runnable> task);
  // Drops every task still waiting, from a step on the work queue; a task already started finishes.
  void clearTasks();
  // Submits a start step to the work queue: it starts the next task unless one runs (or regardless, with
  // `force`, as a finishing task does).
  void runNext(bool force);

  std::shared_ptr<RunnableQueueDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<RunnableQueueDelegate>& delegate);

  // The tasks waiting to start, and whether one has started and not finished. On the work queue.
  const std::deque<std::shared_ptr<Runnable>>& tasks() const;
  bool executing() const;
  const std::shared_ptr<dispatch::DispatchQueue>& workQueue() const { return workQueue_; }

 private:
  RunnableQueue();
  void added();
  void start(bool force);
  void checkOnWorkQueue(const char* operation) const;

  const std::shared_ptr<dispatch::DispatchQueue> workQueue_;
  std::deque<std::shared_ptr<Runnable>> tasks_;
  bool executing_ = false;
  mutable std::mutex delegateMutex_;
  std::weak_ptr<RunnableQueueDelegate> delegate_;
};

}  // namespace toolkit
