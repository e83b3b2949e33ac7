#pragma once

// What every model worker shares: getting its manager from the back-end factory, turning an empty
// answer into an error, the write promise that runs a blocking call on the worker's queue, reading the
// objects that change notifications carry, observables that take only newer values, and the lifecycle
// of a worker that follows the back end (observe first, read, take notifications on the main queue).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Mosaicore/Implementation/ExecuteAPICall.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Mosaicore/Implementation/NotificationLine.h"
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/NotificationCenterObserving.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// What a write of a model worker returns: run it to make the call; it settles on the main queue.
using WritePromise = std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::NSError>>;

// How a new model worker starts: following the back end (its observers registered and its first read
// done before `create` returns), or one-shot (it reads and observes nothing, and serves for the
// synchronous reads and the writes).
enum class ModelWorkerStart {
  following,
  oneShot,
};

// The start that a caller's `oneShot` flag asks for.
constexpr ModelWorkerStart modelWorkerStart(bool oneShot) {
  return oneShot ? ModelWorkerStart::oneShot : ModelWorkerStart::following;
}

namespace detail {

// Stops the process: the host built a worker without a back end, or the back end refused the manager.
[[noreturn]] void missingManager(const char* managerName, bool factoryExists);

}  // namespace detail

// A new manager from `factory` (a worker's, by default the process's shared one), made with `create`
// (one of its `create...` members). Without a factory, or when the factory answers null, the process
// stops with a message naming `managerName`: a worker cannot be built without its manager. May be called
// from any thread.
template <class Manager>
std::shared_ptr<Manager> createManager(const std::shared_ptr<koapi::KOAPIFactory>& factory,
                                       std::shared_ptr<Manager> (koapi::KOAPIFactory::*create)(),
                                       const char* managerName) {
  if (!factory) detail::missingManager(managerName, false);
  std::shared_ptr<Manager> manager = (factory.get()->*create)();
  if (!manager) detail::missingManager(managerName, true);
  return manager;
}

// `reply` itself, or, for an empty answer, a thrown `NSError` of `KOErrorDomain` with `operationFailed`.
template <class T>
std::shared_ptr<T> requireReply(std::shared_ptr<T> reply) {
  if (!reply) throw nserror(KOErrorCodes::operationFailed);
  return reply;
}

// A write: each run hands `block` to `executeAPICall` on `queue` (every outcome reported, a cancelled
// authorisation handled as `authCanceled` says) and settles with its outcome on the main queue. The
// promise holds the queue and the block (with what it captured), never the worker. May be made on any
// thread.
WritePromise makeWritePromise(std::shared_ptr<dispatch::DispatchQueue> queue, AuthCanceledHandling authCanceled,
                              std::function<void()> block);
// The same, a cancelled authorisation counting as a success when `ignoreAuthCanceled` is set.
inline WritePromise makeWritePromise(std::shared_ptr<dispatch::DispatchQueue> queue, bool ignoreAuthCanceled,
                                     std::function<void()> block) {
  return makeWritePromise(std::move(queue), authCanceledHandling(ignoreAuthCanceled), std::move(block));
}

// The object a change notification carries under "KOAPIConfigurationKey", when it adopts `P`; null for
// a notification without user info, without the key or with anything else there.
std::shared_ptr<foundation::Object> configurationObject(const foundation::Notification& notification);
template <class P>
std::shared_ptr<P> configurationFrom(const foundation::Notification& notification) {
  return std::dynamic_pointer_cast<P>(configurationObject(notification));
}

// The object a notification carries under `key`, when it adopts `P`; null otherwise (no user info, no
// such key, or anything else there).
std::shared_ptr<foundation::Object> userInfoObject(const foundation::Notification& notification, std::string_view key);
template <class P>
std::shared_ptr<P> userInfoObjectAs(const foundation::Notification& notification, std::string_view key) {
  return std::dynamic_pointer_cast<P>(userInfoObject(notification, key));
}

// The Boolean of a services-status notification ("KOAPIStatusKey"); none when it carries no number.
std::optional<bool> servicesStatus(const foundation::Notification& notification);

// Hands out the generations of the values that reach one worker's observables, and the lock under which
// they are compared. A generation is taken when a value's observation begins: when a read starts, or
// when a notification arrives. Usable from any thread.
class ModelGenerations {
 public:
  std::uint64_t next() {
    std::lock_guard lock(mutex_);
    return ++last_;
  }

 private:
  template <class>
  friend class GenerationalObservable;
  std::mutex mutex_;
  std::uint64_t last_ = 0;
};

// A published observable (created thread-safe) that takes a value only when its generation is newer than
// that of the value it holds, so that a read that lands after a newer notification, or after a newer
// read, cannot put back an older state. Subscribers are notified after every lock is released, in the
// order the values were taken, and every taken value notifies, also an equal one. Usable from any thread.
template <class T>
class GenerationalObservable {
 public:
  GenerationalObservable(ModelGenerations& generations, T initial)
      : generations_(generations), observable_(toolkit::Observable<T>::create(std::move(initial), true)) {}

  const std::shared_ptr<toolkit::RxObservable<T>>& observable() const { return published_; }

  // Stores `value` when `generation` is newer than the held one; answers whether it did.
  bool assign(T value, std::uint64_t generation) {
    return assign(std::move(value), generation, [] {});
  }
  // The same, running `beforeStore` right before the value is stored and only when it is, under the
  // generations' lock: state that must match the value (derived from it outside the lock) is put in
  // place there, so that a subscriber always finds it matching. `beforeStore` must not call out.
  template <class BeforeStore>
  bool assign(T value, std::uint64_t generation, BeforeStore&& beforeStore) {
    bool runs = false;
    {
      std::lock_guard lock(generations_.mutex_);
      if (generation <= generation_) return false;
      generation_ = generation;
      beforeStore();
      runs = notifications_.enqueue(observable_->exchangeValue(std::move(value)));
    }
    if (runs) notifications_.run();
    return true;
  }

 private:
  ModelGenerations& generations_;
  const std::shared_ptr<toolkit::Observable<T>> observable_;
  const std::shared_ptr<toolkit::RxObservable<T>> published_ = observable_;
  std::uint64_t generation_ = 0;  // guarded by the generations' mutex
  NotificationLine notifications_;
};

// The lifecycle of a worker that follows values the back end holds, the same for every worker:
//  - its observers are registered before its first read, so that a change posted while the read runs is
//    delivered, and the generations keep the read's older answer from replacing it;
//  - a read takes its generation before it asks, and a failed read publishes what stands for none and
//    logs one error line; it never throws;
//  - a notification is checked on the posting thread, takes its generation there, on arrival, and
//    reaches the observables on the main queue, in a block that holds the worker until it has run;
//  - its observers end first when the worker is taken apart: the worker declares it as its last member.
// Observing and taking may happen on any thread; the observables then change on the main thread only.
class ModelLifecycle {
 public:
  ModelLifecycle(ModelGenerations& generations, std::shared_ptr<ExceptionSafeLogger> logger)
      : generations_(generations), logger_(std::move(logger)) {}
  ModelLifecycle(const ModelLifecycle&) = delete;
  ModelLifecycle& operator=(const ModelLifecycle&) = delete;

  const std::shared_ptr<ExceptionSafeLogger>& logger() const { return logger_; }

  // Registers `worker`'s `handler` for the notifications named `name` from any sender, called on the
  // posting thread while the worker lives; the registration holds the worker weakly and ends with this
  // object.
  template <class Worker>
  void observe(const std::string& name, const std::shared_ptr<Worker>& worker,
               void (Worker::*handler)(const foundation::Notification&)) {
    observers_.push_back(std::make_unique<toolkit::NotificationCenterObserving>(
        name, nullptr, [weak = std::weak_ptr<Worker>(worker), handler](const foundation::Notification& posted) {
          if (auto self = weak.lock()) ((*self).*handler)(posted);
        }));
  }

  // What a notification carried reaches the worker: a generation taken now, and `take(generation)` on
  // the main queue, later, with `worker` kept alive until it has run.
  template <class Worker, class Take>
  void takeOnMain(std::shared_ptr<Worker> worker, Take take) {
    dispatch::DispatchQueue::main()->async([worker = std::move(worker), take = std::move(take),
                                            generation = generations_.next()]() mutable { take(generation); });
  }

  // The usual handler's work: the object `notification` carries under "KOAPIConfigurationKey", when it
  // adopts `P`, is taken into `value` as above, and `then()` runs on the main queue right after; anything
  // else is skipped without a word.
  template <class Worker, class P, class Then>
  void takeConfiguration(std::shared_ptr<Worker> worker, GenerationalObservable<std::shared_ptr<P>>& value,
                         const foundation::Notification& notification, Then then) {
    auto configuration = configurationFrom<P>(notification);
    if (!configuration) return;
    takeOnMain(std::move(worker), [&value, configuration = std::move(configuration),
                                   then = std::move(then)](std::uint64_t generation) mutable {
      value.assign(std::move(configuration), generation);
      then();
    });
  }
  template <class Worker, class P>
  void takeConfiguration(std::shared_ptr<Worker> worker, GenerationalObservable<std::shared_ptr<P>>& value,
                         const foundation::Notification& notification) {
    takeConfiguration(std::move(worker), value, notification, [] {});
  }

  // A read on the calling thread: a generation is taken, then `read()` asks the back end and
  // `take(answer, generation)` publishes its answer. When the read throws (an empty answer made an error
  // with `requireReply` included), `fail(generation)` publishes none instead and "<failure>: <the error>"
  // is logged. Never throws.
  template <class Read, class Take, class Fail>
  void read(std::string_view failure, Read&& read, Take&& take, Fail&& fail) {
    const std::uint64_t generation = generations_.next();
    std::optional<foundation::NSError> error;
    try {
      take(read(), generation);
      return;
    } catch (...) {
      error = currentExceptionAsNSError();
    }
    fail(generation);
    logger_->error(std::string(failure) + ": " + error->description());
  }

  // A read of one observable: its answer, or null after a failure.
  template <class T, class Read>
  void read(GenerationalObservable<std::shared_ptr<T>>& value, std::string_view failure, Read&& read) {
    this->read(
        failure, std::forward<Read>(read),
        [&value](std::shared_ptr<T> answer, std::uint64_t generation) { value.assign(std::move(answer), generation); },
        [&value](std::uint64_t generation) { value.assign(nullptr, generation); });
  }

 private:
  ModelGenerations& generations_;
  const std::shared_ptr<ExceptionSafeLogger> logger_;
  std::vector<std::unique_ptr<toolkit::NotificationCenterObserving>> observers_;
};

}  // namespace mosaicore
