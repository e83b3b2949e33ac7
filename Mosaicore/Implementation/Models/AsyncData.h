#pragma once

// The loading state of data that a model fetches asynchronously, published so that a screen can show a
// spinner, the data or the error:
//
//   mosaicore::ObservableAsyncData<Report> report;
//   report.value->addObserver(options, main, [](const auto& state, const auto&) { show(state); });
//   report.load(fetchReport());   // busy, then done(report) or fail(error)

#include <memory>
#include <optional>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"
#include "ToolKit/Result.h"

namespace mosaicore {

// Where a load stands.
enum class AsyncDataState { none, busy, done, fail };

// One state of asynchronously loaded data: its status, the data when loaded, the error when failed. A
// plain value made only through its builders, each of which returns a new value; as thread-safe as `T`.
template <class T>
class AsyncData {
 public:
  // Nothing loaded yet: status `none`, no data, no error.
  AsyncData() = default;

  static AsyncData none() { return AsyncData(); }
  // Busy with nothing carried over, as a first load shows it. (The instance form `busy()` keeps what a
  // reload should go on showing.)
  static AsyncData freshBusy() { return AsyncData(AsyncDataState::busy, std::nullopt, std::nullopt); }
  // Loaded: the data, never an error. The same from a value (`state.done(v)`) and from the type.
  static AsyncData done(T data) { return AsyncData(AsyncDataState::done, std::move(data), std::nullopt); }
  // Failed: the error (none is allowed), never data. The same from a value and from the type.
  static AsyncData fail(std::optional<foundation::AnyError> error) {
    return AsyncData(AsyncDataState::fail, std::nullopt, std::move(error));
  }

  // Busy again, keeping this state's data and error so that a reload goes on showing them.
  AsyncData busy() const { return AsyncData(AsyncDataState::busy, data_, error_); }

  AsyncDataState status() const { return status_; }
  const std::optional<T>& data() const { return data_; }
  const std::optional<foundation::AnyError>& error() const { return error_; }

 private:
  AsyncData(AsyncDataState status, std::optional<T> data, std::optional<foundation::AnyError> error)
      : status_(status), data_(std::move(data)), error_(std::move(error)) {}

  AsyncDataState status_ = AsyncDataState::none;
  std::optional<T> data_;
  std::optional<foundation::AnyError> error_;
};

// The loading state of one piece of data, as a thread-safe observable that starts at `none`. Copies share
// the one observable. Usable from any thread.
template <class T>
class ObservableAsyncData {
 public:
  ObservableAsyncData() : value(toolkit::Observable<AsyncData<T>>::create(AsyncData<T>(), true)) {}

  const std::shared_ptr<toolkit::RxObservable<AsyncData<T>>> value;

  // A promise that, on each run, publishes `busy` (keeping the previous data and error), runs `promise`
  // and publishes `done` with its value or `fail` with its error, and then settles as `promise` did.
  // `busy` is published on the thread that runs it; `done`/`fail` on the thread where `promise` settles.
  // Runs nothing by itself.
  template <class E>
  std::shared_ptr<toolkit::Promise<T, E>> promiseLoad(std::shared_ptr<toolkit::Promise<T, E>> promise) const {
    auto observable = value;
    return toolkit::Promise<foundation::Unit, E>::sync(
               [observable] { toolkit::assign(observable, observable->get().busy()); })
        ->then([promise](foundation::Unit) { return promise; })
        ->anywayMap([observable](const toolkit::Result<T, E>& result) {
          if (const T* loaded = result.ifSuccess()) {
            toolkit::assign(observable, observable->get().done(*loaded));
          } else {
            toolkit::assign(observable, observable->get().fail(foundation::AnyError(*result.ifFailure())));
          }
          return result;
        });
  }

  // Runs `promiseLoad(promise)` once and drops its outcome, which the observable shows.
  template <class E>
  void load(std::shared_ptr<toolkit::Promise<T, E>> promise) const {
    promiseLoad(std::move(promise))->finally();
  }
};

}  // namespace mosaicore
