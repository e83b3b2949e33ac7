#include "ToolKit/EventsAndObservers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/MainLoopPump.h"

namespace {

using toolkit::assign;
using toolkit::assignIfChanged;
using toolkit::Disposable;
using toolkit::DisposablesHolder;
using toolkit::Observable;
using toolkit::ObserverRegistrationOptions;
using toolkit::RxObservable;
using Pair = std::pair<int, int>;

// An observable that lets tests see how many registrations it keeps.
class InspectableObservable : public Observable<int> {
 public:
  static std::shared_ptr<InspectableObservable> create(int value, bool threadSafe) {
    return std::shared_ptr<InspectableObservable>(new InspectableObservable(value, threadSafe));
  }
  std::size_t registrationCount() const {
    auto handlers = eventHandlers();
    return handlers ? handlers->size() : 0;
  }

 private:
  InspectableObservable(int value, bool threadSafe) : Observable<int>(value, threadSafe) {}
};

// Collects the pairs a handler receives; usable from any thread.
class PairRecorder {
 public:
  RxObservable<int>::Handler handler() {
    return [this](const int& newValue, const int& oldValue) {
      std::lock_guard<std::mutex> guard(lock_);
      pairs_.emplace_back(newValue, oldValue);
    };
  }
  std::vector<Pair> pairs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pairs_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Pair> pairs_;
};

// A value whose equality looks at `key` only, so a test can tell whether an equal value was stored.
struct Tagged {
  int key = 0;
  std::string tag;
  friend bool operator==(const Tagged& a, const Tagged& b) { return a.key == b.key; }
};

void drain(const std::shared_ptr<dispatch::DispatchQueue>& queue) {
  queue->sync([] {});
}

class EventsAndObserversTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutLock, EventsAndObserversTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThreadSafe" : "Confined"; });

TEST_P(EventsAndObserversTest, AssignNotifiesEveryTimeWithNewAndOldValue) {
  auto observable = Observable<int>::create(1, GetParam());
  PairRecorder recorder;
  auto registration = observable->addObserver({}, recorder.handler());

  assign(observable, 2);
  assign(observable, 2);
  EXPECT_EQ(observable->get(), 2);
  EXPECT_EQ(recorder.pairs(), (std::vector<Pair>{{2, 1}, {2, 2}}));
}

TEST_P(EventsAndObserversTest, AssignIfChangedSkipsEqualValuesAndKeepsTheStoredOne) {
  std::shared_ptr<RxObservable<Tagged>> observable = Observable<Tagged>::create({1, "first"}, GetParam());
  int calls = 0;
  auto registration = observable->addObserver({}, [&](const Tagged&, const Tagged&) { ++calls; });

  EXPECT_FALSE(assignIfChanged(observable, Tagged{1, "equal"}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(observable->get().tag, "first");

  EXPECT_TRUE(assignIfChanged(observable, Tagged{2, "second"}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(observable->get().tag, "second");
}

// The right side may read the observable it is assigned to: it is evaluated before any lock is taken.
TEST_P(EventsAndObserversTest, LazyRightSideRunsBeforeTheLock) {
  auto observable = Observable<int>::create(4, GetParam());
  assign(observable, [&] { return observable->get() + 1; });
  EXPECT_EQ(observable->get(), 5);
  EXPECT_TRUE(assignIfChanged(observable, [&] { return observable->get() * 2; }));
  EXPECT_EQ(observable->get(), 10);
}

TEST_P(EventsAndObserversTest, HandlersRunInRegistrationOrderOnTheAssigningThreadBeforeAssignReturns) {
  auto observable = Observable<int>::create(0, GetParam());
  std::vector<std::pair<int, std::thread::id>> calls;
  DisposablesHolder holder;
  for (int index = 0; index < 3; ++index) {
    holder.append(observable->addObserver(
        {}, [&calls, index](const int&, const int&) { calls.emplace_back(index, std::this_thread::get_id()); }));
  }
  assign(observable, 7);
  ASSERT_EQ(calls.size(), 3u);
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(calls[index].first, index);
    EXPECT_EQ(calls[index].second, std::this_thread::get_id());
  }
}

// A handler may read, assign, subscribe and dispose on the observable that calls it; an assignment
// from inside a handler notifies at once and the outer notification goes on with its own pair.
TEST_P(EventsAndObserversTest, HandlersMayUseTheirObservableReentrantly) {
  auto observable = Observable<int>::create(0, GetParam());
  std::vector<std::string> log;
  std::shared_ptr<Disposable> lateRegistration;
  auto first = observable->addObserver({}, [&](const int& newValue, const int& oldValue) {
    log.push_back("first " + std::to_string(newValue) + "/" + std::to_string(oldValue));
    if (newValue == 1) {
      lateRegistration = observable->addObserver(
          ObserverRegistrationOptions::invokeNow,
          [&](const int& n, const int& o) { log.push_back("late " + std::to_string(n) + "/" + std::to_string(o)); });
      assign(observable, observable->get() + 10);
    }
  });
  auto second = observable->addObserver({}, [&](const int& newValue, const int& oldValue) {
    log.push_back("second " + std::to_string(newValue) + "/" + std::to_string(oldValue));
  });

  assign(observable, 1);
  EXPECT_EQ(
      log, (std::vector<std::string>{"first 1/0", "late 1/1", "first 11/1", "second 11/1", "late 11/1", "second 1/0"}));
}

// A handler that disposes a later registration does not keep it from the running notification, only
// from the next ones; one registered during a notification waits for the next.
TEST_P(EventsAndObserversTest, DisposalDuringNotificationTakesEffectFromTheNextOne) {
  auto observable = Observable<int>::create(0, GetParam());
  PairRecorder later;
  PairRecorder added;
  std::shared_ptr<Disposable> laterRegistration;
  std::shared_ptr<Disposable> addedRegistration;
  auto first = observable->addObserver({}, [&](const int&, const int&) {
    laterRegistration->dispose();
    if (!addedRegistration) addedRegistration = observable->addObserver({}, added.handler());
  });
  laterRegistration = observable->addObserver({}, later.handler());

  assign(observable, 1);
  assign(observable, 2);
  EXPECT_EQ(later.pairs(), (std::vector<Pair>{{1, 0}}));
  EXPECT_EQ(added.pairs(), (std::vector<Pair>{{2, 1}}));
}

TEST(EventsAndObserversTest, DisposeIsIdempotentAndHarmlessAfterTheObservableIsGone) {
  auto observable = InspectableObservable::create(0, true);
  PairRecorder recorder;
  auto registration = observable->addObserver({}, recorder.handler());
  auto other = observable->addObserver({}, [](const int&, const int&) {});
  ASSERT_EQ(observable->registrationCount(), 2u);

  registration->dispose();
  registration->dispose();
  EXPECT_EQ(observable->registrationCount(), 1u);
  assign(observable, 3);
  EXPECT_TRUE(recorder.pairs().empty());

  observable.reset();
  other->dispose();
  other->dispose();
}

// Dropping the returned registration without disposing it does not end it.
TEST(EventsAndObserversTest, DroppedRegistrationStaysLive) {
  auto observable = Observable<int>::create(0, false);
  PairRecorder recorder;
  (void)observable->addObserver({}, recorder.handler());
  assign(observable, 1);
  EXPECT_EQ(recorder.pairs(), (std::vector<Pair>{{1, 0}}));
}

struct FirstCallCase {
  const char* name;
  std::intptr_t options;
  bool withQueue;
  // What the registration does at once: nothing, a call on the registering thread, or a call on its queue.
  enum { none, atOnce, throughQueue } firstCall;
};

// Test listings show the case by its name.
void PrintTo(const FirstCallCase& testCase, std::ostream* os) { *os << testCase.name; }

class RegistrationOptionsTest : public ::testing::TestWithParam<FirstCallCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrationOptionsTest,
                         ::testing::Values(FirstCallCase{"EmptyNoQueue", 0, false, FirstCallCase::none},
                                           FirstCallCase{"EmptyQueue", 0, true, FirstCallCase::none},
                                           FirstCallCase{"BitTwoAloneQueue", 2, true, FirstCallCase::none},
                                           FirstCallCase{"BitTwoAloneNoQueue", 2, false, FirstCallCase::none},
                                           FirstCallCase{"InvokeNowNoQueue", 1, false, FirstCallCase::atOnce},
                                           FirstCallCase{"InvokeNowQueue", 1, true, FirstCallCase::atOnce},
                                           FirstCallCase{"InvokeNowAsyncNoQueue", 3, false, FirstCallCase::atOnce},
                                           FirstCallCase{"InvokeNowAsyncQueue", 3, true, FirstCallCase::throughQueue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RegistrationOptionsTest, FirstCallFollowsTheOptionsAndLaterCallsTheQueue) {
  const FirstCallCase& c = GetParam();
  auto queue = dispatch::DispatchQueue::create("observers.options");
  auto observable = Observable<int>::create(5, true);
  std::mutex lock;
  std::vector<std::pair<Pair, bool>> calls;  // pair and whether it ran on the queue
  const std::thread::id registeringThread = std::this_thread::get_id();
  bool offRegisteringThread = false;

  auto registration = observable->addObserver(
      ObserverRegistrationOptions{c.options}, c.withQueue ? queue : nullptr, [&](const int& n, const int& o) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back({{n, o}, queue->isCurrent()});
        if (!queue->isCurrent() && std::this_thread::get_id() != registeringThread) offRegisteringThread = true;
      });
  {
    std::lock_guard<std::mutex> guard(lock);
    if (c.firstCall == FirstCallCase::atOnce) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], std::make_pair(Pair{5, 5}, false));
    } else if (c.firstCall == FirstCallCase::none) {
      EXPECT_TRUE(calls.empty());
    }
  }
  drain(queue);
  assign(observable, 6);
  drain(queue);

  std::vector<std::pair<Pair, bool>> expected;
  if (c.firstCall != FirstCallCase::none) expected.push_back({{5, 5}, c.firstCall == FirstCallCase::throughQueue});
  expected.push_back({{6, 5}, c.withQueue});
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(calls, expected);
  EXPECT_FALSE(offRegisteringThread);
}

// A delivery already submitted to a queue still runs after `dispose()` while the registration object is
// alive, and is skipped once it has been destroyed.
TEST(EventsAndObserversTest, SubmittedDeliveryRunsOnlyWhileTheRecordLives) {
  for (bool keepRecord : {true, false}) {
    SCOPED_TRACE(keepRecord ? "record kept" : "record dropped");
    auto queue = dispatch::DispatchQueue::create("observers.pending");
    auto observable = Observable<int>::create(0, true);
    PairRecorder recorder;
    auto registration = observable->addObserver({}, queue, recorder.handler());

    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    queue->async([opened] { opened.wait(); });
    assign(observable, 1);
    registration->dispose();
    if (!keepRecord) registration.reset();
    gate.set_value();
    drain(queue);

    EXPECT_EQ(recorder.pairs(), (keepRecord ? std::vector<Pair>{{1, 0}} : std::vector<Pair>{}));
  }
}

// A subscriber object whose method receives the pair and the context; it logs into a list it does not
// own, so a test can still look after the subscriber is gone.
class Subscriber {
 public:
  explicit Subscriber(std::vector<Pair>& calls) : calls(calls) {}
  void onChange(const int& newValue, const int& oldValue, const std::any& context) {
    calls.emplace_back(newValue, oldValue);
    contexts.push_back(std::any_cast<std::string>(context));
  }
  std::vector<Pair>& calls;
  std::vector<std::string> contexts;
};

TEST(EventsAndObserversTest, TargetRegistrationHoldsItsTargetWeaklyAndPassesTheContextBack) {
  auto observable = InspectableObservable::create(1, true);
  std::vector<Pair> calls;
  auto target = std::make_shared<Subscriber>(calls);
  auto registration = observable->addObserver<Subscriber>(ObserverRegistrationOptions::invokeNow, target,
                                                          std::string("context"), nullptr, &Subscriber::onChange);
  EXPECT_EQ(target.use_count(), 1);
  assign(observable, 2);
  EXPECT_EQ(target->calls, (std::vector<Pair>{{1, 1}, {2, 1}}));
  EXPECT_EQ(target->contexts, (std::vector<std::string>{"context", "context"}));

  // Once the target is gone the registration is skipped but stays until it is disposed.
  std::weak_ptr<Subscriber> weakTarget = target;
  target.reset();
  EXPECT_TRUE(weakTarget.expired());
  assign(observable, 3);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(observable->registrationCount(), 1u);
  registration->dispose();
  EXPECT_EQ(observable->registrationCount(), 0u);
}

TEST(EventsAndObserversTest, TargetRegistrationWithQueueSkipsATargetThatDiedMeanwhile) {
  auto queue = dispatch::DispatchQueue::create("observers.target");
  auto observable = Observable<int>::create(0, true);
  std::vector<Pair> calls;  // written on the queue only
  auto target = std::make_shared<Subscriber>(calls);
  auto registration = observable->addObserver<Subscriber>({}, target, std::string("c"), queue, &Subscriber::onChange);

  assign(observable, 1);
  drain(queue);
  EXPECT_EQ(calls, (std::vector<Pair>{{1, 0}}));

  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  queue->async([opened] { opened.wait(); });
  assign(observable, 2);
  std::weak_ptr<Subscriber> weakTarget = target;
  target.reset();
  gate.set_value();
  drain(queue);
  EXPECT_TRUE(weakTarget.expired());
  EXPECT_EQ(calls, (std::vector<Pair>{{1, 0}}));
}

class RecordingDisposable : public Disposable {
 public:
  RecordingDisposable(std::vector<int>& log, int id) : log_(log), id_(id) {}
  void dispose() override { log_.push_back(id_); }

 private:
  std::vector<int>& log_;
  int id_;
};

TEST(DisposablesHolderTest, DisposesInOrderOfAppendingThenForgets) {
  std::vector<int> log;
  {
    DisposablesHolder holder;
    holder.append(std::make_shared<RecordingDisposable>(log, 1));
    holder.append(std::vector<std::shared_ptr<Disposable>>{std::make_shared<RecordingDisposable>(log, 2),
                                                           std::make_shared<RecordingDisposable>(log, 3)});
    holder.disposeAll();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(holder.empty());
    holder.disposeAll();
    EXPECT_EQ(log.size(), 3u);

    holder.append(std::make_shared<RecordingDisposable>(log, 4));
    holder.append(std::make_shared<RecordingDisposable>(log, 5));
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(DisposablesHolderTest, DisposingRegistrationsEndsThem) {
  auto observable = InspectableObservable::create(0, false);
  DisposablesHolder holder;
  holder.append(observable->addObserver({}, [](const int&, const int&) {}));
  holder.append(observable->addObserver({}, [](const int&, const int&) {}));
  EXPECT_EQ(observable->registrationCount(), 2u);
  holder.disposeAll();
  EXPECT_EQ(observable->registrationCount(), 0u);
}

// Assignments, registrations and disposals on several threads at once: every assignment reaches the
// registration that stays live throughout, and the churning ones leave nothing behind.
TEST(EventsAndObserversTest, ConcurrentAssignmentsAndRegistrations) {
  constexpr int kThreads = 4;
  constexpr int kAssignments = 2000;
  auto observable = InspectableObservable::create(0, true);
  std::atomic<int> steadyCalls{0};
  auto steady = observable->addObserver({}, [&](const int&, const int&) { steadyCalls.fetch_add(1); });

  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      auto registration = observable->addObserver(ObserverRegistrationOptions::invokeNow,
                                                  [](const int&, const int&) {});
      registration->dispose();
    }
  });
  std::vector<std::thread> assigners;
  for (int t = 0; t < kThreads; ++t) {
    assigners.emplace_back([&, t] {
      for (int i = 0; i < kAssignments; ++i) assign(observable, t * kAssignments + i);
    });
  }
  for (auto& thread : assigners) thread.join();
  stop.store(true);
  churn.join();

  EXPECT_EQ(steadyCalls.load(), kThreads * kAssignments);
  EXPECT_EQ(observable->registrationCount(), 1u);
}

// A value whose copies on one chosen thread run a hook once: the first copy there is let through (the
// registration's snapshot of the current value, taken under the lock), the next one runs the hook.
struct CopyHook {
  std::thread::id thread;
  int skip = 1;
  std::function<void()> action;
};
std::atomic<CopyHook*> activeCopyHook{nullptr};

struct Probe {
  int value = 0;
  explicit Probe(int v) : value(v) {}
  Probe(const Probe& other) : value(other.value) {
    CopyHook* hook = activeCopyHook.load();
    if (hook == nullptr || hook->thread != std::this_thread::get_id()) return;
    if (hook->skip > 0) {
      --hook->skip;
      return;
    }
    activeCopyHook.store(nullptr);
    hook->action();
  }
  Probe(Probe&& other) noexcept : value(other.value) {}
  Probe& operator=(const Probe& other) = default;
  Probe& operator=(Probe&& other) noexcept = default;
};

// While the registering thread copies the current value for the first call it submits, another thread
// assigns: that assignment is not held up by the observable's lock (the first call is submitted after
// releasing it), and its pair still reaches the queue after the first call.
TEST(EventsAndObserversTest, InvokeNowAsyncFirstCallIsSubmittedOutsideTheLockAndAheadOfAConcurrentAssignment) {
  auto queue = dispatch::DispatchQueue::create("observers.first-call");
  auto observable = Observable<Probe>::create(Probe(0), true);
  std::vector<Pair> pairs;  // touched on the serial queue only
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  bool assigned = false;
  std::thread assigner([&] {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return go; });
    }
    assign(observable, Probe(1));
    std::lock_guard<std::mutex> lock(mutex);
    assigned = true;
    changed.notify_all();
  });
  bool assignedDuringCopy = false;
  CopyHook hook{std::this_thread::get_id(), 1, [&] {
                  std::unique_lock<std::mutex> lock(mutex);
                  go = true;
                  changed.notify_all();
                  assignedDuringCopy = changed.wait_for(lock, std::chrono::seconds(5), [&] { return assigned; });
                }};
  activeCopyHook.store(&hook);
  auto registration = observable->addObserver(
      ObserverRegistrationOptions::invokeNowAsync, queue,
      [&pairs](const Probe& newValue, const Probe& oldValue) { pairs.emplace_back(newValue.value, oldValue.value); });
  activeCopyHook.store(nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;  // when the hook never ran
    changed.notify_all();
  }
  assigner.join();
  drain(queue);
  EXPECT_TRUE(assignedDuringCopy) << "the assignment waited for the registration's lock";
  EXPECT_EQ(pairs, (std::vector<Pair>{{0, 0}, {1, 0}}));
}

// One thread assigns 1, 2, 3... while others register with `invokeNowAsync` on one serial queue: every
// registration gets its first call first, and then each later pair without a gap or a swap.
TEST(EventsAndObserversTest, InvokeNowAsyncRegistrationsRacingWithAssignmentsSeeAnUnbrokenChain) {
  constexpr int kRegistrars = 4;
  constexpr int kPerRegistrar = 50;
  constexpr int kAssignments = 3000;
  auto queue = dispatch::DispatchQueue::create("observers.chain");
  auto observable = Observable<int>::create(0, true);
  std::vector<std::vector<Pair>> seen(kRegistrars * kPerRegistrar);  // each touched on the queue only
  std::vector<std::shared_ptr<Disposable>> registrations(seen.size());
  std::thread assigner([&] {
    for (int i = 1; i <= kAssignments; ++i) assign(observable, i);
  });
  std::vector<std::thread> registrars;
  for (int r = 0; r < kRegistrars; ++r) {
    registrars.emplace_back([&, r] {
      for (int k = 0; k < kPerRegistrar; ++k) {
        auto& pairs = seen[r * kPerRegistrar + k];
        registrations[r * kPerRegistrar + k] = observable->addObserver(
            ObserverRegistrationOptions::invokeNowAsync, queue,
            [&pairs](const int& newValue, const int& oldValue) { pairs.emplace_back(newValue, oldValue); });
      }
    });
  }
  for (auto& registrar : registrars) registrar.join();
  assigner.join();
  drain(queue);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const auto& pairs = seen[i];
    ASSERT_FALSE(pairs.empty()) << "registration " << i;
    EXPECT_EQ(pairs[0].first, pairs[0].second) << "registration " << i << ": the first call is not first";
    for (std::size_t k = 1; k < pairs.size(); ++k) {
      ASSERT_EQ(pairs[k].second, pairs[k - 1].first) << "registration " << i << ", call " << k;
    }
    EXPECT_EQ(pairs.back().first, kAssignments) << "registration " << i;
  }
  for (auto& registration : registrations) registration->dispose();
}

// Many registrations come and go, also while a notification walks them: each notification calls the
// registrations live when it started, in order, and disposed ones let their handlers go.
TEST_P(EventsAndObserversTest, ManyRegistrationsKeepOrderAndSnapshotsThroughGrowthAndCompaction) {
  auto observable = InspectableObservable::create(0, GetParam());
  std::vector<int> calls;
  std::vector<std::shared_ptr<Disposable>> live(200);
  auto handler = [&calls](int id) { return [&calls, id](const int&, const int&) { calls.push_back(id); }; };
  for (int id = 0; id < 200; ++id) live[id] = observable->addObserver({}, handler(id));
  for (int id = 0; id < 200; ++id) {
    if (id % 3 != 0) live[id]->dispose();  // two thirds go: the table compacts
  }
  std::vector<int> expected;
  for (int id = 0; id < 200; id += 3) expected.push_back(id);
  assign(observable, 1);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(observable->registrationCount(), expected.size());

  // During a notification the first handler disposes every later one and registers 300 more (the table
  // grows into a new block): the running notification still calls the disposed ones, not the new ones.
  calls.clear();
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  auto disposer = observable->addObserver({}, [&, captured](const int& value, const int&) {
    calls.push_back(-1);
    if (value != 2) return;
    for (int id = 0; id < 200; id += 3) live[id]->dispose();
    for (int id = 1000; id < 1300; ++id) live.push_back(observable->addObserver({}, handler(id)));
  });
  captured.reset();
  // Put the disposer first: re-register the survivors after it.
  for (int id = 0; id < 200; id += 3) live[id]->dispose();
  for (int id = 0; id < 200; id += 3) live[id] = observable->addObserver({}, handler(id));
  assign(observable, 2);
  std::vector<int> first{-1};
  first.insert(first.end(), expected.begin(), expected.end());
  EXPECT_EQ(calls, first);
  calls.clear();
  assign(observable, 3);
  std::vector<int> second{-1};
  for (int id = 1000; id < 1300; ++id) second.push_back(id);
  EXPECT_EQ(calls, second);
  EXPECT_EQ(observable->registrationCount(), 301u);
  disposer->dispose();
  disposer.reset();
  EXPECT_TRUE(watch.expired());  // disposed outside a notification: its handler goes at once
}

TEST(EventsAndObserversTest, OptionSetOperations) {
  using O = ObserverRegistrationOptions;
  EXPECT_TRUE(O::invokeNowAsync.contains(O::invokeNow));
  EXPECT_FALSE(O::invokeNow.contains(O::invokeNowAsync));
  EXPECT_EQ((O{2} | O::invokeNow), O::invokeNowAsync);
  EXPECT_TRUE(O{}.isEmpty());
}

class NotAnObservable : public RxObservable<int> {};

TEST(EventsAndObserversDeathTest, AbstractOperationsAndForeignAssignmentsStopTheProcess) {
  auto abstract = std::make_shared<RxObservable<int>>();
  EXPECT_DEATH((void)abstract->get(), "Fatal error: misuse of abstract class");
  EXPECT_DEATH((void)abstract->addObserver({}, [](const int&, const int&) {}), "misuse of abstract class");
  std::shared_ptr<RxObservable<int>> foreign = std::make_shared<NotAnObservable>();
  EXPECT_DEATH(assign(foreign, 1), "Fatal error: assignment to an observable that is not an Observable");
}

}  // namespace
