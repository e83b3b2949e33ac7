#pragma once

// Registrations with the default notification centre whose lifetime is tied to an object: each ends with
// `dispose()` or with the object's destruction.
//
//   NotificationCenterObserving onChange("ShieldsChanged", OperationQueue::main(),
//                                        [this](const Notification& n) { reload(n); });
//   NotificationCenterObserving coalesced("ShieldsChanged", OperationQueue::main(), 0.5,
//                                         [this](const Notification& n) { reload(n); });
//   NotificationCenterObservingWithPayload<ShieldChange> typed("ShieldsChanged", nullptr,
//                                                              [](ShieldChange change) { ... });
//   auto last = RxNotificationCenterObserving::create("ShieldsChanged");   // last->notification

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/OperationQueue.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/TimeSource.h"

namespace toolkit {

// One registration with the default notification centre that calls a block for each notification,
// directly or coalesced through a debouncer. Usable from any thread; the block runs on the given
// operation queue, or on the posting thread without one.
class NotificationCenterObserving : public Disposable {
 public:
  using Block = std::function<void(const foundation::Notification&)>;

  // Registers `block` for `name`, restricted to notifications posted by `object` when one is given (any
  // sender otherwise), delivered on `queue` when one is given (on the posting thread otherwise). An empty
  // block stops the process (programming error).
  NotificationCenterObserving(const std::string& name, const std::shared_ptr<foundation::Object>& object,
                              std::shared_ptr<foundation::OperationQueue> queue, Block block);
  // The same for any sender.
  NotificationCenterObserving(const std::string& name, std::shared_ptr<foundation::OperationQueue> queue, Block block);
  // Coalesced: all notifications that arrive within `debounceTimeout` seconds of the first one of a burst
  // make one call of `block`, with the latest of them, at the end of that interval, on the dispatch queue
  // underlying `queue`. Any sender. The coalescing state is driven on that dispatch queue, so it must run
  // one block at a time (the main queue, or a serial one). A null queue or an empty block stops the
  // process (programming error).
  NotificationCenterObserving(const std::string& name, std::shared_ptr<foundation::OperationQueue> queue,
                              double debounceTimeout, Block block,
                              std::shared_ptr<TimeSource> timeSource = TimeSource::system());

  NotificationCenterObserving(const NotificationCenterObserving&) = delete;
  NotificationCenterObserving& operator=(const NotificationCenterObserving&) = delete;
  ~NotificationCenterObserving() override;

  // The registration, until `dispose()`.
  foundation::NotificationCenter::ObserverToken token() const;
  // Ends the registration and releases the block; a later call does nothing. Once it returns no call of
  // the block starts (a coalesced call already scheduled does nothing). May be called from any thread,
  // also from inside the block.
  void dispose() override;

 private:
  mutable std::mutex mutex_;  // guards `token_` only; never held while calling out
  foundation::NotificationCenter::ObserverToken token_;
};

// What a typed notification observer hands its block: made from a notification, or none when the
// notification does not carry one (then the notification is dropped).
template <class T>
concept NotificationPayload = requires(const foundation::Notification& notification) {
  { T::fromNotification(notification) } -> std::same_as<std::optional<T>>;
};

// A notification observer whose block takes a payload built from each notification; notifications that
// carry none are dropped silently. Any sender. Usable from any thread; the block runs on the given
// operation queue, or on the posting thread without one.
template <NotificationPayload T>
class NotificationCenterObservingWithPayload : public NotificationCenterObserving {
 public:
  using PayloadBlock = std::function<void(T)>;

  // An empty block stops the process (programming error).
  NotificationCenterObservingWithPayload(const std::string& name, std::shared_ptr<foundation::OperationQueue> queue,
                                         PayloadBlock block)
      : NotificationCenterObserving(name, std::move(queue), wrap(std::move(block))) {}

 private:
  static Block wrap(PayloadBlock block) {
    if (!block) foundation::fatalError("NotificationCenterObservingWithPayload: the block must not be empty");
    return [block = std::move(block)](const foundation::Notification& notification) {
      if (std::optional<T> payload = T::fromNotification(notification)) block(std::move(*payload));
    };
  }
};

// Publishes the last notification of a name as an observable value: every notification is assigned (with
// `assign`, so subscribers hear of each, also of the same one twice) on the posting thread. Usable from
// any thread; `notification` is thread-safe and keeps the last notification after `dispose()`.
class RxNotificationCenterObserving : public Disposable,
                                      public std::enable_shared_from_this<RxNotificationCenterObserving> {
 public:
  using NotificationObservable = RxObservable<std::optional<foundation::Notification>>;

  // Registers for `name`, any sender, delivered on the posting thread; the registration holds the new
  // object weakly.
  [[nodiscard]] static std::shared_ptr<RxNotificationCenterObserving> create(const std::string& name);

  RxNotificationCenterObserving(const RxNotificationCenterObserving&) = delete;
  RxNotificationCenterObserving& operator=(const RxNotificationCenterObserving&) = delete;
  ~RxNotificationCenterObserving() override;

  // The last notification received (none before the first); subscribers receive (new, previous).
  const std::shared_ptr<NotificationObservable>& notification() const { return notification_; }
  foundation::NotificationCenter::ObserverToken token() const;
  // Ends the registration; a later call does nothing. May be called from any thread.
  void dispose() override;

 private:
  RxNotificationCenterObserving();

  const std::shared_ptr<NotificationObservable> notification_;
  mutable std::mutex mutex_;  // guards `token_` only
  foundation::NotificationCenter::ObserverToken token_;
};

}  // namespace toolkit
