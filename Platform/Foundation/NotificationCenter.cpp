#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

namespace {

// One observer: its filter, where it runs, and the bookkeeping that lets removal wait for running calls.
class Registration final : public Object {
 public:
  Registration(const void* owner, std::optional<std::string> name, const std::shared_ptr<Object>& sender,
               std::shared_ptr<OperationQueue> queue, NotificationCenter::Block block)
      : owner(owner),
        name(std::move(name)),
        filtersSender(sender != nullptr),
        senderIdentity(sender.get()),
        sender(sender),
        queue(std::move(queue)),
        block_(std::move(block)) {}

  bool matches(const Notification& notification) const {
    if (removed_.load(std::memory_order_acquire)) return false;
    if (name && *name != notification.name) return false;
    if (filtersSender) {
      // Identity, and the very object registered: an object that died and left its address to another
      // does not match.
      if (notification.object.get() != senderIdentity || sender.expired()) return false;
    }
    return true;
  }

  // Runs the block on the calling thread unless the observer has been removed.
  void deliver(const Notification& notification) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (removed_.load(std::memory_order_relaxed)) return;
      callers_.push_back(std::this_thread::get_id());
    }
    struct Leave {
      Registration& registration;
      ~Leave() { registration.leave(); }
    } leave{*this};
    block_(notification);
  }

  // Stops further calls and waits for the calls running on other threads.
  void remove() {
    NotificationCenter::Block released;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      removed_.store(true, std::memory_order_release);
      const auto self = std::this_thread::get_id();
      idle_.wait(lock, [&] {
        return std::all_of(callers_.begin(), callers_.end(), [&](std::thread::id caller) { return caller == self; });
      });
      // Called from inside the block: its last running call releases it on the way out.
      if (callers_.empty()) released.swap(block_);
      else releaseWhenIdle_ = true;
    }
    // `released` (and what the block captured) is destroyed here, outside the lock, before returning.
  }

  const void* const owner;
  const std::optional<std::string> name;
  const bool filtersSender;
  const void* const senderIdentity;
  const std::weak_ptr<Object> sender;
  const std::shared_ptr<OperationQueue> queue;

 private:
  void leave() {
    NotificationCenter::Block released;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      callers_.erase(std::find(callers_.begin(), callers_.end(), std::this_thread::get_id()));
      if (removed_.load(std::memory_order_relaxed)) {
        wake = true;
        if (releaseWhenIdle_ && callers_.empty()) {
          releaseWhenIdle_ = false;
          released.swap(block_);
        }
      }
    }
    if (wake) idle_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  std::atomic<bool> removed_{false};
  // One entry per call in progress, by the thread making it (a thread may appear more than once when an
  // observer posts the notification it observes).
  std::vector<std::thread::id> callers_;
  bool releaseWhenIdle_ = false;
  // Not touched while a call is in progress; released once the observer is removed and idle.
  NotificationCenter::Block block_;
};

using RegistrationList = std::vector<std::shared_ptr<Registration>>;

}  // namespace

struct NotificationCenter::State {
  std::mutex mutex;
  // Replaced, never changed in place, so that a post can walk its snapshot without a lock.
  std::shared_ptr<const RegistrationList> registrations = std::make_shared<const RegistrationList>();
};

NotificationCenter::NotificationCenter() : state_(std::make_unique<State>()) {}

NotificationCenter::~NotificationCenter() = default;

const std::shared_ptr<NotificationCenter>& NotificationCenter::defaultCenter() {
  // Never destroyed: observers owned by other long-lived objects may be removed while the process exits.
  static const auto* center = new std::shared_ptr<NotificationCenter>(create());
  return *center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::create() {
  return std::shared_ptr<NotificationCenter>(new NotificationCenter());
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::optional<std::string> name,
                                                                  const std::shared_ptr<Object>& object,
                                                                  std::shared_ptr<OperationQueue> queue, Block block) {
  if (!block) fatalError("NotificationCenter::addObserver: the block is empty");
  auto registration = std::make_shared<Registration>(state_.get(), std::move(name), object, std::move(queue),
                                                     std::move(block));
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto updated = std::make_shared<RegistrationList>(*state_->registrations);
  updated->push_back(registration);
  state_->registrations = std::move(updated);
  return registration;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  auto registration = std::dynamic_pointer_cast<Registration>(token);
  if (!registration || registration->owner != state_.get()) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto& current = *state_->registrations;
    auto it = std::find(current.begin(), current.end(), registration);
    if (it != current.end()) {
      auto updated = std::make_shared<RegistrationList>();
      updated->reserve(current.size() - 1);
      for (const auto& other : current) {
        if (other != registration) updated->push_back(other);
      }
      state_->registrations = std::move(updated);
    }
  }
  registration->remove();
}

void NotificationCenter::post(const std::string& name, const std::shared_ptr<Object>& object,
                              std::optional<UserInfo> userInfo) {
  post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::shared_ptr<const RegistrationList> snapshot;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    snapshot = state_->registrations;
  }
  for (const auto& registration : *snapshot) {
    if (!registration->matches(notification)) continue;
    const auto& queue = registration->queue;
    if (!queue || queue->underlyingQueue()->isCurrent()) {
      registration->deliver(notification);
      continue;
    }
    // An exception must not escape the queue's thread; it is handed back to the poster.
    std::exception_ptr failure;
    queue->underlyingQueue()->sync([&] {
      try {
        registration->deliver(notification);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace foundation
