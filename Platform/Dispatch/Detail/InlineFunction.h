#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace dispatch::detail {

// A move-only callable that keeps callables of up to `Capacity` bytes inline, so that storing one does
// not allocate; larger ones (and those that may throw when moved) live on the heap. The framework's one
// small-buffer callable: queue blocks and promise steps are both made of it. Not synchronised: one thread
// uses an instance at a time.
template <class Signature, std::size_t Capacity>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  InlineFunction() noexcept = default;

  // Converts like std::function; the constraint leaves copies and moves to their own constructors.
  template <class F, class D = std::decay_t<F>>
  requires(!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>)
      // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
      InlineFunction(F&& callable) {
    if constexpr (kInline<D>) {
      ::new (static_cast<void*>(storage_)) D(std::forward<F>(callable));
      ops_ = &kInlineOps<D>;
    } else {
      D* heap = new D(std::forward<F>(callable));
      std::memcpy(storage_, &heap, sizeof heap);  // NOLINT(bugprone-sizeof-expression): the pointer itself
      ops_ = &kHeapOps<D>;
    }
  }

  InlineFunction(InlineFunction&& other) noexcept { takeFrom(other); }
  InlineFunction& operator=(InlineFunction&& other) noexcept {
    if (this != &other) {
      reset();
      takeFrom(other);
    }
    return *this;
  }
  InlineFunction(const InlineFunction&) = delete;
  InlineFunction& operator=(const InlineFunction&) = delete;
  ~InlineFunction() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }
  R operator()(Args... args) { return ops_->invoke(storage_, std::forward<Args>(args)...); }

  // Destroys the callable (and what it captured) now.
  void reset() noexcept {
    if (ops_ != nullptr) {
      if (ops_->destroy != nullptr) ops_->destroy(storage_);
      ops_ = nullptr;
    }
  }

 private:
  struct Ops {
    R (*invoke)(void* storage, Args&&... args);
    // Null when the bytes can simply be copied.
    void (*relocate)(void* from, void* to) noexcept;
    // Null when there is nothing to destroy.
    void (*destroy)(void* storage) noexcept;
  };

  template <class D>
  static constexpr bool kInline = sizeof(D) <= Capacity &&
                                  alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

  template <class D>
  static D* inlineTarget(void* storage) noexcept {
    return std::launder(static_cast<D*>(storage));
  }
  template <class D>
  static D* heapTarget(void* storage) noexcept {
    D* pointer;
    std::memcpy(&pointer, storage, sizeof pointer);  // NOLINT(bugprone-sizeof-expression): the pointer itself
    return pointer;
  }

  template <class D>
  static constexpr Ops kInlineOps{
      [](void* storage, Args&&... args) -> R {
        return std::invoke(*inlineTarget<D>(storage), std::forward<Args>(args)...);
      },
      std::is_trivially_copyable_v<D> ? nullptr
                                      : +[](void* from, void* to) noexcept {
                                          D* source = inlineTarget<D>(from);
                                          ::new (to) D(std::move(*source));
                                          source->~D();
                                        },
      std::is_trivially_destructible_v<D> ? nullptr
                                          : +[](void* storage) noexcept { inlineTarget<D>(storage)->~D(); },
  };

  template <class D>
  static constexpr Ops kHeapOps{
      [](void* storage, Args&&... args) -> R {
        return std::invoke(*heapTarget<D>(storage), std::forward<Args>(args)...);
      },
      nullptr,
      [](void* storage) noexcept { delete heapTarget<D>(storage); },
  };

  void takeFrom(InlineFunction& other) noexcept {
    ops_ = other.ops_;
    if (ops_ == nullptr) return;
    if (ops_->relocate != nullptr) {
      ops_->relocate(other.storage_, storage_);
    } else {
      std::memcpy(storage_, other.storage_, Capacity);
    }
    other.ops_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[Capacity];
  const Ops* ops_ = nullptr;
};

}  // namespace dispatch::detail
