#pragma once

// Dispatch queues, work items, deadlines and the main loop.
//
// The main queue is drained by the thread that runs `MainLoop` (the process's initial thread); serial
// queues run one block at a time in submission order; global queues are concurrent pools. Every function
// here may be called from any thread unless its comment says otherwise.
//
// A block submitted with `async` must not throw: an exception that leaves it stops the process with
// "Fatal error: uncaught exception on queue <label>: <what>". An exception that leaves a `sync` block
// reaches the caller of `sync`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Dispatch/Detail/Block.h"

namespace dispatch {

// Quality of service of a queue; global queues exist once per class.
enum class QoS { background, utility, default_, userInitiated, userInteractive, unspecified };

// A point on the monotonic clock; `DispatchTime::now() + 1.5` is one and a half seconds from now.
struct DispatchTime {
  using Clock = std::chrono::steady_clock;
  Clock::time_point point{};

  static DispatchTime now() { return DispatchTime{Clock::now()}; }
  // A deadline that never comes.
  static DispatchTime distantFuture() { return DispatchTime{Clock::time_point::max()}; }

  // Saturates: a sum beyond the clock's range (or not a number) is the distant future or the distant past.
  friend DispatchTime operator+(DispatchTime time, double seconds) {
    constexpr double kLimit = 9.2e18;  // just inside the range of the clock's 64-bit count
    double ticks = seconds * static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);
    double sum = static_cast<double>(time.point.time_since_epoch().count()) + ticks;
    if (!(sum < kLimit)) return distantFuture();
    if (sum <= -kLimit) return DispatchTime{Clock::time_point::min()};
    return DispatchTime{time.point +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))};
  }
  friend DispatchTime operator-(DispatchTime time, double seconds) { return time + (-seconds); }
  // Seconds from `other` to this time (negative when this time is earlier).
  double secondsSince(DispatchTime other) const { return std::chrono::duration<double>(point - other.point).count(); }

  friend auto operator<=>(const DispatchTime&, const DispatchTime&) = default;
  friend bool operator==(const DispatchTime&, const DispatchTime&) = default;
};

namespace detail {
class QueueImpl;
class TimerThread;
struct Node;
}  // namespace detail

// How a block submitted with `async(flags, block)` runs.
//
// `barrier`: on a concurrent queue made with `DispatchQueue::Attributes::concurrent` the block waits until
// every block submitted before it has finished, runs alone, and the blocks submitted after it wait until
// it has finished. On a serial queue or the main queue (which run one block at a time anyway) it is an
// ordinary block. The global queues are shared by the whole process, so nobody may stop them: there a
// barrier block is an ordinary concurrent block, as on the platform.
struct DispatchWorkItemFlags {
  std::uint32_t rawValue = 0;

  static const DispatchWorkItemFlags barrier;

  constexpr bool contains(DispatchWorkItemFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
  friend constexpr DispatchWorkItemFlags operator|(DispatchWorkItemFlags a, DispatchWorkItemFlags b) {
    return {a.rawValue | b.rawValue};
  }
  friend constexpr DispatchWorkItemFlags operator&(DispatchWorkItemFlags a, DispatchWorkItemFlags b) {
    return {a.rawValue & b.rawValue};
  }
  friend constexpr bool operator==(DispatchWorkItemFlags, DispatchWorkItemFlags) = default;
};

inline constexpr DispatchWorkItemFlags DispatchWorkItemFlags::barrier{1};

// A block that can be submitted to a queue and cancelled before it runs. Usable from any thread.
class DispatchWorkItem {
 public:
  explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}
  DispatchWorkItem(const DispatchWorkItem&) = delete;
  DispatchWorkItem& operator=(const DispatchWorkItem&) = delete;

  [[nodiscard]] static std::shared_ptr<DispatchWorkItem> create(std::function<void()> block) {
    return std::make_shared<DispatchWorkItem>(std::move(block));
  }

  // Runs the block on the calling thread unless the item was cancelled.
  void perform();
  // Marks the item cancelled: a submission that has not started yet will not run it, and one still
  // waiting for its deadline is dropped at once (with what its block holds). A running block is not
  // interrupted.
  void cancel();
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  friend class detail::TimerThread;

  std::function<void()> block_;
  std::atomic<bool> cancelled_{false};
  // The submission of this item that waits for its deadline, if any (see `asyncAfter`).
  std::atomic<detail::Node*> timerNode_{nullptr};
};

namespace detail {

// Callables that `async` takes without wrapping them in a `std::function` first (which would allocate
// for most lambdas): anything invocable with no arguments except a `std::function` or a work item.
template <class F, class D = std::remove_cvref_t<F>>
inline constexpr bool isDirectBlock = !std::is_same_v<D, std::function<void()>> && !std::is_same_v<D, Block> &&
                                      !std::is_convertible_v<F, std::shared_ptr<DispatchWorkItem>> &&
                                      std::is_invocable_v<D&> && std::is_constructible_v<D, F>;
}  // namespace detail

// A dispatch queue: the main queue, a global concurrent queue, or a serial or concurrent queue with a
// label. Usable from any thread. A queue of our own whose last reference goes while it still has blocks
// runs them first.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { main, global, serial, concurrent };

  // How a queue made with `create` runs its blocks: serially unless `concurrent` is given.
  struct Attributes {
    std::uint32_t rawValue = 0;

    static const Attributes concurrent;

    constexpr bool contains(Attributes other) const { return (rawValue & other.rawValue) == other.rawValue; }
    friend constexpr Attributes operator|(Attributes a, Attributes b) { return {a.rawValue | b.rawValue}; }
    friend constexpr bool operator==(Attributes, Attributes) = default;
  };

  // The queue drained by the main loop on the main thread.
  static const std::shared_ptr<DispatchQueue>& main();
  // The concurrent queue of a quality-of-service class.
  static const std::shared_ptr<DispatchQueue>& global(QoS qos = QoS::default_);
  // A new serial queue.
  [[nodiscard]] static std::shared_ptr<DispatchQueue> create(std::string label, QoS qos = QoS::default_);
  // A new queue with the given attributes: with `Attributes::concurrent` its blocks run side by side on
  // the pool's threads (barrier blocks alone), else one at a time as on a serial queue.
  [[nodiscard]] static std::shared_ptr<DispatchQueue> create(std::string label, QoS qos, Attributes attributes);
  // The queue whose block is running on the calling thread (the innermost one inside `sync`; the main
  // queue inside the main loop's blocks), or null (for example on a thread the framework did not start,
  // or on the main thread outside the main loop's blocks).
  static std::shared_ptr<DispatchQueue> current();

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  QoS qos() const { return qos_; }
  Kind kind() const { return kind_; }
  bool isSerial() const { return kind_ == Kind::main || kind_ == Kind::serial; }
  // True when the calling thread is running a block of this queue (for the main queue: when called on the
  // main thread).
  bool isCurrent() const;

  // Submits the block; never runs it inline.
  void async(std::function<void()> block);
  void async(const std::shared_ptr<DispatchWorkItem>& item);
  // Submits the block with the given flags (see `DispatchWorkItemFlags`); never runs it inline.
  void async(DispatchWorkItemFlags flags, std::function<void()> block);
  // Submits the block when the deadline has come (at once when it has passed).
  void asyncAfter(DispatchTime deadline, std::function<void()> block);
  void asyncAfter(DispatchTime deadline, const std::shared_ptr<DispatchWorkItem>& item);
  // The same for any other callable, stored without an allocation when it is small.
  template <class F, std::enable_if_t<detail::isDirectBlock<F>, int> = 0>
  void async(F&& block) {
    submit(detail::Block(std::forward<F>(block)));
  }
  template <class F, std::enable_if_t<detail::isDirectBlock<F>, int> = 0>
  void async(DispatchWorkItemFlags flags, F&& block) {
    submit(detail::Block(std::forward<F>(block)), flags);
  }
  template <class F, std::enable_if_t<detail::isDirectBlock<F>, int> = 0>
  void asyncAfter(DispatchTime deadline, F&& block) {
    submitAfter(deadline, detail::Block(std::forward<F>(block)));
  }
  // Runs the block on this queue and waits for it. On the queue already running (or, for the main queue,
  // on the main thread) the block runs inline instead of deadlocking. A serial queue's block runs on the
  // calling thread once the blocks submitted before it have run; a main-queue block from another thread
  // runs on the main thread. On a concurrent queue it runs on the calling thread beside the queue's other
  // blocks, once the barrier blocks submitted before it have finished.
  void sync(const std::function<void()>& block);

  // `sync` that returns the block's value.
  template <class F>
  auto syncValue(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      sync([&] { f(); });
    } else {
      std::optional<R> result;
      sync([&] { result.emplace(f()); });
      return std::move(*result);
    }
  }

 private:
  friend class detail::QueueImpl;
  DispatchQueue(Kind kind, std::string label, QoS qos);
  void submit(detail::Block&& block);
  void submit(detail::Block&& block, DispatchWorkItemFlags flags);
  void submitAfter(DispatchTime deadline, detail::Block&& block);

  Kind kind_;
  std::string label_;
  QoS qos_;
  std::unique_ptr<detail::QueueImpl> impl_;
};

inline constexpr DispatchQueue::Attributes DispatchQueue::Attributes::concurrent{1};

// True on the process's main thread, the one that drains the main queue.
bool isMainThread();

// Another event loop that shares the main thread (a toolkit's or a page engine's). Once installed, the
// main loop runs the other loop's pending work on every turn and sleeps in it rather than on its own, so
// that both loops' events and deadlines are kept.
class MainLoopPump {
 public:
  virtual ~MainLoopPump() = default;
  // Runs the work that is ready now, without waiting (with a cap, so that a loop that keeps itself busy
  // cannot starve the main queue); answers whether it ran any. Main thread.
  virtual bool dispatchPending() = 0;
  // Sleeps until the other loop has work (which it may run), `wakeUp()` is called, or the deadline
  // comes. Main thread.
  virtual void waitUntil(DispatchTime deadline) = 0;
  // Ends the `waitUntil` in progress, or makes the next one return at once. Any thread.
  virtual void wakeUp() = 0;
};

// The loop that drains the main queue. Its functions must be called on the main thread.
class MainLoop {
 public:
  // Installs the pump of another event loop (null removes it). Main thread.
  static void setPump(std::shared_ptr<MainLoopPump> pump);

  // Runs the main queue's blocks until `stop()` is called (from any thread).
  static void run();
  // Makes a running `run()` return after the block it is running; may be called from any thread. A stop
  // that comes while no `run()` is running ends the next `run()` at once.
  static void stop();
  // Runs every block that is ready now (and those they submit for now), then returns how many ran.
  static std::size_t runUntilIdle();
  // Runs blocks until the predicate holds (checked before each wait and after each block) or the time-out
  // passes; answers whether the predicate held. It sleeps while there is nothing to run, waking for new
  // blocks, and looks at the predicate every few milliseconds in case another thread changes it.
  static bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
};

}  // namespace dispatch
