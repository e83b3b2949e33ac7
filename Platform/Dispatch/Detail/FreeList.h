#pragma once

// The framework's one per-thread free list: memory freed on a thread is kept in a short stack for that
// thread's next allocations, which are most often made soon and of the same size (queue nodes, promise
// steps). Owned by one thread (it lives in a `thread_local`); not synchronised.

#include <cstdint>

namespace dispatch::detail {

// An intrusive stack of free `T`s linked through `Link::next(T*)` and `Link::setNext(T*, T*)`. Constant-
// initialised and trivially destructible, so that a `thread_local` one costs no guard to reach; its owner
// frees what it holds when the thread ends.
template <class T, class Link>
class FreeList {
 public:
  constexpr FreeList() noexcept = default;

  bool empty() const noexcept { return head_ == nullptr; }
  std::uint32_t size() const noexcept { return size_; }

  // The most recently freed entry, or null.
  T* pop() noexcept {
    T* entry = head_;
    if (entry != nullptr) {
      head_ = Link::next(entry);
      --size_;
    }
    return entry;
  }
  void push(T* entry) noexcept {
    Link::setNext(entry, head_);
    head_ = entry;
    ++size_;
  }
  // Takes over a null-terminated chain of `count` entries (the list must be empty).
  void adopt(T* chain, std::uint32_t count) noexcept {
    head_ = chain;
    size_ = count;
  }
  // Keeps the `keep` most recent entries (there must be more) and answers the chain of the others.
  T* splitAfter(std::uint32_t keep) noexcept {
    T* last = head_;
    for (std::uint32_t index = 1; index < keep; ++index) last = Link::next(last);
    T* rest = Link::next(last);
    Link::setNext(last, nullptr);
    size_ = keep;
    return rest;
  }
  // Empties the list; answers its chain.
  T* takeAll() noexcept {
    T* chain = head_;
    head_ = nullptr;
    size_ = 0;
    return chain;
  }

 private:
  T* head_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace dispatch::detail
