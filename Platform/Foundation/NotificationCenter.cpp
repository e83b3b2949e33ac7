#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/FatalError.h"

namespace foundation {

namespace {

class Registration;

// The calls of observer blocks the current thread is inside, innermost first: a removal finds here
// whether it was made from inside the observer's own block.
struct CallFrame {
  const Registration* registration;
  const CallFrame* outer;
};
thread_local const CallFrame* innermostCall = nullptr;

// One observer: its filter, where it runs, and the count of running calls that removal waits for.
class Registration final : public Object {
 public:
  Registration(const void* owner, std::uint64_t order, std::optional<std::string> name,
               const std::shared_ptr<Object>& sender, std::shared_ptr<OperationQueue> queue,
               NotificationCenter::Block block)
      : owner(owner),
        order(order),
        name(std::move(name)),
        filtersSender(sender != nullptr),
        senderIdentity(sender.get()),
        sender(sender),
        queue(std::move(queue)),
        block_(std::move(block)) {}

  // The name is matched by the centre's index; this checks the sender.
  bool matchesSender(const Notification& notification) const {
    // Identity, and the very object registered: an object that died and left its address to another
    // does not match.
    return !filtersSender || (notification.object.get() == senderIdentity && !sender.expired());
  }

  // Runs the block on the calling thread unless the observer has been removed.
  void deliver(const Notification& notification) {
    if (state_.fetch_add(kCall, std::memory_order_acq_rel) & kRemoved) {
      leave();
      return;
    }
    struct Frame {
      Registration& registration;
      CallFrame frame;
      explicit Frame(Registration& r) : registration(r), frame{&r, innermostCall} { innermostCall = &frame; }
      ~Frame() {
        innermostCall = frame.outer;
        registration.leave();
      }
    } frame(*this);
    block_(notification);
  }

  // Stops further calls. From outside the block it waits for the running calls and releases the block;
  // from inside, the last running call releases it.
  void remove() {
    if (isRunningOnThisThread()) {
      releaseWhenIdle_.store(true, std::memory_order_release);
      state_.fetch_or(kRemoved, std::memory_order_acq_rel);
      return;  // this thread's own call is still running: the count cannot reach zero before it leaves
    }
    std::uint32_t state = state_.fetch_or(kRemoved, std::memory_order_acq_rel) | kRemoved;
    while (state != kRemoved) {
      state_.wait(state, std::memory_order_acquire);
      state = state_.load(std::memory_order_acquire);
    }
    release();
  }

  const void* const owner;
  const std::uint64_t order;
  const std::optional<std::string> name;
  const bool filtersSender;
  const void* const senderIdentity;
  const std::weak_ptr<Object> sender;
  const std::shared_ptr<OperationQueue> queue;

 private:
  static constexpr std::uint32_t kRemoved = 1;
  static constexpr std::uint32_t kCall = 2;

  bool isRunningOnThisThread() const {
    for (const CallFrame* frame = innermostCall; frame != nullptr; frame = frame->outer) {
      if (frame->registration == this) return true;
    }
    return false;
  }

  void leave() {
    const std::uint32_t state = state_.fetch_sub(kCall, std::memory_order_acq_rel) - kCall;
    if ((state & kRemoved) == 0) return;
    if (state == kRemoved && releaseWhenIdle_.exchange(false, std::memory_order_acq_rel)) release();
    state_.notify_all();
  }

  // Destroys the block (and what it captured) once, outside every lock.
  void release() {
    if (released_.exchange(true, std::memory_order_acq_rel)) return;
    NotificationCenter::Block released;
    released.swap(block_);
  }

  // Bit 0: removed; the rest counts the calls in progress (a thread may make more than one when an
  // observer posts the notification it observes).
  std::atomic<std::uint32_t> state_{0};
  std::atomic<bool> releaseWhenIdle_{false};
  std::atomic<bool> released_{false};
  // Read only by running calls; released once the observer is removed and idle.
  NotificationCenter::Block block_;
};

using RegistrationList = std::vector<std::shared_ptr<Registration>>;
using SharedList = std::shared_ptr<const RegistrationList>;

// A hash that is always computed, so that a lookup costs the same with one name as with thousands.
struct NameHash {
  std::size_t operator()(const std::string& name) const noexcept { return std::hash<std::string_view>{}(name); }
};

SharedList without(const RegistrationList& list, const Registration* removed) {
  if (list.size() == 1) return nullptr;
  auto remaining = std::make_shared<RegistrationList>();
  remaining->reserve(list.size() - 1);
  for (const auto& entry : list) {
    if (entry.get() != removed) remaining->push_back(entry);
  }
  return remaining;
}

}  // namespace

struct NotificationCenter::State {
  std::mutex mutex;
  // The lists are replaced, never changed in place, so that a post can walk its snapshot without a lock;
  // only the list of the name concerned is copied when an observer comes or goes.
  std::unordered_map<std::string, SharedList, NameHash> byName;
  SharedList everyName;
  std::uint64_t nextOrder = 0;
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
  SharedList replaced;
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto registration = std::make_shared<Registration>(state_.get(), state_->nextOrder++, std::move(name), object,
                                                     std::move(queue), std::move(block));
  SharedList& slot = registration->name ? state_->byName[*registration->name] : state_->everyName;
  auto grown = std::make_shared<RegistrationList>();
  grown->reserve((slot ? slot->size() : 0) + 1);
  if (slot) *grown = *slot;
  grown->push_back(registration);
  replaced = std::exchange(slot, std::move(grown));
  return registration;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  auto registration = std::dynamic_pointer_cast<Registration>(token);
  if (!registration || registration->owner != state_.get()) return;
  SharedList replaced;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto named = registration->name ? state_->byName.find(*registration->name) : state_->byName.end();
    SharedList* slot = registration->name ? (named != state_->byName.end() ? &named->second : nullptr)
                                          : &state_->everyName;
    if (slot && *slot && std::find((*slot)->begin(), (*slot)->end(), registration) != (*slot)->end()) {
      replaced = std::exchange(*slot, without(**slot, registration.get()));
      if (!*slot && registration->name) state_->byName.erase(named);
    }
  }
  registration->remove();
}

void NotificationCenter::post(const std::string& name, const std::shared_ptr<Object>& object,
                              std::optional<UserInfo> userInfo) {
  post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  SharedList named;
  SharedList every;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto found = state_->byName.find(notification.name);
    if (found != state_->byName.end()) named = found->second;
    every = state_->everyName;
  }
  // One copy of the notification is shared by every observer it is submitted to.
  std::shared_ptr<const Notification> submitted;
  auto call = [&](const std::shared_ptr<Registration>& registration) {
    if (!registration->matchesSender(notification)) return;
    const auto& queue = registration->queue;
    if (!queue || queue->underlyingQueue()->isCurrent()) {
      registration->deliver(notification);
      return;
    }
    if (!submitted) submitted = std::make_shared<const Notification>(notification);
    queue->underlyingQueue()->async([registration, submitted] { registration->deliver(*submitted); });
  };
  // The two lists are merged in order of registration.
  static const RegistrationList kNone;
  const RegistrationList& first = named ? *named : kNone;
  const RegistrationList& second = every ? *every : kNone;
  auto a = first.begin();
  auto b = second.begin();
  while (a != first.end() || b != second.end()) {
    if (b == second.end() || (a != first.end() && (*a)->order < (*b)->order)) {
      call(*a++);
    } else {
      call(*b++);
    }
  }
}

}  // namespace foundation
