#include "Platform/Dispatch/Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Dispatch/Detail/Runtime.h"

// The public face of the queues; the machinery is in Detail/ (queues, timer thread, node caches, main
// loop, worker pool).

namespace dispatch {
namespace detail {
namespace {

const char* qosName(QoS qos) {
  switch (qos) {
    case QoS::background:
      return "background";
    case QoS::utility:
      return "utility";
    case QoS::default_:
      return "default";
    case QoS::userInitiated:
      return "userInitiated";
    case QoS::userInteractive:
      return "userInteractive";
    case QoS::unspecified:
      return "unspecified";
  }
  return "unspecified";
}

}  // namespace
}  // namespace detail

void DispatchWorkItem::perform() {
  if (isCancelled()) return;
  block_();
}

void DispatchWorkItem::cancel() {
  cancelled_.store(true, std::memory_order_release);
  if (timerNode_.load(std::memory_order_acquire) != nullptr) detail::TimerThread::shared().cancel(*this);
}

DispatchQueue::DispatchQueue(Kind kind, std::string label, QoS qos)
    : kind_(kind), label_(std::move(label)), qos_(qos), impl_(std::make_unique<detail::QueueImpl>(*this)) {}

DispatchQueue::~DispatchQueue() = default;

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
  // Never destroyed: blocks and timers may reach the main queue during static destruction.
  static const auto* queue = new std::shared_ptr<DispatchQueue>(
      new DispatchQueue(Kind::main, "main", QoS::userInteractive));
  return *queue;
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::global(QoS qos) {
  static const auto* queues = [] {
    auto* all = new std::vector<std::shared_ptr<DispatchQueue>>;
    for (int index = 0; index <= static_cast<int>(QoS::unspecified); ++index) {
      auto qosValue = static_cast<QoS>(index);
      all->emplace_back(new DispatchQueue(Kind::global, std::string("global.") + detail::qosName(qosValue), qosValue));
    }
    return all;
  }();
  auto index = static_cast<std::size_t>(qos);
  if (index >= queues->size()) index = static_cast<std::size_t>(QoS::default_);
  return (*queues)[index];
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, QoS qos) {
  return create(std::move(label), qos, Attributes{});
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label, QoS qos, Attributes attributes) {
  Kind kind = attributes.contains(Attributes::concurrent) ? Kind::concurrent : Kind::serial;
  // A queue whose last reference goes while it has work lives on until that work is done.
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(kind, std::move(label), qos), [](DispatchQueue* queue) {
    detail::QueueImpl::of(*queue).lastReferenceDropped();
  });
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  detail::Frame* frame = detail::innermostFrame();
  if (frame == nullptr) return nullptr;
  if (auto queue = frame->queue->weak_from_this().lock()) return queue;
  return detail::QueueImpl::revive(*frame->queue);
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::main) return isMainThread();
  return detail::threadRuns(this);
}

void DispatchQueue::submit(detail::Block&& block) { impl_->submit(std::move(block)); }

void DispatchQueue::submit(detail::Block&& block, DispatchWorkItemFlags flags) {
  impl_->submit(std::move(block), flags.contains(DispatchWorkItemFlags::barrier));
}

void DispatchQueue::submitAfter(DispatchTime deadline, detail::Block&& block) {
  impl_->submitAfter(deadline, std::move(block), nullptr);
}

void DispatchQueue::async(std::function<void()> block) { impl_->submit(detail::Block(std::move(block))); }

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item) {
  impl_->submit(detail::Block([item] { item->perform(); }));
}

void DispatchQueue::async(DispatchWorkItemFlags flags, std::function<void()> block) {
  submit(detail::Block(std::move(block)), flags);
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::function<void()> block) {
  impl_->submitAfter(deadline, detail::Block(std::move(block)), nullptr);
}

void DispatchQueue::asyncAfter(DispatchTime deadline, const std::shared_ptr<DispatchWorkItem>& item) {
  if (item->isCancelled()) return;
  impl_->submitAfter(deadline, detail::Block([item] { item->perform(); }), item.get());
}

void DispatchQueue::sync(const std::function<void()>& block) { impl_->sync(block); }

bool isMainThread() {
  thread_local const bool isMain = static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
  return isMain;
}

}  // namespace dispatch
