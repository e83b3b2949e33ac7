#include "ToolKit/RunnableQueue.h"

#include <string>

#include "Platform/Foundation/FatalError.h"

namespace toolkit {

void RunnableQueueDelegate::didFinishRunningTask(const std::shared_ptr<RunnableQueue>&) {}
void RunnableQueueDelegate::didFinishRunningAllTasks(const std::shared_ptr<RunnableQueue>&) {}

std::shared_ptr<RunnableQueue> RunnableQueue::create() { return std::shared_ptr<RunnableQueue>(new RunnableQueue()); }

RunnableQueue::RunnableQueue()
    : workQueue_(dispatch::DispatchQueue::create("RunnableQueue", dispatch::QoS::unspecified)) {}

void RunnableQueue::checkOnWorkQueue([[maybe_unused]] const char* operation) const {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (!workQueue_->isCurrent()) {
    foundation::fatalError(std::string("RunnableQueue: ") + operation + " called off its work queue");
  }
#endif
}

void RunnableQueue::append(std::shared_ptr<Runnable> task) {
  workQueue_->async([weak = weak_from_this(), task = std::move(task)]() mutable {
    if (auto self = weak.lock()) self->appendNoLock(std::move(task));
  });
}

void RunnableQueue::prepend(std::shared_ptr<Runnable> task) {
  workQueue_->async([weak = weak_from_this(), task = std::move(task)]() mutable {
    if (auto self = weak.lock()) self->prependNoLock(std::move(task));
  });
}

void RunnableQueue::appendNoLock(std::shared_ptr<Runnable> task) {
  checkOnWorkQueue("appendNoLock");
  tasks_.push_back(std::move(task));
  added();
}

void RunnableQueue::prependNoLock(std::shared_ptr<Runnable> task) {
  checkOnWorkQueue("prependNoLock");
  tasks_.push_front(std::move(task));
  added();
}

void RunnableQueue::added() {
  if (tasks_.size() == 1) runNext(false);
}

void RunnableQueue::clearTasks() {
  workQueue_->async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->tasks_.clear();
  });
}

void RunnableQueue::runNext(bool force) {
  workQueue_->async([weak = weak_from_this(), force] {
    if (auto self = weak.lock()) self->start(force);
  });
}

void RunnableQueue::start(bool force) {
  if (executing_ && !force) return;
  executing_ = true;
  if (!tasks_.empty()) {
    std::shared_ptr<Runnable> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Works once: a second call would start a further task while the next one runs.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    task->run([weak = weak_from_this(), finished] {
      if (finished->exchange(true, std::memory_order_acq_rel)) return;
      auto self = weak.lock();
      if (!self) return;
      self->runNext(true);
      if (auto delegate = self->delegate()) delegate->didFinishRunningTask(self);
    });
    return;
  }
  executing_ = false;
  if (auto delegate = this->delegate()) delegate->didFinishRunningAllTasks(shared_from_this());
}

std::shared_ptr<RunnableQueueDelegate> RunnableQueue::delegate() const {
  std::lock_guard<std::mutex> guard(delegateMutex_);
  return delegate_.lock();
}

void RunnableQueue::setDelegate(const std::shared_ptr<RunnableQueueDelegate>& delegate) {
  std::lock_guard<std::mutex> guard(delegateMutex_);
  delegate_ = delegate;
}

const std::deque<std::shared_ptr<Runnable>>& RunnableQueue::tasks() const {
  checkOnWorkQueue("tasks");
  return tasks_;
}

bool RunnableQueue::executing() const {
  checkOnWorkQueue("executing");
  return executing_;
}

}  // namespace toolkit
