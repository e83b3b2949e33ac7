#pragma once

// Observable values and their subscriptions.
//
// Every model publishes its state as observable values: a cell holding one value that calls each
// registered handler with the pair (new value, old value) on every assignment. A registration is handed
// back as a `Disposable`; owners keep theirs in a `DisposablesHolder` and dispose them together.
//
// Models declare their published fields as `std::shared_ptr<RxObservable<T>>` and create them with
// `Observable<T>::create(value, threadSafe)`; `assign(observable, value)` stores and always notifies,
// `assignIfChanged(observable, value)` stores and notifies only when the value differs.

#include <algorithm>
#include <any>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Detail/SpinLock.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/Object.h"

namespace toolkit {

// Something that can be ended: a subscription, a held object, a registration of another kind.
// Thread rules are those of the implementing type.
class Disposable : public virtual foundation::Object {
 public:
  virtual void dispose() = 0;
};

// Keeps disposables and disposes them together, in order of appending, on `disposeAll()` or when it is
// destroyed. It takes no lock: its owner confines it to one thread.
class DisposablesHolder {
 public:
  DisposablesHolder() = default;
  DisposablesHolder(const DisposablesHolder&) = delete;
  DisposablesHolder& operator=(const DisposablesHolder&) = delete;
  DisposablesHolder(DisposablesHolder&& other) noexcept : disposables_(std::move(other.disposables_)) {}
  DisposablesHolder& operator=(DisposablesHolder&& other) noexcept;
  ~DisposablesHolder() { disposeAll(); }

  // Keeps `disposable` at the end of the list; a null one is ignored.
  void append(std::shared_ptr<Disposable> disposable);
  // Keeps every item of `disposables`, in their order, at the end of the list.
  void append(const std::vector<std::shared_ptr<Disposable>>& disposables);
  // Disposes every held item from first to last and forgets them. Items appended while this runs (by a
  // disposable's own code) stay held for the next call.
  void disposeAll();

  std::size_t size() const { return disposables_.size(); }
  bool empty() const { return disposables_.empty(); }

 private:
  std::vector<std::shared_ptr<Disposable>> disposables_;
};

// Registration options of `addObserver`: an option set over a signed integer.
struct ObserverRegistrationOptions {
  std::intptr_t rawValue = 0;

  // Also call the new handler once at registration with (current, current), at once on the registering
  // thread even when the registration has a queue.
  static const ObserverRegistrationOptions invokeNow;
  // As `invokeNow`, but that first call goes through the registration's queue when it has one.
  static const ObserverRegistrationOptions invokeNowAsync;

  constexpr bool contains(ObserverRegistrationOptions other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isEmpty() const { return rawValue == 0; }

  friend constexpr ObserverRegistrationOptions operator|(ObserverRegistrationOptions a, ObserverRegistrationOptions b) {
    return ObserverRegistrationOptions{a.rawValue | b.rawValue};
  }
  friend constexpr ObserverRegistrationOptions operator&(ObserverRegistrationOptions a, ObserverRegistrationOptions b) {
    return ObserverRegistrationOptions{a.rawValue & b.rawValue};
  }
  constexpr ObserverRegistrationOptions& operator|=(ObserverRegistrationOptions other) {
    rawValue |= other.rawValue;
    return *this;
  }
  friend constexpr bool operator==(ObserverRegistrationOptions, ObserverRegistrationOptions) = default;

  // Bit 0 asks for a first call at registration; bit 1 routes that first call through the queue.
  constexpr bool callsAtRegistration() const { return (rawValue & 1) != 0; }
  constexpr bool firstCallThroughQueue() const { return (rawValue & 2) != 0; }
};

inline constexpr ObserverRegistrationOptions ObserverRegistrationOptions::invokeNow{1};
inline constexpr ObserverRegistrationOptions ObserverRegistrationOptions::invokeNowAsync{3};

namespace detail {

// The lock of a thread-safe observable: critical sections are a value swap and a pointer copy, so a
// spinning lock is cheaper than a kernel mutex. Usable from any thread.
using SpinLock = dispatch::detail::SpinLock;

// Holds the lock for a scope when there is one; an observable without a lock passes null.
class OptionalLockGuard {
 public:
  explicit OptionalLockGuard(SpinLock* lock) noexcept : lock_(lock) {
    if (lock_ != nullptr) lock_->lock();
  }
  OptionalLockGuard(const OptionalLockGuard&) = delete;
  OptionalLockGuard& operator=(const OptionalLockGuard&) = delete;
  ~OptionalLockGuard() { release(); }
  void release() noexcept {
    if (lock_ != nullptr) {
      lock_->unlock();
      lock_ = nullptr;
    }
  }

 private:
  SpinLock* lock_;
};

// Holds back the queued deliveries of a registration whose first call must reach its queue before them
// (an `invokeNowAsync` registration with a queue): closed before the registration is published, opened
// once that first call has been submitted. Usable from any thread.
template <class T>
class FirstCallGate {
 public:
  void close() noexcept { closed_.store(true, std::memory_order_relaxed); }

  // Keeps the pair for later and answers true while the gate is closed; answers false once it is open.
  bool hold(const T& newValue, const T& oldValue) {
    if (!closed_.load(std::memory_order_acquire)) return false;
    std::lock_guard<SpinLock> guard(lock_);
    if (!closed_.load(std::memory_order_relaxed)) return false;
    held_.emplace_back(newValue, oldValue);
    return true;
  }

  // Hands every pair held so far (and those that arrive meanwhile) to `submit` in order, outside the
  // lock, then opens: a delivery that finds the gate open was made after the held ones were submitted.
  template <class Submit>
  void open(Submit&& submit) {
    for (;;) {
      std::vector<std::pair<T, T>> batch;
      {
        std::lock_guard<SpinLock> guard(lock_);
        if (held_.empty()) {
          closed_.store(false, std::memory_order_release);
          return;
        }
        batch.swap(held_);
      }
      for (const auto& [newValue, oldValue] : batch) submit(newValue, oldValue);
    }
  }

 private:
  std::atomic<bool> closed_{false};
  SpinLock lock_;
  std::vector<std::pair<T, T>> held_;
};

template <class T>
class HandlerTable;

// What an observable's registration record does with a delivery: call its subscriber at once, or
// submit the call to its queue. Called from whichever thread notifies.
template <class T>
class Invocable {
 public:
  virtual ~Invocable() = default;

  // Delivers the pair; `synchronous` asks for a call on this thread even when the record has a queue.
  void invoke(const T& newValue, const T& oldValue, bool synchronous) {
    if (onQueue_ && !synchronous) {
      if (!gate_.hold(newValue, oldValue)) submit(newValue, oldValue);
      return;
    }
    call(newValue, oldValue);
  }
  // True when deliveries that are not synchronous go through a queue.
  bool hasQueue() const noexcept { return onQueue_ != nullptr; }

  // Before the record is published: hold queued deliveries until `submitFirstCall`.
  void holdDeliveriesUntilFirstCall() noexcept { gate_.close(); }
  // Submits the first call (current, current) to the queue, then the deliveries held meanwhile.
  void submitFirstCall(const T& current) {
    submit(current, current);
    gate_.open([this](const T& newValue, const T& oldValue) { submit(newValue, oldValue); });
  }

 protected:
  explicit Invocable(std::shared_ptr<dispatch::DispatchQueue> onQueue) : onQueue_(std::move(onQueue)) {}

  const std::shared_ptr<dispatch::DispatchQueue>& onQueue() const noexcept { return onQueue_; }
  // Calls the subscriber on this thread.
  virtual void call(const T& newValue, const T& oldValue) = 0;
  // Submits one call of the subscriber to the queue, holding the record weakly.
  virtual void submit(const T& newValue, const T& oldValue) = 0;

 private:
  friend class HandlerTable<T>;

  std::shared_ptr<dispatch::DispatchQueue> onQueue_;
  FirstCallGate<T> gate_;
  // Index in the observable's current table; guarded by the observable's lock.
  std::size_t slot_ = 0;
};

// The registrations of one observable, in order of registration. Registering and disposing cost the same
// however many others there are (amortised), and a notification takes its snapshot with one reference
// count: slots are appended in place (a snapshot never looks past the count it took), a disposed slot is
// stamped with the version at which it went (a snapshot taken earlier still calls it), and the table is
// compacted into a new block once it is full or mostly empty (snapshots keep the old one). A disposed
// record is let go at once, or, when a notification was walking the table at that moment, at the next
// registration or disposal. Every member but the snapshot's walk runs under the observable's lock; what
// must be destroyed outside it is handed out in a `Garbage`.
template <class T>
class HandlerTable {
 public:
  using Record = std::shared_ptr<Invocable<T>>;

 private:
  static constexpr std::uint64_t kLive = ~std::uint64_t{0};

  struct Slot {
    Record record;
    std::atomic<std::uint64_t> removedAt{kLive};
  };

  // The storage, shared by the observable and the snapshots that walk it (counted by `refs`).
  struct Block {
    explicit Block(std::size_t capacity) : capacity(capacity), slots(new Slot[capacity]) {}
    void retain() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
      if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    std::atomic<std::size_t> refs{1};
    const std::size_t capacity;
    std::size_t count = 0;  // slots in use; guarded by the observable's lock
    std::unique_ptr<Slot[]> slots;
  };

 public:
  // What a change of the table lets go; destroy it after releasing the lock (records own handlers, and
  // handlers own arbitrary captures).
  class Garbage {
   public:
    Garbage() = default;
    Garbage(const Garbage&) = delete;
    Garbage& operator=(const Garbage&) = delete;
    ~Garbage() {
      if (retired_ != nullptr) retired_->release();
    }

   private:
    friend class HandlerTable;
    Record single_;
    std::vector<Record> more_;
    Block* retired_ = nullptr;
  };

 public:
  // The registrations as they stood at one moment; walking it takes no lock. Copyable, from any thread.
  class Snapshot {
   public:
    Snapshot() = default;
    Snapshot(const Snapshot& other) noexcept : block_(other.block_), count_(other.count_), version_(other.version_) {
      if (block_ != nullptr) block_->retain();
    }
    Snapshot(Snapshot&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), count_(other.count_), version_(other.version_) {}
    Snapshot& operator=(Snapshot other) noexcept {
      std::swap(block_, other.block_);
      count_ = other.count_;
      version_ = other.version_;
      return *this;
    }
    ~Snapshot() {
      if (block_ != nullptr) block_->release();
    }

    // Calls `f` with every record registered when the snapshot was taken and not disposed before, in
    // order of registration.
    template <class F>
    void forEach(F&& f) const {
      // Held in locals: the calls are opaque to the compiler, which would otherwise reload them each time.
      const Slot* const slots = block_ != nullptr ? block_->slots.get() : nullptr;
      const std::size_t count = count_;
      const std::uint64_t version = version_;
      for (std::size_t i = 0; i < count; ++i) {
        if (slots[i].removedAt.load(std::memory_order_relaxed) > version) f(*slots[i].record);
      }
    }

   private:
    friend class HandlerTable;
    Snapshot(Block* block, std::size_t count, std::uint64_t version) noexcept
        : block_(block), count_(count), version_(version) {
      block_->retain();
    }

    Block* block_ = nullptr;
    std::size_t count_ = 0;
    std::uint64_t version_ = 0;
  };

  HandlerTable() = default;
  HandlerTable(const HandlerTable&) = delete;
  HandlerTable& operator=(const HandlerTable&) = delete;
  ~HandlerTable() {
    if (block_ != nullptr) block_->release();
  }

  Snapshot snapshot() const noexcept {
    if (live_ == 0) return Snapshot();
    return Snapshot(block_, block_->count, version_);
  }

  std::size_t size() const noexcept { return live_; }

  // The live records in order (for inspection; copies the list).
  std::vector<Record> records() const {
    std::vector<Record> live;
    live.reserve(live_);
    if (block_ != nullptr) {
      for (std::size_t i = 0; i < block_->count; ++i) {
        if (block_->slots[i].removedAt.load(std::memory_order_relaxed) == kLive)
          live.push_back(block_->slots[i].record);
      }
    }
    return live;
  }

  void add(const Record& record, Garbage& garbage) {
    reclaimPending(garbage);
    if (block_ == nullptr || block_->count == block_->capacity)
      rebuild(std::max<std::size_t>(4, 2 * (live_ + 1)), garbage);
    const std::size_t index = block_->count;
    block_->slots[index].record = record;
    record->slot_ = index;
    ++block_->count;
    ++live_;
  }

  // Disposes every entry that is this very record; a snapshot taken before still calls it.
  void remove(const Invocable<T>* record, Garbage& garbage) {
    if (block_ == nullptr) return;
    std::size_t index = record->slot_;
    if (index >= block_->count || block_->slots[index].record.get() != record ||
        block_->slots[index].removedAt.load(std::memory_order_relaxed) != kLive) {
      return;
    }
    Slot& slot = block_->slots[index];
    slot.removedAt.store(++version_, std::memory_order_relaxed);
    --live_;
    ++dead_;
    if (unwalked()) {
      garbage.single_ = std::move(slot.record);
    } else {
      pending_.push_back(index);
    }
    reclaimPending(garbage);
    // Mostly empty: compact, so that walks do not step over long runs of disposed slots.
    if (dead_ > 8 && dead_ > 2 * live_) rebuild(std::max<std::size_t>(4, 2 * live_), garbage);
  }

 private:
  // No snapshot walks the current block: only the table holds it.
  bool unwalked() const noexcept { return block_->refs.load(std::memory_order_acquire) == 1; }

  void reclaimPending(Garbage& garbage) {
    if (pending_.empty() || !unwalked()) return;
    for (std::size_t index : pending_) garbage.more_.push_back(std::move(block_->slots[index].record));
    pending_.clear();
  }

  // Moves the live records, in order, into a new block; snapshots keep the old one until they finish.
  void rebuild(std::size_t capacity, Garbage& garbage) {
    auto* fresh = new Block(capacity);
    if (block_ != nullptr) {
      for (std::size_t i = 0; i < block_->count; ++i) {
        const Slot& slot = block_->slots[i];
        if (slot.removedAt.load(std::memory_order_relaxed) != kLive) continue;
        fresh->slots[fresh->count].record = slot.record;
        slot.record->slot_ = fresh->count++;
      }
    }
    garbage.retired_ = std::exchange(block_, fresh);
    dead_ = 0;
    pending_.clear();
  }

  Block* block_ = nullptr;
  std::uint64_t version_ = 0;
  std::size_t live_ = 0;
  // Disposed slots of the current block, and those of them whose record is still held because a
  // snapshot was walking the block when they were disposed.
  std::size_t dead_ = 0;
  std::vector<std::size_t> pending_;
};

}  // namespace detail

template <class T>
class Observable;

// A published value of type `T` that subscribers observe; declare fields with this type and create them
// as `Observable<T>`. The base operations stop the process: only `Observable<T>` implements them. Its
// thread rules are those of the `Observable<T>` behind it.
template <class T>
class RxObservable : public virtual foundation::Object, public std::enable_shared_from_this<RxObservable<T>> {
 public:
  using ValueType = T;
  // Receives (newValue, oldValue).
  using Handler = std::function<void(const T& newValue, const T& oldValue)>;
  // Receives the live target, (newValue, oldValue) and the registration's context.
  using TargetHandler = std::function<void(const std::shared_ptr<void>& target, const T& newValue, const T& oldValue,
                                           const std::any& context)>;

  RxObservable() = default;
  RxObservable(const RxObservable&) = delete;
  RxObservable& operator=(const RxObservable&) = delete;

  // The current value.
  virtual T get() const { misuse(); }

  // Registers `handler`; with a queue, calls are submitted to it, without one they happen on the
  // notifying thread. Dropping the returned registration does not end it: dispose it.
  [[nodiscard]] virtual std::shared_ptr<Disposable> addObserver(ObserverRegistrationOptions /*options*/,
                                                                std::shared_ptr<dispatch::DispatchQueue> /*onQueue*/,
                                                                Handler /*handler*/) {
    misuse();
  }
  // The same without a queue: calls happen on the notifying thread.
  [[nodiscard]] std::shared_ptr<Disposable> addObserver(ObserverRegistrationOptions options, Handler handler) {
    return addObserver(options, nullptr, std::move(handler));
  }

  // Registers a method-like callback of `target`, which the registration holds only weakly: once the
  // target is gone its calls are skipped. `context` is handed back unchanged to every call.
  template <class Target>
  [[nodiscard]] std::shared_ptr<Disposable> addObserver(
      ObserverRegistrationOptions options, const std::shared_ptr<Target>& target, std::any context,
      std::shared_ptr<dispatch::DispatchQueue> onQueue,
      std::type_identity_t<
          std::function<void(Target& target, const T& newValue, const T& oldValue, const std::any& context)>>
          handler) {
    if (!target) foundation::fatalError("addObserver: the target must not be null");
    if (!handler) foundation::fatalError("addObserver: the handler must not be empty");
    TargetHandler erased = [handler = std::move(handler)](const std::shared_ptr<void>& liveTarget, const T& newValue,
                                                          const T& oldValue, const std::any& ctx) {
      handler(*static_cast<Target*>(liveTarget.get()), newValue, oldValue, ctx);
    };
    return addTargetObserver(options, std::weak_ptr<void>(std::static_pointer_cast<void>(target)), std::move(context),
                             std::move(onQueue), std::move(erased));
  }

  // Makes this observable follow `source`: assigns every value of `source` to this one with `assign`,
  // starting with its current value. Holds this observable weakly; the registration on `source` is
  // returned and lives until it is disposed.
  std::shared_ptr<Disposable> mirror(const std::shared_ptr<RxObservable<T>>& source);
  // As `mirror`, but assigns with `assignIfChanged`, so this observable notifies only on a change.
  // `changes` has no effect.
  std::shared_ptr<Disposable> mirrorOnlyChanges(const std::shared_ptr<RxObservable<T>>& source,
                                                bool changes) requires std::equality_comparable<T>;
  // Calls `handler` exactly once: with the first pair that satisfies `predicate`, or with none once
  // `timeout` seconds have passed. The predicate runs on the assigning thread; `handler` runs on `queue`
  // when one is given.
  void wait(double timeout, std::function<bool(const T& newValue, const T& oldValue)> predicate,
            ObserverRegistrationOptions options, std::shared_ptr<dispatch::DispatchQueue> queue,
            std::function<void(std::optional<std::pair<T, T>>)> handler);

  // The concrete observable behind this one, or null for any other class; assignments go through it.
  virtual Observable<T>* concreteObservable() noexcept { return nullptr; }

 protected:
  // The target form with the target's type erased.
  virtual std::shared_ptr<Disposable> addTargetObserver(ObserverRegistrationOptions /*options*/,
                                                        std::weak_ptr<void> /*target*/, std::any /*context*/,
                                                        std::shared_ptr<dispatch::DispatchQueue> /*onQueue*/,
                                                        TargetHandler /*handler*/) {
    misuse();
  }

 private:
  [[noreturn]] static void misuse() { foundation::fatalError("misuse of abstract class"); }
};

// The registration record of a block handler. Deliveries may come from any thread; `dispose()` may be
// called from any thread.
template <class T>
class EventHandlerBlockWrapper final : public detail::Invocable<T>,
                                       public Disposable,
                                       public std::enable_shared_from_this<EventHandlerBlockWrapper<T>> {
 public:
  using Handler = typename RxObservable<T>::Handler;

  EventHandlerBlockWrapper(Handler handler, std::weak_ptr<Observable<T>> owner,
                           std::shared_ptr<dispatch::DispatchQueue> onQueue)
      : detail::Invocable<T>(std::move(onQueue)), handler_(std::move(handler)), owner_(std::move(owner)) {}

  // Removes the registration from its observable, if that still exists; later calls do nothing.
  void dispose() override;

 protected:
  void call(const T& newValue, const T& oldValue) override { handler_(newValue, oldValue); }
  void submit(const T& newValue, const T& oldValue) override {
    this->onQueue()->async([weak = this->weak_from_this(), newValue, oldValue] {
      if (auto self = weak.lock()) self->call(newValue, oldValue);
    });
  }

 private:
  Handler handler_;
  std::weak_ptr<Observable<T>> owner_;
  std::atomic<bool> disposed_{false};
};

// The registration record of a target handler: holds its target weakly and skips calls once the target
// is gone. Deliveries may come from any thread; `dispose()` may be called from any thread.
template <class T>
class EventHandlerTargetWrapper final : public detail::Invocable<T>,
                                        public Disposable,
                                        public std::enable_shared_from_this<EventHandlerTargetWrapper<T>> {
 public:
  using TargetHandler = typename RxObservable<T>::TargetHandler;

  EventHandlerTargetWrapper(std::weak_ptr<void> target, TargetHandler handler, std::weak_ptr<Observable<T>> owner,
                            std::any context, std::shared_ptr<dispatch::DispatchQueue> onQueue)
      : detail::Invocable<T>(std::move(onQueue)),
        target_(std::move(target)),
        handler_(std::move(handler)),
        owner_(std::move(owner)),
        context_(std::move(context)) {}

  void dispose() override;

 protected:
  void call(const T& newValue, const T& oldValue) override {
    if (auto target = target_.lock()) handler_(target, newValue, oldValue, context_);
  }
  void submit(const T& newValue, const T& oldValue) override {
    this->onQueue()->async([weak = this->weak_from_this(), newValue, oldValue] {
      if (auto self = weak.lock()) self->call(newValue, oldValue);
    });
  }

 private:
  std::weak_ptr<void> target_;
  TargetHandler handler_;
  std::weak_ptr<Observable<T>> owner_;
  std::any context_;
  std::atomic<bool> disposed_{false};
};

// The observable value cell. Created thread-safe, it may be read, assigned, subscribed to and disposed
// on from any thread, and calls handlers only after releasing its lock; created without a lock, it must
// stay on one thread (in practice the main thread).
template <class T>
class Observable : public RxObservable<T> {
 public:
  using Record = std::shared_ptr<detail::Invocable<T>>;
  using HandlerList = std::shared_ptr<const std::vector<Record>>;
  using HandlerSnapshot = typename detail::HandlerTable<T>::Snapshot;
  using typename RxObservable<T>::Handler;
  using typename RxObservable<T>::TargetHandler;

  // A pending notification: the handlers registered when the value was stored, and the pair to give
  // them. Running it calls them in registration order.
  struct Notifier {
    HandlerSnapshot handlers;
    T newValue;
    T oldValue;

    void operator()() const {
      handlers.forEach([this](detail::Invocable<T>& record) { record.invoke(newValue, oldValue, false); });
    }
  };

  [[nodiscard]] static std::shared_ptr<Observable> create(T value, bool threadSafe) {
    return std::shared_ptr<Observable>(new Observable(std::move(value), threadSafe));
  }

  bool isThreadSafe() const noexcept { return threadSafe_; }

  T get() const override {
    detail::OptionalLockGuard guard(lockPointer());
    return value_;
  }

  using RxObservable<T>::addObserver;
  [[nodiscard]] std::shared_ptr<Disposable> addObserver(ObserverRegistrationOptions options,
                                                        std::shared_ptr<dispatch::DispatchQueue> onQueue,
                                                        Handler handler) override {
    if (!handler) foundation::fatalError("addObserver: the handler must not be empty");
    auto record = std::make_shared<EventHandlerBlockWrapper<T>>(std::move(handler), weakSelf(), std::move(onQueue));
    addHandler(record, options);
    return record;
  }

  Observable<T>* concreteObservable() noexcept override { return this; }

  // Stores `newValue` and notifies every handler with (newValue, oldValue), also when they are equal.
  virtual void setValue(T newValue) { exchangeValue(std::move(newValue))(); }

  // Stores `newValue` and notifies only when it differs from the current value; answers whether it did.
  bool setValueIfChanged(T newValue) requires std::equality_comparable<T> {
    detail::OptionalLockGuard guard(lockPointer());
    if (newValue == value_) return false;
    Notifier notifier = setValueNoLock(std::move(newValue));
    guard.release();
    notifier();
    return true;
  }

  // Stores `newValue` under the lock and hands back the notification without running it, for callers
  // that order the exchange under a lock of their own and must notify only after releasing it.
  Notifier exchangeValue(T newValue) {
    detail::OptionalLockGuard guard(lockPointer());
    return setValueNoLock(std::move(newValue));
  }

 protected:
  Observable(T value, bool threadSafe) : value_(std::move(value)), threadSafe_(threadSafe) {}

  std::shared_ptr<Disposable> addTargetObserver(ObserverRegistrationOptions options, std::weak_ptr<void> target,
                                                std::any context, std::shared_ptr<dispatch::DispatchQueue> onQueue,
                                                TargetHandler handler) override {
    auto record = std::make_shared<EventHandlerTargetWrapper<T>>(std::move(target), std::move(handler), weakSelf(),
                                                                 std::move(context), std::move(onQueue));
    addHandler(record, options);
    return record;
  }

  // Swaps in the new value and takes the snapshot of the handlers; the caller holds the lock.
  virtual Notifier setValueNoLock(T newValue) {
    T oldValue = std::exchange(value_, newValue);
    return makeNotifier(std::move(newValue), std::move(oldValue));
  }

  virtual Notifier makeNotifier(T newValue, T oldValue) {
    return Notifier{handlers_.snapshot(), std::move(newValue), std::move(oldValue)};
  }

  // Drops the entry of this very record; a notification already running still calls it.
  virtual void removeHandler(const detail::Invocable<T>* record) {
    // Declared before the guard: what the removal lets go is destroyed after the lock is released.
    typename detail::HandlerTable<T>::Garbage garbage;
    detail::OptionalLockGuard guard(lockPointer());
    handlers_.remove(record, garbage);
  }

  // Appends the record and makes its first call, after releasing the lock, when the options ask for one.
  virtual void addHandler(const Record& record, ObserverRegistrationOptions options) {
    const bool firstCall = options.callsAtRegistration();
    const bool throughQueue = firstCall && options.firstCallThroughQueue() && record->hasQueue();
    // An assignment that slips in between the release of the lock and the submission of the first call
    // must not reach the queue ahead of it: its delivery waits in the record until the first call is in.
    if (throughQueue) record->holdDeliveriesUntilFirstCall();
    std::optional<T> current;
    {
      typename detail::HandlerTable<T>::Garbage garbage;
      detail::OptionalLockGuard guard(lockPointer());
      handlers_.add(record, garbage);
      if (firstCall) current.emplace(value_);
      guard.release();
    }
    if (!firstCall) return;
    if (throughQueue) {
      record->submitFirstCall(*current);
    } else {
      record->invoke(*current, *current, true);
    }
  }

  // The live registrations, in order; null while nobody is registered. Copies the list.
  HandlerList eventHandlers() const {
    detail::OptionalLockGuard guard(lockPointer());
    if (handlers_.size() == 0) return nullptr;
    return std::make_shared<const std::vector<Record>>(handlers_.records());
  }

 private:
  template <class>
  friend class EventHandlerBlockWrapper;
  template <class>
  friend class EventHandlerTargetWrapper;

  detail::SpinLock* lockPointer() const noexcept { return threadSafe_ ? &lock_ : nullptr; }
  std::weak_ptr<Observable<T>> weakSelf() { return std::static_pointer_cast<Observable<T>>(this->shared_from_this()); }

  T value_;
  mutable detail::SpinLock lock_;
  const bool threadSafe_;
  detail::HandlerTable<T> handlers_;
};

template <class T>
void EventHandlerBlockWrapper<T>::dispose() {
  if (disposed_.exchange(true, std::memory_order_acq_rel)) return;
  if (auto owner = owner_.lock()) owner->removeHandler(this);
  owner_.reset();
}

template <class T>
void EventHandlerTargetWrapper<T>::dispose() {
  if (disposed_.exchange(true, std::memory_order_acq_rel)) return;
  if (auto owner = owner_.lock()) owner->removeHandler(this);
  owner_.reset();
}

namespace detail {

// The concrete observable behind an assignment's left side; stops the process for any other class.
template <class O>
Observable<typename O::ValueType>& concreteForAssignment(O& observable) {
  using T = typename O::ValueType;
  if constexpr (std::is_base_of_v<Observable<T>, O>) {
    return observable;
  } else {
    Observable<T>* concrete = static_cast<RxObservable<T>&>(observable).concreteObservable();
    if (concrete == nullptr) foundation::fatalError("assignment to an observable that is not an Observable");
    return *concrete;
  }
}

template <class O>
O& dereferenceForAssignment(const std::shared_ptr<O>& observable) {
  if (!observable) foundation::fatalError("assignment to a null observable");
  return *observable;
}

// The right side of an assignment: the value itself, or a callable that yields it (called before any
// lock is taken).
template <class T, class V>
T evaluateRightSide(V&& value) {
  if constexpr (std::is_convertible_v<V&&, T>) {
    return T(std::forward<V>(value));
  } else {
    static_assert(std::is_invocable_v<V&>, "the right side must be a value or a callable that yields one");
    return T(std::invoke(value));
  }
}

template <class O>
concept ObservableType = std::is_base_of_v<RxObservable<typename O::ValueType>, O>;

}  // namespace detail

// Stores the value and notifies every handler with (new, old), also when they are equal. The right side
// may be a callable that yields the value; it is evaluated before any lock is taken. The left side must
// be an `Observable<T>` (anything else stops the process). Callable from any thread for a thread-safe
// observable.
template <detail::ObservableType O, class V = typename O::ValueType>
void assign(O& observable, V&& value) {
  using T = typename O::ValueType;
  T evaluated = detail::evaluateRightSide<T>(std::forward<V>(value));
  detail::concreteForAssignment(observable).setValue(std::move(evaluated));
}

template <detail::ObservableType O, class V = typename O::ValueType>
void assign(const std::shared_ptr<O>& observable, V&& value) {
  assign(detail::dereferenceForAssignment(observable), std::forward<V>(value));
}

// Stores the value and notifies only when it differs from the current one; answers whether it did.
// An equal value leaves the stored one untouched and calls nobody.
template <detail::ObservableType O, class V = typename O::ValueType>
requires std::equality_comparable<typename O::ValueType>
bool assignIfChanged(O& observable, V&& value) {
  using T = typename O::ValueType;
  T evaluated = detail::evaluateRightSide<T>(std::forward<V>(value));
  return detail::concreteForAssignment(observable).setValueIfChanged(std::move(evaluated));
}

template <detail::ObservableType O, class V = typename O::ValueType>
requires std::equality_comparable<typename O::ValueType>
bool assignIfChanged(const std::shared_ptr<O>& observable, V&& value) {
  return assignIfChanged(detail::dereferenceForAssignment(observable), std::forward<V>(value));
}

}  // namespace toolkit

// The combinators that are members of `RxObservable<T>` (`mirror`, `mirrorOnlyChanges`, `wait`) are
// defined there.
#include "ToolKit/ObservableCombinators.h"
