#include "Platform/Dispatch/Detail/Runtime.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace dispatch::detail {

// The thread that keeps deadlines.

TimerThread& TimerThread::shared() {
  static TimerThread* timers = new TimerThread;  // never destroyed, like the pool
  return *timers;
}

TimerThread::TimerThread() {
  std::thread([this] { loop(); }).detach();
}

// A four-way heap: half the levels of a binary one, so a sift touches half as many of the nodes that
// record their places (scattered in memory once many deadlines wait), and the children compared at each
// level lie side by side.
void TimerThread::siftUp(std::size_t index) {
  Entry entry = heap_[index];
  while (index > 0) {
    std::size_t parent = (index - 1) / kArity;
    if (!earlier(entry, heap_[parent])) break;
    place(index, heap_[parent]);
    index = parent;
  }
  place(index, entry);
}

void TimerThread::siftDown(std::size_t index) {
  Entry entry = heap_[index];
  std::size_t size = heap_.size();
  for (;;) {
    std::size_t first = kArity * index + 1;
    if (first >= size) break;
    std::size_t child = first;
    std::size_t end = std::min(first + kArity, size);
    for (std::size_t other = first + 1; other < end; ++other) {
      if (earlier(heap_[other], heap_[child])) child = other;
    }
    if (!earlier(heap_[child], entry)) break;
    place(index, heap_[child]);
    index = child;
  }
  place(index, entry);
}

Node* TimerThread::removeAt(std::size_t index) {
  Node* node = heap_[index].node;
  Entry last = heap_.back();
  heap_.pop_back();
  if (index < heap_.size()) {
    place(index, last);
    if (index > 0 && earlier(last, heap_[(index - 1) / kArity])) {
      siftUp(index);
    } else {
      siftDown(index);
    }
  }
  // Memory follows the live deadlines: a heap that was large gives most of it back.
  if (heap_.capacity() > 1024 && heap_.size() < heap_.capacity() / 8) heap_.shrink_to_fit();
  return node;
}

void TimerThread::noteEarliest() {
  Clock::time_point earliest = heap_.empty() ? Clock::time_point::max() : heap_.front().deadline;
  earliest_.store(earliest.time_since_epoch().count(), std::memory_order_relaxed);
}

void TimerThread::schedule(DispatchTime deadline, Node* node) {
  std::vector<Node*> garbage;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (node->timerItem != nullptr && node->timerItem->timerNode_.load(std::memory_order_relaxed) == nullptr) {
      node->timerItem->timerNode_.store(node, std::memory_order_release);
    }
    heap_.push_back(Entry{deadline.point, sequence_++, node});
    siftUp(heap_.size() - 1);
    if (heap_.front().node == node) {
      noteEarliest();
      Clock::time_point now = Clock::now();
      if (deadline.point <= now) {
        releaseDueLocked(now, garbage);
      } else {
        wake = deadline.point < waitingUntil_;
      }
    }
  }
  if (wake) condition_.notify_one();
  dispose(garbage);
}

void TimerThread::cancel(DispatchWorkItem& item) {
  Node* node = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    node = item.timerNode_.exchange(nullptr, std::memory_order_acq_rel);
    if (node == nullptr) return;
    removeAt(node->heapIndex);
    noteEarliest();
  }
  std::vector<Node*> garbage{node};
  dispose(garbage);
}

void TimerThread::releaseDue() {
  Clock::time_point now = Clock::now();
  if (now.time_since_epoch().count() < earliest_.load(std::memory_order_relaxed)) return;
  std::vector<Node*> garbage;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    releaseDueLocked(now, garbage);
  }
  dispose(garbage);
}

void TimerThread::releaseDueLocked(Clock::time_point now, std::vector<Node*>& garbage) {
  // Submitting under the lock keeps deadline order when two threads release at once.
  while (!heap_.empty() && heap_.front().deadline <= now) {
    Node* node = removeAt(0);
    DispatchWorkItem* item = node->timerItem;
    if (item != nullptr && item->timerNode_.load(std::memory_order_relaxed) == node) {
      item->timerNode_.store(nullptr, std::memory_order_relaxed);
    }
    if (item != nullptr && item->isCancelled()) {
      garbage.push_back(node);
      continue;
    }
    // Once the block is in its queue, the queue keeps itself alive for it: letting go of the reference
    // here ends nothing but an idle queue (no block of ours runs in its destruction).
    std::shared_ptr<DispatchQueue> keepAlive = std::move(node->timerKeepAlive);
    node->timerQueue->submitTimed(node);
  }
  noteEarliest();
}

void TimerThread::dispose(std::vector<Node*>& garbage) noexcept {
  for (Node* node : garbage) {
    node->item.block.reset();
    node->timerKeepAlive.reset();
    node->timerQueue = nullptr;
    node->timerItem = nullptr;
    NodeCache::recycle(node);
  }
  garbage.clear();
}

void TimerThread::loop() {
  std::vector<Node*> garbage;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Clock::time_point now = Clock::now();
    if (heap_.empty() || heap_.front().deadline > now) {
      waitingUntil_ = heap_.empty() ? Clock::time_point::max() : heap_.front().deadline;
      if (heap_.empty()) {
        condition_.wait(lock);
      } else {
        condition_.wait_until(lock, waitingUntil_);
      }
      waitingUntil_ = Clock::time_point::min();
      continue;
    }
    releaseDueLocked(now, garbage);
    if (!garbage.empty()) {
      lock.unlock();
      dispose(garbage);
      lock.lock();
    }
  }
}

std::size_t TimerThread::pendingForTesting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return heap_.size();
}

}  // namespace dispatch::detail
