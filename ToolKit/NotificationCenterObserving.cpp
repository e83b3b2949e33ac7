/*
 * Ties registrations with the default notification centre to the lifetime of C++ objects. Each
 * object keeps the observer token it got on registering, and both dispose() and the destructor
 * hand that token to one shared removal routine. Between the two, a notification goes straight to
 * the block, through a debouncer to the block, or into an observable value. After construction the
 * token is touched only under the object's mutex.
 */
#include "ToolKit/NotificationCenterObserving.h"

#include <utility>

#include "Platform/Dispatch/Dispatch.h"
#include "ToolKit/ActionDebouncer.h"

namespace toolkit {

namespace {

using foundation::Notification;
using foundation::NotificationCenter;

// Takes the token out under the lock and removes it outside, so that a removal that waits for a running
// call on another thread never waits with the lock held.
void removeToken(std::mutex& mutex, NotificationCenter::ObserverToken& token) {
  NotificationCenter::ObserverToken taken;
  {
    std::lock_guard<std::mutex> guard(mutex);
    taken = std::move(token);
    // Cleared explicitly, so that a second removal, such as the destructor after a manual
    // dispose(), takes a null token and skips the centre.
    token = nullptr;
  }
  if (taken) NotificationCenter::defaultCenter()->removeObserver(taken);
}

// Evaluated as an argument of addObserver or ahead of it, so an empty block is caught before
// anything is registered.
NotificationCenterObserving::Block requireBlock(NotificationCenterObserving::Block block) {
  if (!block) foundation::fatalError("NotificationCenterObserving: the block must not be empty");
  return block;
}

}  // namespace

NotificationCenterObserving::NotificationCenterObserving(const std::string& name,
                                                         const std::shared_ptr<foundation::Object>& object,
                                                         std::shared_ptr<foundation::OperationQueue> queue, Block block)
    : token_(NotificationCenter::defaultCenter()->addObserver(name, object, std::move(queue),
                                                              requireBlock(std::move(block)))) {}

NotificationCenterObserving::NotificationCenterObserving(const std::string& name,
                                                         std::shared_ptr<foundation::OperationQueue> queue, Block block)
    : NotificationCenterObserving(name, nullptr, std::move(queue), std::move(block)) {}

NotificationCenterObserving::NotificationCenterObserving(const std::string& name,
                                                         std::shared_ptr<foundation::OperationQueue> queue,
                                                         double debounceTimeout, Block block,
                                                         std::shared_ptr<TimeSource> timeSource) {
  if (!queue) foundation::fatalError("NotificationCenterObserving: the debounced form needs an operation queue");
  block = requireBlock(std::move(block));
  // The registered block is the debouncer's only owner: removing the registration destroys it, and a run
  // it had scheduled then does nothing.
  auto debouncer = ActionDebouncer::groupActions(debounceTimeout, queue->underlyingQueue(), std::move(timeSource));
  auto shared = std::make_shared<const Block>(std::move(block));
  // The queue is moved away here, so the debouncer has to fetch the underlying dispatch queue
  // first.
  token_ = NotificationCenter::defaultCenter()->addObserver(
      name, nullptr, std::move(queue), [debouncer, shared](const Notification& notification) {
        // The work item may outlive this call, so it captures a copy of the notification; the
        // block itself is shared, not copied for each item.
        debouncer->execute(dispatch::DispatchWorkItem::create([shared, notification] { (*shared)(notification); }));
      });
}

NotificationCenterObserving::~NotificationCenterObserving() { dispose(); }

// Returns a copy taken under the lock, because dispose() may clear the member on another thread;
// null afterwards.
NotificationCenter::ObserverToken NotificationCenterObserving::token() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return token_;
}

void NotificationCenterObserving::dispose() { removeToken(mutex_, token_); }

RxNotificationCenterObserving::RxNotificationCenterObserving()
    : notification_(Observable<std::optional<Notification>>::create(std::nullopt, true)) {}

// Registers here and not in the constructor, since a weak pointer needs a shared owner to exist
// first.
std::shared_ptr<RxNotificationCenterObserving> RxNotificationCenterObserving::create(const std::string& name) {
  std::shared_ptr<RxNotificationCenterObserving> observing(new RxNotificationCenterObserving());
  std::weak_ptr<RxNotificationCenterObserving> weakObserving = observing;
  auto token = NotificationCenter::defaultCenter()->addObserver(
      name, nullptr, nullptr, [weakObserving](const Notification& notification) {
        // The temporary strong reference keeps the object alive throughout the assignment; if the
        // object is already gone, the notification is dropped.
        if (auto self = weakObserving.lock()) assign(self->notification_, std::optional<Notification>(notification));
      });
  // The registration is already live, so a notification may arrive before the token is stored; the
  // callback uses only notification_, set at construction.
  std::lock_guard<std::mutex> guard(observing->mutex_);
  observing->token_ = std::move(token);
  return observing;
}

RxNotificationCenterObserving::~RxNotificationCenterObserving() { dispose(); }

NotificationCenter::ObserverToken RxNotificationCenterObserving::token() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return token_;
}

void RxNotificationCenterObserving::dispose() { removeToken(mutex_, token_); }

}  // namespace toolkit
