#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace dispatch::detail {

// A move-only `void()` callable that keeps small callables (up to 56 bytes, which covers a
// `std::function` and most lambdas) inline, so that submitting a block to a queue does not allocate.
// Not synchronised: one thread uses a block at a time.
class Block {
 public:
  Block() noexcept = default;

  template <class F, class D = std::remove_cvref_t<F>,
            std::enable_if_t<!std::is_same_v<D, Block> && std::is_invocable_v<D&>, int> = 0>
  explicit Block(F&& callable) {
    if constexpr (fitsInline<D>) {
      ::new (static_cast<void*>(storage_)) D(std::forward<F>(callable));
      ops_ = &inlineOps<D>;
    } else {
      D* heap = new D(std::forward<F>(callable));
      std::memcpy(storage_, &heap, sizeof heap);
      ops_ = &heapOps<D>;
    }
  }

  Block(Block&& other) noexcept { takeFrom(other); }
  Block& operator=(Block&& other) noexcept {
    if (this != &other) {
      reset();
      takeFrom(other);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }
  void operator()() { ops_->invoke(storage_); }

  // Destroys the callable (and what it captured) now.
  void reset() noexcept {
    if (ops_ != nullptr) {
      if (ops_->destroy != nullptr) ops_->destroy(storage_);
      ops_ = nullptr;
    }
  }

 private:
  static constexpr std::size_t kInlineSize = 56;

  struct Ops {
    void (*invoke)(void* storage);
    // Null when the bytes can simply be copied.
    void (*relocate)(void* from, void* to) noexcept;
    // Null when there is nothing to destroy.
    void (*destroy)(void* storage) noexcept;
  };

  template <class D>
  static constexpr bool fitsInline = sizeof(D) <= kInlineSize && alignof(D) <= alignof(void*) &&
                                     std::is_nothrow_move_constructible_v<D>;

  template <class D>
  static D* heapPointer(void* storage) noexcept {
    D* pointer;
    std::memcpy(&pointer, storage, sizeof pointer);
    return pointer;
  }

  template <class D>
  static constexpr Ops inlineOps{
      [](void* storage) { std::invoke(*std::launder(static_cast<D*>(storage))); },
      std::is_trivially_copyable_v<D> ? nullptr
                                      : +[](void* from, void* to) noexcept {
                                          D* source = std::launder(static_cast<D*>(from));
                                          ::new (to) D(std::move(*source));
                                          source->~D();
                                        },
      std::is_trivially_destructible_v<D> ? nullptr
                                          : +[](void* storage) noexcept { std::launder(static_cast<D*>(storage))->~D(); },
  };

  template <class D>
  static constexpr Ops heapOps{
      [](void* storage) { std::invoke(*heapPointer<D>(storage)); },
      nullptr,
      [](void* storage) noexcept { delete heapPointer<D>(storage); },
  };

  void takeFrom(Block& other) noexcept {
    ops_ = other.ops_;
    if (ops_ == nullptr) return;
    if (ops_->relocate != nullptr) {
      ops_->relocate(other.storage_, storage_);
    } else {
      std::memcpy(storage_, other.storage_, kInlineSize);
    }
    other.ops_ = nullptr;
  }

  alignas(void*) unsigned char storage_[kInlineSize];
  const Ops* ops_ = nullptr;
};

}  // namespace dispatch::detail
