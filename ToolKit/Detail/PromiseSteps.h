#pragma once

// The steps of a promise run ("ToolKit/Promise.h"): the receivers that take each step's outcome and the
// blocks of the promises the combinators make. Included at the end of "ToolKit/Promise.h", which
// defines the promise types they use.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "ToolKit/Promise.h"

namespace toolkit::detail {

// Hands each outcome to a handler, directly or through a queue; receives on any thread.
template <class V, class F, class Handler>
class HandlerReceiver final : public Receiver<V, F> {
 public:
  template <class H>
  HandlerReceiver(H&& handler, std::shared_ptr<dispatch::DispatchQueue> queue)
      : handler_(std::forward<H>(handler)), queue_(std::move(queue)) {}

  void receive(Result<V, F>&& result) override {
    if (queue_) {
      submit(queue_, [self = Ref<HandlerReceiver>::retain(this), result = std::move(result)]() mutable {
        self->handler_(std::move(result));
      });
      return;
    }
    handler_(std::move(result));
  }

 private:
  Handler handler_;
  std::shared_ptr<dispatch::DispatchQueue> queue_;
};

// Runs the promise a callback returned, handing its outcome on; a failure thrown by the callback goes on
// as is.
template <class P, class A, class E>
void continueWith(Result<std::shared_ptr<P>, E>&& next, const PromiseCompletion<A, E>& down, const char* combinator) {
  if (E* error = next.ifFailure()) {
    down(Result<A, E>::failure(std::move(*error)));
    return;
  }
  std::shared_ptr<P>& promise = *next.ifSuccess();
  if (!promise) returnedNoPromise(combinator);
  PromiseAccess::run(std::shared_ptr<const Promise<A, E>>(std::move(promise)), PromiseCompletion<A, E>(down));
}

// The steps: which outcomes a combinator handles, how it passes on the others, and what it does.

struct OnSuccess {
  static constexpr bool kHandlesAll = false;
  template <class V, class F>
  static bool handles(const Result<V, F>& result) {
    return result.ifSuccess() != nullptr;
  }
  template <class A, class E, class V, class F>
  static Result<A, E> passOn(Result<V, F>&& result) {
    return Result<A, E>::failure(std::move(*result.ifFailure()));
  }
};

struct OnFailure {
  static constexpr bool kHandlesAll = false;
  template <class V, class F>
  static bool handles(const Result<V, F>& result) {
    return result.ifFailure() != nullptr;
  }
  template <class A, class E, class V, class F>
  static Result<A, E> passOn(Result<V, F>&& result) {
    return Result<A, E>::success(std::move(*result.ifSuccess()));
  }
};

struct OnEither {
  static constexpr bool kHandlesAll = true;
};

struct ThenStep : OnSuccess {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(*result.ifSuccess())); }), down, "then");
  }
};

struct OtherwiseStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(*result.ifFailure())); }), down, "otherwise");
  }
};

struct AnywayStep : OnEither {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    continueWith(attempt<E>([&] { return invokeWith(f, std::move(result)); }), down, "anyway");
  }
};

struct ThenMapStep : OnSuccess {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    down(attempt<E>([&] { return invokeWith(f, std::move(*result.ifSuccess())); }));
  }
};

struct OtherwiseMapErrorStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto mapped = attempt<E>([&] { return invokeWith(f, std::move(*result.ifFailure())); });
    E* error = mapped.ifSuccess() != nullptr ? mapped.ifSuccess() : mapped.ifFailure();
    down(Result<A, E>::failure(std::move(*error)));
  }
};

struct AnywayMapStep : OnEither {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto mapped = attempt<E>([&] { return invokeWith(f, std::move(result)); });
    if (E* error = mapped.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else {
      down(std::move(*mapped.ifSuccess()));
    }
  }
};

struct RecoverStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto recovered = attempt<E>([&] { return invokeWith(f, std::as_const(*result.ifFailure())); });
    if (E* error = recovered.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else if (std::optional<V>& value = *recovered.ifSuccess()) {
      down(Result<A, E>::success(std::move(*value)));
    } else {
      down(Result<A, E>::failure(std::move(*result.ifFailure())));
    }
  }
};

struct RecoverFlagStep : OnFailure {
  template <class Fn, class V, class F, class A, class E>
  static void proceed(Fn& f, Result<V, F>&& result, const PromiseCompletion<A, E>& down) {
    auto recovered = attempt<E>([&] { return invokeWith(f, std::as_const(*result.ifFailure())); });
    if (E* error = recovered.ifFailure()) {
      down(Result<A, E>::failure(std::move(*error)));
    } else if (recovered.ifSuccess()->first) {
      down(Result<A, E>::success(std::move(recovered.ifSuccess()->second)));
    } else {
      down(Result<A, E>::failure(std::move(*result.ifFailure())));
    }
  }
};

template <class Step, class V, class F, class A, class E, class Fn>
struct LinkBlock;

// One run's step of a combinator: receives the source's outcome, on any thread, and continues as the step
// says.
template <class Step, class V, class F, class A, class E, class Fn>
class LinkReceiver final : public Receiver<V, F> {
 public:
  LinkReceiver(const std::shared_ptr<const Promise<A, E>>& owner, LinkBlock<Step, V, F, A, E, Fn>& link,
               PromiseCompletion<A, E>&& down)
      : owner_(owner), link_(link), down_(std::move(down)) {}

  void receive(Result<V, F>&& result) override {
    if constexpr (!Step::kHandlesAll) {
      if (!Step::handles(result)) {
        down_(Step::template passOn<A, E>(std::move(result)));
        return;
      }
    }
    if (link_.queue) {
      submit(link_.queue, [self = Ref<LinkReceiver>::retain(this), result = std::move(result)]() mutable {
        self->proceed(std::move(result));
      });
      return;
    }
    proceed(std::move(result));
  }

 private:
  void proceed(Result<V, F>&& result) { Step::proceed(link_.f, std::move(result), down_); }

  std::shared_ptr<const Promise<A, E>> owner_;  // when set, keeps `link_` alive for the run
  LinkBlock<Step, V, F, A, E, Fn>& link_;
  PromiseCompletion<A, E> down_;
};

// The block of a combinator's promise: runs the source with a receiver of this step. Immutable once made;
// runs on any thread.
template <class Step, class V, class F, class A, class E, class Fn>
struct LinkBlock {
  std::shared_ptr<const Promise<V, F>> source;
  std::shared_ptr<dispatch::DispatchQueue> queue;
  Fn f;

  template <class G>
  LinkBlock(std::shared_ptr<const Promise<V, F>> source, std::shared_ptr<dispatch::DispatchQueue> queue, G&& f)
      : source(std::move(source)), queue(std::move(queue)), f(std::forward<G>(f)) {}
  // NOLINTNEXTLINE(performance-noexcept-move-constructor): noexcept when the step's function moves so
  LinkBlock(LinkBlock&&) noexcept(std::is_nothrow_move_constructible_v<Fn>) = default;
  // A promise made by a combinator holds its source: dropping the last promise of a long chain would
  // otherwise destroy the chain recursively.
  ~LinkBlock() {
    if (source) releaseShallowly(std::shared_ptr<const void>(std::move(source)));
  }

  void operator()(const Promise<A, E>&, const std::shared_ptr<const Promise<A, E>>& owner,
                  PromiseCompletion<A, E>&& down) {
    auto* receiver = new LinkReceiver<Step, V, F, A, E, Fn>(owner, *this, std::move(down));
    // The receiver (or whoever keeps this promise alive) keeps the source alive: no owner for it.
    PromiseAccess::run(*source, std::shared_ptr<const Promise<V, F>>(),
                       PromiseAccess::completion(Ref<Receiver<V, F>>::adopt(receiver)));
  }
};

}  // namespace toolkit::detail
