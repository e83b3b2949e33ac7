#pragma once

#include <functional>
#include <memory>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Object.h"

namespace foundation {

// A queue of operations over a dispatch queue, which it exposes. Usable from any thread.
class OperationQueue : public Object, public std::enable_shared_from_this<OperationQueue> {
 public:
  // The operation queue over the main dispatch queue.
  static const std::shared_ptr<OperationQueue>& main();
  // An operation queue whose operations run on the given dispatch queue.
  [[nodiscard]] static std::shared_ptr<OperationQueue> create(std::shared_ptr<dispatch::DispatchQueue> underlyingQueue);

  // Never null.
  const std::shared_ptr<dispatch::DispatchQueue>& underlyingQueue() const { return underlyingQueue_; }
  // Submits the block to the underlying queue (never inline).
  void addOperation(std::function<void()> block);

  // A null queue is a programming error and stops the process.
  explicit OperationQueue(std::shared_ptr<dispatch::DispatchQueue> underlyingQueue);

 private:
  std::shared_ptr<dispatch::DispatchQueue> underlyingQueue_;
};

}  // namespace foundation
