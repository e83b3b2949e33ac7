#pragma once

// A shared box around a value, with an optional lock and an atomic exchange.

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Object.h"

namespace toolkit {

// Gives a value reference semantics: everyone holding the box (by `std::shared_ptr`) sees one value.
// Created thread-safe, each read, each write and each `testAndSet` takes a lock, so the box may be used
// from any thread; created without, it takes none and one thread uses it at a time. A read followed by a
// write is two steps, not one: use `testAndSet` where the exchange must be atomic.
template <class T>
class ReferenceSemantics : public foundation::Object {
 public:
  ReferenceSemantics(T value, bool threadSafe)
      : value_(std::move(value)), lock_(threadSafe ? std::make_unique<std::mutex>() : nullptr) {}
  ReferenceSemantics(const ReferenceSemantics&) = delete;
  ReferenceSemantics& operator=(const ReferenceSemantics&) = delete;

  bool isThreadSafe() const noexcept { return lock_ != nullptr; }

  // A copy of the value.
  T value() const {
    Guard guard(lock_.get());
    return value_;
  }
  void setValue(T newValue) {
    Guard guard(lock_.get());
    value_ = std::move(newValue);
  }

  // Stores `newValue` and returns the value it replaced, in one step.
  T testAndSet(T newValue) {
    Guard guard(lock_.get());
    T previous = value_;
    value_ = std::move(newValue);
    return previous;
  }
  // Lets `body` change the stored value in place and returns the value from before the change, in one
  // step. `body` runs under the lock: it must not use this box.
  template <class Body>
  requires(std::invocable<Body&, T&> && !std::is_convertible_v<Body, T>) T testAndSet(Body&& body) {
    Guard guard(lock_.get());
    T previous = value_;
    std::invoke(body, value_);
    return previous;
  }

 private:
  // Locks the box's mutex when it has one.
  class Guard {
   public:
    explicit Guard(std::mutex* mutex) : mutex_(mutex) {
      if (mutex_ != nullptr) mutex_->lock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (mutex_ != nullptr) mutex_->unlock();
    }

   private:
    std::mutex* mutex_;
  };

  T value_;
  const std::unique_ptr<std::mutex> lock_;
};

}  // namespace toolkit
