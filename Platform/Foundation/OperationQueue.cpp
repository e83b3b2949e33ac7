#include "Platform/Foundation/OperationQueue.h"

#include "Platform/Foundation/FatalError.h"

namespace foundation {

const std::shared_ptr<OperationQueue>& OperationQueue::main() {
  // Never destroyed: code that runs while the process exits may still submit to it.
  static const auto* queue = new std::shared_ptr<OperationQueue>(create(dispatch::DispatchQueue::main()));
  return *queue;
}

OperationQueue::OperationQueue(std::shared_ptr<dispatch::DispatchQueue> underlyingQueue)
    : underlyingQueue_(std::move(underlyingQueue)) {
  if (!underlyingQueue_) fatalError("OperationQueue: the underlying dispatch queue is null");
}

std::shared_ptr<OperationQueue> OperationQueue::create(std::shared_ptr<dispatch::DispatchQueue> underlyingQueue) {
  return std::make_shared<OperationQueue>(std::move(underlyingQueue));
}

void OperationQueue::addOperation(std::function<void()> block) { underlyingQueue_->async(std::move(block)); }

}  // namespace foundation
