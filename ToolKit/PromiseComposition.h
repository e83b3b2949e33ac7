#pragma once

// Promises made of several runs or several promises: the composition members of `Promise` (declared with
// the class, defined here; including "ToolKit/Promise.h" is enough to use them).
//
//   auto failed = [](const Result<Unit, NSError>& outcome) { return outcome.isFailure(); };
//   auto shown = Promise<Unit, NSError>::retry(openScreen, failed, 0.2, 5.0);
//   auto both = Promise<int, NSError>::withParallel({readA, readB});   // outcomes in completion order

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/FatalError.h"
#include "ToolKit/ObjectHolder.h"
#include "ToolKit/OptionalQueue.h"
#include "ToolKit/Promise.h"
#include "ToolKit/Result.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

namespace detail {

template <class P>
void requirePromise(const P& promise, const char* operation) {
  if (!promise) foundation::fatalError(std::string("Promise::") + operation + " needs promises, not null");
}

template <class P>
void requirePromises(const std::vector<P>& promises, const char* operation) {
  for (const P& promise : promises) requirePromise(promise, operation);
}

// What a predicate of `retry` answers: a `bool`, or a promise of one.
template <class When, class V, class F>
using RetryVerdict = std::remove_cvref_t<std::invoke_result_t<When&, const Result<V, F>&>>;

// What every run of a retrying promise shares; immutable once made.
template <class V, class F, class When>
struct RetryPlan {
  std::shared_ptr<const Promise<V, F>> promise;
  mutable When when;  // called as the combinators' callbacks are: not as const
  double delay;
  std::optional<double> timeout;
  std::shared_ptr<TimeSource> timeSource;
};

// One run of a retrying promise. Its attempts go one at a time; each is decided on the thread that
// completed it, so the run is handed from thread to thread and never used by two at once, except for the
// time-out mark, which the global queue sets.
template <class V, class F, class When>
class RetryRun : public std::enable_shared_from_this<RetryRun<V, F, When>> {
 public:
  using Plan = RetryPlan<V, F, When>;
  using ResultType = Result<V, F>;

  RetryRun(std::shared_ptr<const Plan> plan, PromiseCompletion<V, F>&& completion)
      : plan_(std::move(plan)), completion_(std::move(completion)) {}

  void start() {
    if (plan_->timeout) {
      // Only the mark waits for the time-out: a long time-out does not keep the finished run alive.
      plan_->timeSource->asyncAfter(dispatch::DispatchQueue::global(dispatch::QoS::default_), *plan_->timeout,
                                    [mark = timedOut_] { mark->store(true, std::memory_order_release); });
    }
    attempts();
  }

 private:
  // Where an attempt stands, as seen by the loop that started it and by its completion.
  enum Phase : int { kRunning, kReturned, kAgain };
  using Step = std::atomic<int>;

  // Starts attempts until one is not to be followed at once by another on this very thread: an attempt
  // that completes before `run` returns and asks for another leaves the next one to this loop instead of
  // starting it from inside its completion.
  void attempts() {
    for (;;) {
      auto step = std::make_shared<Step>(kRunning);
      attempt(step);
      if (step->exchange(kReturned, std::memory_order_acq_rel) != kAgain) return;
    }
  }

  void attempt(const std::shared_ptr<Step>& step) {
    auto self = this->shared_from_this();
    using Verdict = RetryVerdict<When, V, F>;
    if constexpr (std::is_same_v<Verdict, bool>) {
      plan_->promise->run(PromiseCompletion<V, F>([self, step](ResultType outcome) {
        const bool again = std::invoke(self->plan_->when, std::as_const(outcome));
        self->decide(again, std::move(outcome), *step);
      }));
    } else {
      using Predicate = typename ReturnedPromise<Verdict>::Base;
      static_assert(std::is_same_v<typename Predicate::ValueType, bool>,
                    "retry's predicate returns a bool or a promise of a bool");
      // The outcome waits in the holder while the predicate promise runs.
      auto holder = std::make_shared<ObjectHolder<ResultType>>();
      auto predicate = plan_->promise->anyway([plan = plan_, holder](ResultType outcome) {
        holder->hold(outcome);
        return std::invoke(plan->when, std::as_const(outcome));
      });
      using Verdicts = Result<bool, typename Predicate::FailureType>;
      predicate->run(PromiseCompletion<bool, typename Predicate::FailureType>([self, step, holder](Verdicts verdict) {
        const bool again = verdict.isSuccess() && *verdict.ifSuccess();
        std::optional<ResultType> outcome = holder->get();
        holder->dispose();
        self->decide(again, std::move(*outcome), *step);
      }));
    }
  }

  void decide(bool again, ResultType&& outcome, Step& step) {
    if (!again || timedOut_->load(std::memory_order_acquire)) {
      completion_(std::move(outcome));
      return;
    }
    if (plan_->delay > 0) {
      plan_->timeSource->asyncAfter(dispatch::DispatchQueue::global(dispatch::QoS::default_), plan_->delay,
                                    [self = this->shared_from_this()] { self->attempts(); });
      return;
    }
    // Still inside `run` on the loop's thread: the loop starts the next attempt.
    if (step.exchange(kAgain, std::memory_order_acq_rel) == kRunning) return;
    attempts();
  }

  const std::shared_ptr<const Plan> plan_;
  const PromiseCompletion<V, F> completion_;
  const std::shared_ptr<std::atomic<bool>> timedOut_ = std::make_shared<std::atomic<bool>>(false);
};

// One run of `withParallel`: the outcomes so far; the lock makes each append and the test for the last
// one a single step, so exactly one outcome completes the run. Outcomes may arrive on any thread.
template <class V, class F>
struct ParallelRun {
  ParallelRun(std::size_t expected, PromiseCompletion<std::vector<Result<V, F>>, F>&& completion)
      : expected(expected), completion(std::move(completion)) {
    outcomes.reserve(expected);
  }

  void add(Result<V, F>&& outcome) {
    std::optional<std::vector<Result<V, F>>> complete;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (done) return;  // a promise that completed more than once
      outcomes.push_back(std::move(outcome));
      if (outcomes.size() == expected) {
        done = true;
        complete.emplace(std::move(outcomes));
      }
    }
    // Called outside the lock: the consumer's code may take locks of its own.
    if (complete) completion(Result<std::vector<Result<V, F>>, F>::success(std::move(*complete)));
  }

  const std::size_t expected;
  const PromiseCompletion<std::vector<Result<V, F>>, F> completion;
  std::mutex mutex;
  std::vector<Result<V, F>> outcomes;
  bool done = false;
};

}  // namespace detail

template <class Value, class Failure>
template <class When>
std::shared_ptr<Promise<Value, Failure>> Promise<Value, Failure>::retry(std::shared_ptr<const Promise> promise,
                                                                        When&& when, double delay,
                                                                        std::optional<double> timeout,
                                                                        std::shared_ptr<TimeSource> timeSource) {
  static_assert(std::is_invocable_v<std::decay_t<When>&, const ResultType&>,
                "retry's predicate takes the attempt's Result");
  detail::requirePromise(promise, "retry");
  if (!timeSource) foundation::fatalError("Promise::retry needs a time source");
  using Run = detail::RetryRun<Value, Failure, std::decay_t<When>>;
  auto plan = std::make_shared<const typename Run::Plan>(
      typename Run::Plan{std::move(promise), std::forward<When>(when), delay, timeout, std::move(timeSource)});
  return async([plan](Completion completion) { std::make_shared<Run>(plan, std::move(completion))->start(); });
}

template <class Value, class Failure>
std::shared_ptr<Promise<std::vector<Result<Value, Failure>>, Failure>> Promise<Value, Failure>::withParallel(
    const std::vector<std::shared_ptr<Promise>>& parallel) {
  detail::requirePromises(parallel, "withParallel");
  using Combined = Promise<std::vector<ResultType>, Failure>;
  return Combined::async([parallel](typename Combined::Completion completion) {
    if (parallel.empty()) {
      completion(Combined::ResultType::success({}));
      return;
    }
    auto run = std::make_shared<detail::ParallelRun<Value, Failure>>(parallel.size(), std::move(completion));
    for (const auto& promise : parallel) {
      promise->run(Completion([run](ResultType outcome) { run->add(std::move(outcome)); }));
    }
  });
}

template <class Value, class Failure>
std::shared_ptr<Promise<std::vector<Result<Value, Failure>>, Failure>> Promise<Value, Failure>::withSequence(
    const std::vector<std::shared_ptr<Promise>>& sequence) {
  detail::requirePromises(sequence, "withSequence");
  using Outcomes = std::vector<ResultType>;
  using Combined = Promise<Outcomes, Failure>;
  std::shared_ptr<Combined> accumulated = Combined::sync([] { return Outcomes{}; });
  for (const auto& promise : sequence) {
    accumulated = accumulated->then([promise](Outcomes outcomes) {
      // Made anew for each run and run once: it may hand its list on instead of copying it.
      return Combined::async(
          [promise, outcomes = std::move(outcomes)](typename Combined::Completion completion) mutable {
            promise->run(Completion(
                [outcomes = std::move(outcomes), completion = std::move(completion)](ResultType outcome) mutable {
                  outcomes.push_back(std::move(outcome));
                  completion(Combined::ResultType::success(std::move(outcomes)));
                }));
          });
    });
  }
  return accumulated;
}

template <class Value, class Failure>
std::shared_ptr<Promise<std::vector<Value>, Failure>> Promise<Value, Failure>::chain(
    const std::vector<std::shared_ptr<Promise>>& sequence) {
  detail::requirePromises(sequence, "chain");
  using Values = std::vector<Value>;
  using Combined = Promise<Values, Failure>;
  std::shared_ptr<Combined> accumulated = Combined::sync([] { return Values{}; });
  for (const auto& promise : sequence) {
    // A failure skips every later step: the promises after the failed one are not run.
    accumulated = accumulated->then([promise](Values values) {
      return Combined::async([promise, values = std::move(values)](typename Combined::Completion completion) mutable {
        promise->run(
            Completion([values = std::move(values), completion = std::move(completion)](ResultType outcome) mutable {
              if (Value* value = outcome.ifSuccess()) {
                values.push_back(std::move(*value));
                completion(Combined::ResultType::success(std::move(values)));
              } else {
                completion(Combined::ResultType::failure(std::move(*outcome.ifFailure())));
              }
            }));
      });
    });
  }
  return accumulated;
}

template <class Value, class Failure>
std::shared_ptr<Promise<Value, Failure>> Promise<Value, Failure>::chainFail(
    Failure initialError, const std::vector<std::shared_ptr<Promise>>& sequence) {
  detail::requirePromises(sequence, "chainFail");
  std::shared_ptr<Promise> accumulated = error(std::move(initialError));
  for (const auto& promise : sequence) {
    // A success skips every later step: the promises after the successful one are not run.
    accumulated = accumulated->otherwise([promise](const Failure&) { return promise; });
  }
  return accumulated;
}

template <class Value, class Failure>
std::shared_ptr<Promise<Value, Failure>> Promise<Value, Failure>::delay(
    double seconds, std::shared_ptr<TimeSource> timeSource) requires std::is_same_v<Value, foundation::Unit> {
  if (!timeSource) foundation::fatalError("Promise::delay needs a time source");
  return async([seconds, timeSource = std::move(timeSource)](Completion completion) {
    timeSource->asyncAfter(dispatch::DispatchQueue::global(dispatch::QoS::default_), seconds,
                           [completion = std::move(completion)] { completion(ResultType::success()); });
  });
}

// Submits `block` asynchronously to `queue` with the given work-item flags (none when absent) when there
// is a queue; with a null queue calls it at once, on the calling thread, before returning. May be called
// from any thread; call it qualified (`toolkit::async`).
template <class Block>
void async(const std::shared_ptr<dispatch::DispatchQueue>& queue, std::optional<dispatch::DispatchWorkItemFlags> flags,
           Block&& block) {
  if (queue) {
    queue->async(flags.value_or(dispatch::DispatchWorkItemFlags{}), std::forward<Block>(block));
  } else {
    std::invoke(block);
  }
}

}  // namespace toolkit
