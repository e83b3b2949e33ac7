#pragma once

// Running a block on a queue that may be absent.

#include <functional>
#include <memory>
#include <utility>

#include "Platform/Dispatch/Dispatch.h"

namespace toolkit {

// Submits `block` asynchronously to `queue` when there is one; with a null queue calls it at once, on the
// calling thread, before returning. May be called from any thread. Call it qualified (`toolkit::async`):
// the standard library has an `async` of its own.
template <class Block>
void async(const std::shared_ptr<dispatch::DispatchQueue>& queue, Block&& block) {
  if (queue) {
    queue->async(std::forward<Block>(block));
  } else {
    std::invoke(block);
  }
}

}  // namespace toolkit
