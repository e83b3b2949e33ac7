#pragma once

// Building blocks on top of observable values: one observable following another (`mirror`,
// `mirrorOnlyChanges`), waiting with a time-out for a condition (`wait`), reading a list of observables
// at once (`join`), and mergers that keep one observable list equal to the combination of a changing
// list of sources.

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ToolKit/EventsAndObservers.h"

namespace toolkit {

template <class T>
std::shared_ptr<Disposable> RxObservable<T>::mirror(const std::shared_ptr<RxObservable<T>>& source) {
  if (!source) foundation::fatalError("mirror: the source must not be null");
  // Following oneself would assign and notify without end.
  if (source.get() == this) foundation::fatalError("mirror: an observable cannot mirror itself");
  std::weak_ptr<RxObservable<T>> follower = this->weak_from_this();
  return source->addObserver(ObserverRegistrationOptions::invokeNow, nullptr,
                             [follower](const T& newValue, const T& /*oldValue*/) {
                               if (auto live = follower.lock()) assign(live, newValue);
                             });
}

template <class T>
std::shared_ptr<Disposable> RxObservable<T>::mirrorOnlyChanges(const std::shared_ptr<RxObservable<T>>& source,
                                                               bool /*changes*/) requires std::equality_comparable<T> {
  if (!source) foundation::fatalError("mirrorOnlyChanges: the source must not be null");
  std::weak_ptr<RxObservable<T>> follower = this->weak_from_this();
  return source->addObserver(ObserverRegistrationOptions::invokeNow, nullptr,
                             [follower](const T& newValue, const T& /*oldValue*/) {
                               if (auto live = follower.lock()) assignIfChanged(live, newValue);
                             });
}

template <class T>
void RxObservable<T>::wait(double timeout, std::function<bool(const T& newValue, const T& oldValue)> predicate,
                           ObserverRegistrationOptions options, std::shared_ptr<dispatch::DispatchQueue> queue,
                           std::function<void(std::optional<std::pair<T, T>>)> handler) {
  if (!predicate) foundation::fatalError("wait: the predicate must not be empty");
  if (!handler) foundation::fatalError("wait: the handler must not be empty");
  if (std::isnan(timeout)) foundation::fatalError("wait: the time-out must be a number of seconds");

  // The wait is open until success or the time-out closes it; whichever closes it first answers. The
  // state refers to its registration only weakly: the observable keeps the registration (and through
  // its handler the state) alive, and the pending time-out keeps the state alive too, so nothing forms
  // a cycle and an endless wait on an observable that goes away leaves nothing behind.
  struct State {
    std::mutex lock;
    bool open = true;
    std::weak_ptr<Disposable> registration;

    // Closes the wait; answers false when it was already closed. Disposes the registration if kept.
    bool close() {
      std::shared_ptr<Disposable> kept;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (!open) return false;
        open = false;
        kept = registration.lock();
      }
      if (kept) kept->dispose();
      return true;
    }
    bool isOpen() {
      std::lock_guard<std::mutex> guard(lock);
      return open;
    }
  };
  using Result = std::optional<std::pair<T, T>>;
  auto state = std::make_shared<State>();
  auto deliver = [queue, handler](Result result) {
    if (queue) {
      queue->async([handler, result = std::move(result)]() mutable { handler(std::move(result)); });
    } else {
      handler(std::move(result));
    }
  };

  std::shared_ptr<Disposable> registration = addObserver(
      options, nullptr, [state, predicate, deliver](const T& newValue, const T& oldValue) {
        if (!state->isOpen()) return;
        if (!predicate(newValue, oldValue)) return;
        if (!state->close()) return;
        deliver(Result(std::in_place, newValue, oldValue));
      });

  // The first call (with `invokeNow`) or another thread may already have closed the wait before the
  // registration could be kept: then it is disposed here rather than left live.
  bool keep = false;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (state->open) {
      state->registration = registration;
      keep = true;
    }
  }
  if (!keep) registration->dispose();

  // Beyond a few decades the deadline would overflow the clock: such a wait never times out.
  constexpr double kLongestTimeout = 1e9;
  if (timeout > kLongestTimeout) return;
  dispatch::DispatchQueue::global(dispatch::QoS::userInitiated)
      ->asyncAfter(dispatch::DispatchTime::now() + timeout, [state, deliver] {
        if (state->close()) deliver(Result());
      });
}

// Runs the notifications of one published value one after another, in the order they were queued, and
// never while a lock is held. The thread that queues into an idle line runs it until it is empty; a
// notification queued meanwhile (by another thread, or by a subscriber) waits there for its turn. So of
// two values stored on different threads, the one stored last is also the one heard last. Usable from
// any thread.
class NotificationLine {
 public:
  // Queues `notification`. Call it under the lock that orders the stores; answers whether the caller
  // must `run` the line once it has released that lock.
  [[nodiscard]] bool enqueue(std::function<void()> notification) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(notification));
    if (running_) return false;
    running_ = true;
    return true;
  }

  // Runs the queued notifications until none is left. A notification that throws ends the run (the
  // next `enqueue` starts another for what is left) and the exception goes on to the caller.
  void run() {
    while (true) {
      std::function<void()> next;
      {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) {
          running_ = false;
          return;
        }
        next = std::move(pending_.front());
        pending_.pop_front();
      }
      try {
        next();
      } catch (...) {
        std::lock_guard lock(mutex_);
        running_ = false;
        throw;
      }
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool running_ = false;
};

namespace detail {

template <class T>
std::vector<T> joinValues(const std::vector<std::shared_ptr<RxObservable<T>>>& observables) {
  std::vector<T> values;
  values.reserve(observables.size());
  for (const auto& observable : observables) {
    if (!observable) foundation::fatalError("join: an observable of the list is null");
    values.push_back(observable->get());
  }
  return values;
}

template <class T>
std::vector<T> joinConcatenated(const std::vector<std::shared_ptr<RxObservable<std::vector<T>>>>& observables) {
  std::vector<T> values;
  for (const auto& observable : observables) {
    if (!observable) foundation::fatalError("join: an observable of the list is null");
    std::vector<T> part = observable->get();
    values.insert(values.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }
  return values;
}

}  // namespace detail

// The current value of each observable, in list order. May be called from any thread when the
// observables are thread-safe.
template <class T>
std::vector<T> join(const std::vector<std::shared_ptr<RxObservable<T>>>& observables) {
  return detail::joinValues(observables);
}

// The current lists of all observables, concatenated in list order.
template <class T>
std::vector<T> join(const std::vector<std::shared_ptr<RxObservable<std::vector<T>>>>& observables) {
  return detail::joinConcatenated(observables);
}

namespace detail {

// Keeps `merged` equal to the join of the sources and notifies on every change of any source.
// `setSources`/`updateSources` belong to the owner's thread; source notifications may come from any
// thread.
template <class T, class SourceValue,
          std::vector<T> (*Join)(const std::vector<std::shared_ptr<RxObservable<SourceValue>>>&)>
class ObservableMergerBase : public std::enable_shared_from_this<ObservableMergerBase<T, SourceValue, Join>> {
 public:
  using Source = std::shared_ptr<RxObservable<SourceValue>>;

  ObservableMergerBase(const ObservableMergerBase&) = delete;
  ObservableMergerBase& operator=(const ObservableMergerBase&) = delete;
  virtual ~ObservableMergerBase() = default;

  // The combined list; thread-safe.
  std::shared_ptr<RxObservable<std::vector<T>>> merged() const { return merged_; }

  // Subscribes to every source and recomputes. Earlier subscriptions stay: calling it again makes each
  // change recompute once per set of subscriptions.
  void updateSources() {
    std::vector<Source> sources;
    {
      std::lock_guard<std::mutex> guard(lock_);
      sources = sources_;
    }
    std::weak_ptr<ObservableMergerBase> weakSelf = this->weak_from_this();
    for (const Source& source : sources) {
      disposables_.append(source->addObserver(ObserverRegistrationOptions{}, nullptr,
                                              [weakSelf](const SourceValue&, const SourceValue&) {
                                                if (auto self = weakSelf.lock()) self->recompute();
                                              }));
    }
    recompute();
  }

  // Ends the subscriptions to the current sources, then follows `sources` instead.
  void setSources(std::vector<Source> sources) {
    checkSources(sources);
    disposables_.disposeAll();
    {
      std::lock_guard<std::mutex> guard(lock_);
      sources_ = std::move(sources);
    }
    updateSources();
  }

 protected:
  explicit ObservableMergerBase(std::vector<Source> sources)
      : merged_(Observable<std::vector<T>>::create({}, true)), sources_(std::move(sources)) {
    checkSources(sources_);
  }

 private:
  static void checkSources(const std::vector<Source>& sources) {
    for (const Source& source : sources) {
      if (!source) foundation::fatalError("observable merger: a source is null");
    }
  }

  // Reading the sources and storing the result happen under the merger's lock, so that of two
  // recomputations racing on different threads the later one also stores last and `merged` is never
  // left older than its sources. The notification is queued under that lock and heard after it is
  // released, in storing order.
  void recompute() {
    bool runs = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      runs = notifications_.enqueue(merged_->exchangeValue(Join(sources_)));
    }
    if (runs) notifications_.run();
  }

  std::shared_ptr<Observable<std::vector<T>>> merged_;
  std::mutex lock_;  // guards sources_ and orders recomputations
  NotificationLine notifications_;
  std::vector<Source> sources_;
  DisposablesHolder disposables_;
};

}  // namespace detail

// Keeps `merged()` equal to the current values of a list of sources, in order. Create, `setSources` and
// `updateSources` on the owner's thread; sources may be assigned on any thread. Subscribers hear the
// merged values in the order they were stored.
template <class T>
class RxObservableMerger final : public detail::ObservableMergerBase<T, T, &detail::joinValues<T>> {
  using Base = detail::ObservableMergerBase<T, T, &detail::joinValues<T>>;

 public:
  using typename Base::Source;

  [[nodiscard]] static std::shared_ptr<RxObservableMerger> create(std::vector<Source> sources) {
    std::shared_ptr<RxObservableMerger> merger(new RxObservableMerger(std::move(sources)));
    merger->updateSources();
    return merger;
  }

 private:
  explicit RxObservableMerger(std::vector<Source> sources) : Base(std::move(sources)) {}
};

// Keeps `merged()` equal to the concatenation of the current lists of a list of sources, in order.
// Create, `setSources` and `updateSources` on the owner's thread; sources may be assigned on any thread.
// Subscribers hear the merged values in the order they were stored.
template <class T>
class RxObservableArrayMerger final
    : public detail::ObservableMergerBase<T, std::vector<T>, &detail::joinConcatenated<T>> {
  using Base = detail::ObservableMergerBase<T, std::vector<T>, &detail::joinConcatenated<T>>;

 public:
  using typename Base::Source;

  [[nodiscard]] static std::shared_ptr<RxObservableArrayMerger> create(std::vector<Source> sources) {
    std::shared_ptr<RxObservableArrayMerger> merger(new RxObservableArrayMerger(std::move(sources)));
    merger->updateSources();
    return merger;
  }

 private:
  explicit RxObservableArrayMerger(std::vector<Source> sources) : Base(std::move(sources)) {}
};

}  // namespace toolkit
