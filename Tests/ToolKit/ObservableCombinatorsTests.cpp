/*
 * Checks what is built on top of observables: mirroring one into another, joining current values,
 * waiting for a condition with a time-out, and mergers that keep a combined list up to date.
 * InspectableObservable exposes the number of registrations, so the tests can see when a
 * subscription is really gone, and WaitOutcome gathers the answers of a wait across threads. The
 * later merger tests force recomputations to overlap, using barriers, latches and slowed reads,
 * and then check that the merged value is current and that subscribers hear values in the order
 * they were stored.
 */
#include "ToolKit/ObservableCombinators.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <latch>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Support/MainLoopPump.h"

namespace {

using toolkit::assign;
using toolkit::assignIfChanged;
using toolkit::Disposable;
using toolkit::join;
using toolkit::Observable;
using toolkit::ObserverRegistrationOptions;
using toolkit::RxObservable;
using toolkit::RxObservableArrayMerger;
using toolkit::RxObservableMerger;
using Pair = std::pair<int, int>;
using WaitResult = std::optional<Pair>;

// An upper bound for things that should happen much sooner, so that a hang turns into a failure.
constexpr auto kDeadline = std::chrono::seconds(10);

// An observable that lets tests see how many registrations it keeps.
template <class T>
class InspectableObservable : public Observable<T> {
 public:
  static std::shared_ptr<InspectableObservable> create(T value) {
    // The constructor is private, which std::make_shared could not reach, so the object is created
    // with new.
    return std::shared_ptr<InspectableObservable>(new InspectableObservable(std::move(value)));
  }
  std::size_t registrationCount() const {
    // The handlers may be null, which counts as no registration.
    auto handlers = this->eventHandlers();
    return handlers ? handlers->size() : 0;
  }

 private:
  explicit InspectableObservable(T value) : Observable<T>(std::move(value), true) {}
};

// The observer keeps a reference to the counter, so the counter must live as long as the
// registration. It is a plain int, meant for notifications that do not overlap.
template <class T>
std::shared_ptr<Disposable> countCalls(const std::shared_ptr<RxObservable<T>>& observable, int& calls) {
  return observable->addObserver({}, [&calls](const T&, const T&) { ++calls; });
}

TEST(ObservableCombinatorsTest, MirrorAssignsAtOnceAndOnEveryAssignmentEvenWhenEqual) {
  auto source = Observable<int>::create(3, true);
  // Starts with the source's value, so the pair {3, 3} recorded on mirroring shows an assignment
  // made without any change.
  std::shared_ptr<RxObservable<int>> follower = Observable<int>::create(3, true);
  std::vector<Pair> followerPairs;
  auto watch = follower->addObserver({}, [&](const int& n, const int& o) { followerPairs.emplace_back(n, o); });

  auto mirroring = follower->mirror(source);
  EXPECT_EQ(followerPairs, (std::vector<Pair>{{3, 3}}));
  assign(source, 3);
  assign(source, 4);
  EXPECT_EQ(follower->get(), 4);
  // The pairs are (new, old): one from the start of mirroring, one from assigning the equal 3, and
  // one from the change to 4.
  EXPECT_EQ(followerPairs, (std::vector<Pair>{{3, 3}, {3, 3}, {4, 3}}));

  mirroring->dispose();
  assign(source, 5);
  EXPECT_EQ(follower->get(), 4);
}

TEST(ObservableCombinatorsTest, MirrorOnlyChangesAssignsOnlyDifferentValuesWhateverTheFlag) {
  // Both values of the flag are expected to behave the same.
  for (bool changes : {false, true}) {
    SCOPED_TRACE(changes);
    auto source = Observable<int>::create(1, true);
    std::shared_ptr<RxObservable<int>> follower = Observable<int>::create(1, true);
    int followerCalls = 0;
    auto watch = countCalls(follower, followerCalls);

    auto mirroring = follower->mirrorOnlyChanges(source, changes);
    assign(source, 1);
    EXPECT_EQ(followerCalls, 0);
    assign(source, 2);
    assign(source, 2);
    // Three assignments make one call: 1 equals what the follower holds, the first 2 differs, and
    // the second 2 is equal again.
    EXPECT_EQ(followerCalls, 1);
    EXPECT_EQ(follower->get(), 2);
  }
}

// The mirror holds its follower weakly: once the follower is gone nobody is reached, and the
// registration on the source stays until it is disposed.
TEST(ObservableCombinatorsTest, MirrorOfADestroyedFollowerDoesNothing) {
  auto source = InspectableObservable<int>::create(1);
  std::shared_ptr<RxObservable<int>> follower = Observable<int>::create(0, true);
  int followerCalls = 0;
  auto watch = countCalls(follower, followerCalls);
  auto mirroring = follower->mirror(source);
  ASSERT_EQ(followerCalls, 1);

  std::weak_ptr<RxObservable<int>> weakFollower = follower;
  follower.reset();
  // The test held the only strong reference, so neither the mirror nor the watching observer keeps
  // the follower alive.
  EXPECT_TRUE(weakFollower.expired());
  assign(source, 2);
  EXPECT_EQ(followerCalls, 1);
  EXPECT_EQ(source->registrationCount(), 1u);
  mirroring->dispose();
  EXPECT_EQ(source->registrationCount(), 0u);
}

TEST(ObservableCombinatorsTest, JoinReadsCurrentValuesAndConcatenatesLists) {
  EXPECT_TRUE(join(std::vector<std::shared_ptr<RxObservable<int>>>{}).empty());
  std::vector<std::shared_ptr<RxObservable<int>>> values{Observable<int>::create(1, true),
                                                         Observable<int>::create(2, false)};
  EXPECT_EQ(join(values), (std::vector<int>{1, 2}));
  assign(values[0], 7);
  // The values are read anew at each call, so the assignment shows up without any subscription.
  EXPECT_EQ(join(values), (std::vector<int>{7, 2}));

  std::vector<std::shared_ptr<RxObservable<std::vector<int>>>> lists{Observable<std::vector<int>>::create({1, 2}, true),
                                                                     Observable<std::vector<int>>::create({}, true),
                                                                     Observable<std::vector<int>>::create({3}, true)};
  // The empty list in the middle adds nothing and leaves no gap.
  EXPECT_EQ(join(lists), (std::vector<int>{1, 2, 3}));
}

// Collects the one result of a `wait` and lets the test block on it with a deadline.
struct WaitOutcome {
  // Guards results and threads, because the handler may run on an assigning thread or on a
  // time-out's thread.
  std::mutex lock;
  std::vector<WaitResult> results;
  std::vector<std::thread::id> threads;
  std::promise<void> first;

  // The handler keeps a pointer to this object, which therefore has to stay alive, at the same
  // address, until no answer can come any more.
  std::function<void(WaitResult)> handler() {
    return [this](WaitResult result) {
      std::lock_guard<std::mutex> guard(lock);
      results.push_back(result);
      threads.push_back(std::this_thread::get_id());
      // A promise can be set only once and would throw the second time, so a repeated answer is
      // left to show up as a second result.
      if (results.size() == 1) first.set_value();
    };
  }
  // A promise gives out its future only once, so this may be called once per outcome.
  bool awaitFirst() { return first.get_future().wait_for(kDeadline) == std::future_status::ready; }
  std::vector<WaitResult> snapshot() {
    std::lock_guard<std::mutex> guard(lock);
    return results;
  }
};

// Runs after every time-out scheduled so far with an earlier deadline has had its turn.
void awaitTimeoutsBefore(double seconds) {
  std::promise<void> passed;
  // Queued on a global queue with a deadline counted from now, so a caller passes a time beyond
  // that of the time-outs it wants to see passed.
  dispatch::DispatchQueue::global(dispatch::QoS::userInitiated)
      ->asyncAfter(dispatch::DispatchTime::now() + seconds, [&passed] { passed.set_value(); });
  // A fatal failure in a helper ends only the helper, not the test that called it.
  ASSERT_EQ(passed.get_future().wait_for(kDeadline), std::future_status::ready);
}

// With `invokeNow` and a predicate already true, the handler gets (current, current) before `wait`
// returns, the registration is gone at once, and neither later assignments nor the time-out call it again.
TEST(ObservableCombinatorsTest, WaitAlreadySatisfiedAnswersAtOnceAndLeavesNoRegistration) {
  auto observable = InspectableObservable<int>::create(5);
  std::atomic<int> predicateCalls{0};
  WaitOutcome outcome;
  observable->wait(
      0.05,
      [&](const int& n, const int&) {
        ++predicateCalls;
        return n >= 5;
      },
      ObserverRegistrationOptions::invokeNow, nullptr, outcome.handler());

  // Checked without waiting, so the answer has to be there when wait returns.
  EXPECT_EQ(outcome.snapshot(), (std::vector<WaitResult>{Pair{5, 5}}));
  EXPECT_EQ(observable->registrationCount(), 0u);
  assign(observable, 6);
  // The one call came from invokeNow; the assignment of 6 no longer asks the predicate.
  EXPECT_EQ(predicateCalls.load(), 1);
  // 0.15 s lies well past the wait's own 0.05 s, so a late second answer would have been recorded
  // by now.
  awaitTimeoutsBefore(0.15);
  EXPECT_EQ(outcome.snapshot().size(), 1u);
}

TEST(ObservableCombinatorsTest, WaitSatisfiedByALaterAssignmentOnAnotherThread) {
  auto observable = InspectableObservable<int>::create(0);
  WaitOutcome outcome;
  // Needs no lock, because the assigning thread writes it and this thread reads it only after the
  // join.
  std::thread::id predicateThread;
  observable->wait(
      30,
      [&](const int& n, const int&) {
        predicateThread = std::this_thread::get_id();
        return n == 2;
      },
      {}, nullptr, outcome.handler());
  EXPECT_TRUE(outcome.snapshot().empty());

  // 1 does not satisfy the predicate and 2 does, with 1 as the old value, hence the pair {2, 1}.
  // The repeated 2 would have given {2, 2}, but finds the registration gone.
  std::thread assigner([&] {
    assign(observable, 1);
    assign(observable, 2);
    assign(observable, 2);
  });
  const std::thread::id assignerThread = assigner.get_id();
  assigner.join();
  ASSERT_TRUE(outcome.awaitFirst());
  EXPECT_EQ(outcome.snapshot(), (std::vector<WaitResult>{Pair{2, 1}}));
  // Without a queue, the predicate and the handler both run on the thread that made the
  // assignment.
  EXPECT_EQ(outcome.threads[0], assignerThread);
  EXPECT_EQ(predicateThread, assignerThread);
  EXPECT_EQ(observable->registrationCount(), 0u);
}

TEST(ObservableCombinatorsTest, WaitTimesOutWithNoneOnceAndDisposesTheRegistration) {
  auto observable = InspectableObservable<int>::create(0);
  WaitOutcome outcome;
  observable->wait(
      0.05, [](const int&, const int&) { return false; }, ObserverRegistrationOptions::invokeNow, nullptr,
      outcome.handler());
  // invokeNow has already asked the predicate once and got false, so the registration remains
  // until the time-out.
  EXPECT_EQ(observable->registrationCount(), 1u);
  ASSERT_TRUE(outcome.awaitFirst());
  EXPECT_EQ(outcome.snapshot(), (std::vector<WaitResult>{std::nullopt}));
  // Read as soon as the first answer is in, so the registration has to be removed before the
  // handler is called.
  EXPECT_EQ(observable->registrationCount(), 0u);
  assign(observable, 1);
  EXPECT_EQ(outcome.snapshot().size(), 1u);
}

// A wait without end answers on success; one on an observable that goes away is simply dropped.
TEST(ObservableCombinatorsTest, WaitWithoutTimeOutAnswersOnSuccessOnly) {
  auto observable = InspectableObservable<int>::create(0);
  WaitOutcome outcome;
  observable->wait(
      std::numeric_limits<double>::infinity(), [](const int& n, const int&) { return n == 1; }, {}, nullptr,
      outcome.handler());
  EXPECT_EQ(observable->registrationCount(), 1u);
  assign(observable, 1);
  EXPECT_EQ(outcome.snapshot(), (std::vector<WaitResult>{Pair{1, 0}}));
  EXPECT_EQ(observable->registrationCount(), 0u);

  auto forgotten = Observable<int>::create(0, true);
  std::weak_ptr<Observable<int>> weakForgotten = forgotten;
  forgotten->wait(
      std::numeric_limits<double>::infinity(), [](const int&, const int&) { return false; }, {}, nullptr,
      [](WaitResult) { ADD_FAILURE() << "a dropped wait must not answer"; });
  forgotten.reset();
  // The pending wait must not own the observable, or it would stay alive for as long as the wait,
  // which here has no end.
  EXPECT_TRUE(weakForgotten.expired());
}

// With a queue, both outcomes arrive asynchronously on that queue (here the main queue).
TEST(ObservableCombinatorsTest, WaitWithAQueueDeliversThereInBothCases) {
  auto observable = Observable<int>::create(1, true);
  std::vector<WaitResult> results;
  std::vector<bool> onMain;
  // Works without a lock because both answers arrive on the main queue, which is run by this same
  // thread inside pumpUntil.
  auto handler = [&](WaitResult result) {
    results.push_back(result);
    onMain.push_back(dispatch::isMainThread());
  };
  observable->wait(
      30, [](const int& n, const int&) { return n == 1; }, ObserverRegistrationOptions::invokeNow,
      dispatch::DispatchQueue::main(), handler);
  // The condition already holds, but with a queue the answer is only submitted and waits until the
  // main loop runs.
  EXPECT_TRUE(results.empty());
  observable->wait(
      0.05, [](const int&, const int&) { return false; }, {}, dispatch::DispatchQueue::main(), handler);

  testsupport::pumpUntil([&] { return results.size() == 2; });
  // The satisfied wait was submitted first, and the other one has to let its 0.05 s pass.
  EXPECT_EQ(results, (std::vector<WaitResult>{Pair{1, 1}, std::nullopt}));
  EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

// Success and time-out racing: each wait answers exactly once.
TEST(ObservableCombinatorsTest, WaitAnswersExactlyOnceWhenSuccessRacesTheTimeout) {
  constexpr int kWaits = 40;
  auto observable = Observable<int>::create(0, true);
  std::vector<std::unique_ptr<WaitOutcome>> outcomes;
  for (int i = 0; i < kWaits; ++i) {
    // Held by pointer, because each handler keeps its outcome's address and the vector moves its
    // elements as it grows.
    outcomes.push_back(std::make_unique<WaitOutcome>());
    // The time-outs cycle through 0, 1, 2 and 3 ms, so that some are likely to fire while the
    // assigner is at work.
    observable->wait(
        0.001 * (i % 4), [](const int& n, const int&) { return n > 0; }, {}, nullptr, outcomes.back()->handler());
  }
  std::thread assigner([&] {
    for (int i = 1; i <= 50; ++i) assign(observable, i);
  });
  assigner.join();
  for (auto& outcome : outcomes) ASSERT_TRUE(outcome->awaitFirst());
  // Goes well past the longest time-out of 3 ms, so a second answer from a losing time-out would
  // be counted below.
  awaitTimeoutsBefore(0.05);
  for (auto& outcome : outcomes) EXPECT_EQ(outcome->snapshot().size(), 1u);
}

TEST(ObservableMergerTest, MergedFollowsEverySourceInOrder) {
  std::vector<std::shared_ptr<RxObservable<int>>> sources{
      Observable<int>::create(1, true), Observable<int>::create(2, true), Observable<int>::create(3, true)};
  auto merger = RxObservableMerger<int>::create(sources);
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{1, 2, 3}));

  int mergedCalls = 0;
  auto watch = countCalls(merger->merged(), mergedCalls);
  assign(sources[1], 5);
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{1, 5, 3}));
  EXPECT_EQ(mergedCalls, 1);
  // Every notification of a source recomputes and notifies, also when nothing changed.
  assign(sources[1], 5);
  EXPECT_EQ(mergedCalls, 2);

  // A second set of subscriptions recomputes once more per change.
  merger->updateSources();
  mergedCalls = 0;
  assign(sources[0], 0);
  // One assignment to one source now reaches two subscriptions, each of which recomputes and
  // notifies.
  EXPECT_EQ(mergedCalls, 2);
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{0, 5, 3}));
}

TEST(ObservableMergerTest, SetSourcesReplacesTheSourcesAndForgetsTheOldOnes) {
  auto old = InspectableObservable<int>::create(1);
  auto merger = RxObservableMerger<int>::create({old});
  merger->updateSources();
  // One registration comes from create and one from updateSources, which adds to the existing
  // subscriptions without replacing them.
  ASSERT_EQ(old->registrationCount(), 2u);

  merger->setSources({});
  EXPECT_TRUE(merger->merged()->get().empty());
  // Both registrations have to end; one left over would let the assignment of 9 below notify
  // again.
  EXPECT_EQ(old->registrationCount(), 0u);
  int mergedCalls = 0;
  auto watch = countCalls(merger->merged(), mergedCalls);
  assign(old, 9);
  EXPECT_EQ(mergedCalls, 0);

  auto fresh = Observable<int>::create(4, true);
  merger->setSources({fresh});
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{4}));
}

TEST(ObservableMergerTest, DestroyedMergerEndsItsSubscriptions) {
  auto source = InspectableObservable<int>::create(1);
  auto merger = RxObservableMerger<int>::create({source});
  // Kept apart from the merger, so that the value can still be read once the merger is gone.
  auto merged = merger->merged();
  merger.reset();
  EXPECT_EQ(source->registrationCount(), 0u);
  assign(source, 2);
  // The merged observable outlives its merger but is no longer updated, so it keeps 1 although the
  // source now holds 2.
  EXPECT_EQ(merged->get(), (std::vector<int>{1}));
}

TEST(ObservableMergerTest, ArrayMergerConcatenatesTheSourceLists) {
  std::vector<std::shared_ptr<RxObservable<std::vector<int>>>> sources{
      Observable<std::vector<int>>::create({1, 2}, true), Observable<std::vector<int>>::create({3}, true)};
  auto merger = RxObservableArrayMerger<int>::create(sources);
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{1, 2, 3}));
  int mergedCalls = 0;
  auto watch = countCalls(merger->merged(), mergedCalls);
  assign(sources[0], std::vector<int>{});
  // The emptied first list takes its two elements out of the result, leaving the 3 of the second.
  EXPECT_EQ(merger->merged()->get(), (std::vector<int>{3}));
  EXPECT_EQ(mergedCalls, 1);
}

// A merger over list-valued sources keeps one entry per source rather than concatenating.
TEST(ObservableMergerTest, MergerOfListsKeepsOneEntryPerSource) {
  std::vector<std::shared_ptr<RxObservable<std::vector<int>>>> sources{
      Observable<std::vector<int>>::create({1, 2}, true), Observable<std::vector<int>>::create({3}, true)};
  auto merger = RxObservableMerger<std::vector<int>>::create(sources);
  // The same sources that RxObservableArrayMerger flattens to {1, 2, 3} stay two separate lists
  // here.
  EXPECT_EQ(merger->merged()->get(), (std::vector<std::vector<int>>{{1, 2}, {3}}));
}

// Sources assigned on two threads at once, round after round: once both are done, `merged` holds their
// final values (two recomputations never leave it older than its sources).
// The sources give up the processor after each read, which widens the window between reading the
// sources and storing the result.
class SlowReadObservable : public Observable<int> {
 public:
  static std::shared_ptr<SlowReadObservable> create() {
    return std::shared_ptr<SlowReadObservable>(new SlowReadObservable());
  }
  // The value is read before the yield, so the caller may go on with a number that has meanwhile
  // been replaced, which is the overlap this class is there to provoke.
  int get() const override {
    int value = Observable<int>::get();
    std::this_thread::yield();
    return value;
  }

 private:
  SlowReadObservable() : Observable<int>(0, true) {}
};

TEST(ObservableMergerTest, ConcurrentRecomputationsNeverLeaveMergedStale) {
  constexpr int kRounds = 5000;
  std::vector<std::shared_ptr<RxObservable<int>>> sources{SlowReadObservable::create(), SlowReadObservable::create()};
  auto merger = RxObservableMerger<int>::create(sources);
  // Three parties: the two writers and the test's own thread. Each round passes the barrier twice,
  // first to release both assignments together and then to report that both are done.
  std::barrier sync(3);
  std::vector<std::thread> threads;
  for (int s = 0; s < 2; ++s) {
    // The index is captured by value, because the loop changes it while the threads run.
    threads.emplace_back([&, s] {
      for (int round = 1; round <= kRounds; ++round) {
        sync.arrive_and_wait();
        assign(sources[s], round);
        sync.arrive_and_wait();
      }
    });
  }
  int staleRounds = 0;
  for (int round = 1; round <= kRounds; ++round) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    // Both writers have passed the second barrier and wait for the next round, so both sources
    // hold round. A merged value with an older number, such as {round, round - 1}, would come from
    // a recomputation that read early and stored late.
    if (merger->merged()->get() != std::vector<int>{round, round}) ++staleRounds;
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(staleRounds, 0);
}

// Two recomputations on different threads: the first one's notification is held at its first subscriber
// while the second stores and returns. Subscribers still hear the values in the order they were stored.
TEST(ObservableMergerTest, ARecomputationStoredLaterIsHeardLater) {
  std::shared_ptr<RxObservable<int>> source = Observable<int>::create(0, true);
  auto merger = RxObservableMerger<int>::create({source});
  // entered tells the test that the first notification has reached the holder, and release lets
  // that notification go on.
  std::latch entered(1), release(1);
  std::atomic<int> calls{0};
  auto holder = merger->merged()->addObserver({}, [&](const std::vector<int>&, const std::vector<int>&) {
    // Only the first call is held; a later one returns at once, so the second value cannot get
    // stuck here.
    if (calls++ > 0) return;
    entered.count_down();
    release.wait();
  });
  std::vector<int> heard;
  // Registered after the holder, so that the first notification is stopped before this observer
  // has heard 1.
  auto recorder = merger->merged()->addObserver(
      {}, [&](const std::vector<int>& now, const std::vector<int>&) { heard.push_back(now.at(0)); });

  std::thread first([&] { assign(source, 1); });
  entered.wait();
  // Joined while the first notification is still held, so this assignment has to return without
  // waiting for it; otherwise the release below would never be reached.
  std::thread([&] { assign(source, 2); }).join();
  release.count_down();
  first.join();
  holder->dispose();
  recorder->dispose();
  EXPECT_EQ(merger->merged()->get(), std::vector<int>{2});
  // 2 was stored while 1 was still being delivered, yet it must be heard after it and not overtake
  // it.
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

// Several writers, each assigning its own source: every notification's old value is the new value of
// the one heard before it, so the subscribers heard the values in the order they were stored, and the
// last one heard is the merger's final value.
TEST(ObservableMergerTest, SeveralWritersAreHeardInStoringOrder) {
  constexpr int kWriters = 4;
  constexpr int kAssignments = 2000;
  std::vector<std::shared_ptr<RxObservable<int>>> sources;
  for (int w = 0; w < kWriters; ++w) sources.push_back(Observable<int>::create(0, true));
  auto merger = RxObservableMerger<int>::create(sources);
  // Protects heard, since notifications can arrive on the thread of whichever writer assigned.
  std::mutex mutex;
  std::vector<std::pair<std::vector<int>, std::vector<int>>> heard;  // (new, old), in the order heard
  auto recorder = merger->merged()->addObserver({}, [&](const std::vector<int>& now, const std::vector<int>& old) {
    std::lock_guard lock(mutex);
    heard.emplace_back(now, old);
  });
  // Lets the writers begin together, so that their assignments overlap.
  std::barrier start(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int n = 1; n <= kAssignments; ++n) assign(sources[w], n);
    });
  }
  for (auto& writer : writers) writer.join();
  recorder->dispose();

  // Each assignment makes one notification, 4 * 2000 = 8000 in all. Fatal on a mismatch, because
  // heard.back() below needs an element.
  ASSERT_EQ(heard.size(), static_cast<std::size_t>(kWriters * kAssignments));
  int outOfOrder = 0;
  // Starts at 1, since each entry is compared with the one before. If {1, 0, 0, 0} was heard as
  // new, the next entry must name {1, 0, 0, 0} as its old value; a swapped or skipped delivery
  // breaks this chain.
  for (std::size_t i = 1; i < heard.size(); ++i) {
    if (heard[i].second != heard[i - 1].first) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0);
  // Each writer ends with 2000, so the last value heard must be four times 2000, whichever writer
  // finished last.
  EXPECT_EQ(heard.back().first, std::vector<int>(kWriters, kAssignments));
  EXPECT_EQ(merger->merged()->get(), std::vector<int>(kWriters, kAssignments));
}

}  // namespace
