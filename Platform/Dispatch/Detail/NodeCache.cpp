#include "Platform/Dispatch/Detail/Runtime.h"

#include <cstdint>

namespace dispatch::detail {

// The per-thread caches of queue nodes.

namespace {

// Nodes kept per thread: enough for bursts, small enough not to hoard memory. A thread that frees more
// than it submits (a queue drained on another thread than the one feeding it) passes batches of nodes
// through a shared depot to threads that submit more than they free.
constexpr std::uint32_t kCachedNodes = 256;
constexpr std::uint32_t kBatchNodes = 128;
constexpr int kDepotBatches = 64;

// Trivially destructible, so that reaching it costs no more than a thread-pointer offset; the
// thread's nodes are freed by `NodeCacheCleanup` when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local NodeCache nodeCache;

struct NodeCacheCleanup {
  ~NodeCacheCleanup() { NodeCache::clear(); }
};

struct NodeDepot {
  SpinLock lock;
  Node* batches[kDepotBatches] = {};
  int count = 0;

  static NodeDepot& shared() {
    static NodeDepot* depot = new NodeDepot;  // never destroyed: threads may end after static destruction
    return *depot;
  }
};

// Makes the calling thread free its cached nodes when it ends.
void registerCleanup(bool& registered) {
  if (registered) return;
  registered = true;
  thread_local NodeCacheCleanup cleanup;  // constructed once per thread, destroyed at its end
}

void deleteChain(Node* node) noexcept {
  while (node != nullptr) {
    Node* next = node->next.load(std::memory_order_relaxed);
    delete node;
    node = next;
  }
}

}  // namespace

Node* NodeCache::allocate() {
  NodeCache& cache = nodeCache;
  if (cache.free_.empty()) {
    if (cache.ended_) return new Node;
    registerCleanup(cache.registered_);
    Node* batch = nullptr;
    NodeDepot& depot = NodeDepot::shared();
    depot.lock.lock();
    if (depot.count > 0) batch = depot.batches[--depot.count];
    depot.lock.unlock();
    if (batch == nullptr) return new Node;
    cache.free_.adopt(batch, kBatchNodes);
  }
  return cache.free_.pop();
}

void NodeCache::recycle(Node* node) noexcept {
  NodeCache& cache = nodeCache;
  if (cache.ended_) {
    delete node;
    return;
  }
  registerCleanup(cache.registered_);
  cache.free_.push(node);
  if (cache.free_.size() < kCachedNodes + kBatchNodes) return;
  // Pass the older part of the list on as one batch.
  Node* batch = cache.free_.splitAfter(kCachedNodes);
  NodeDepot& depot = NodeDepot::shared();
  depot.lock.lock();
  bool kept = depot.count < kDepotBatches;
  if (kept) depot.batches[depot.count++] = batch;
  depot.lock.unlock();
  if (!kept) deleteChain(batch);
}

void NodeCache::clear() noexcept {
  NodeCache& cache = nodeCache;
  deleteChain(cache.free_.takeAll());
  cache.ended_ = true;  // blocks submitted later in this thread's exit free their nodes at once
}

}  // namespace dispatch::detail
