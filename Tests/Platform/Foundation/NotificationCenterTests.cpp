#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Number.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/Watchdog.h"

namespace foundation {
namespace {

class Sender : public Object {};

enum class StatusKey { status, reason };

// Waits on another thread's progress without sleeping: spins on the predicate until a generous deadline.
bool waitFor(const std::function<bool()>& predicate) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class NotificationCenterTest : public ::testing::Test {
 protected:
  std::shared_ptr<NotificationCenter> center = NotificationCenter::create();
};

TEST_F(NotificationCenterTest, FiltersByNameAndSenderIdentity) {
  auto first = std::make_shared<Sender>();
  auto second = std::make_shared<Sender>();
  std::map<std::string, std::vector<std::string>> received;
  auto record = [&](const std::string& observer) {
    return [&received, observer](const Notification& n) {
      received[observer].push_back(n.name + (n.object ? "+sender" : ""));
    };
  };
  (void)center->addObserver("A", nullptr, nullptr, record("A any"));
  (void)center->addObserver("A", first, nullptr, record("A first"));
  (void)center->addObserver(std::nullopt, nullptr, nullptr, record("all"));
  (void)center->addObserver(std::nullopt, second, nullptr, record("all second"));

  center->post("A", first);
  center->post("A", second);
  center->post("A");
  center->post("B", second);

  EXPECT_EQ(received["A any"], (std::vector<std::string>{"A+sender", "A+sender", "A"}));
  EXPECT_EQ(received["A first"], (std::vector<std::string>{"A+sender"}));
  EXPECT_EQ(received["all"], (std::vector<std::string>{"A+sender", "A+sender", "A", "B+sender"}));
  EXPECT_EQ(received["all second"], (std::vector<std::string>{"A+sender", "B+sender"}));
  std::vector<std::string> order;
  (void)center->addObserver("C", nullptr, nullptr, [&](const Notification&) { order.push_back("C 1"); });
  (void)center->addObserver(std::nullopt, nullptr, nullptr, [&](const Notification& n) {
    if (n.name == "C") order.push_back("every");
  });
  (void)center->addObserver("C", nullptr, nullptr, [&](const Notification&) { order.push_back("C 2"); });
  center->post("C");
  EXPECT_EQ(order, (std::vector<std::string>{"C 1", "every", "C 2"}));  // registration order across both kinds
}

TEST_F(NotificationCenterTest, ObserverOfADeadSenderGetsNothing) {
  auto sender = std::make_shared<Sender>();
  int calls = 0;
  (void)center->addObserver("A", sender, nullptr, [&](const Notification&) { ++calls; });
  std::weak_ptr<Sender> watch = sender;
  sender.reset();
  ASSERT_TRUE(watch.expired());  // the registration does not keep its sender alive
  center->post("A");
  for (int i = 0; i < 8; ++i) center->post("A", std::make_shared<Sender>());  // may reuse the address
  EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, CarriesUserInfoKeyedByEnumeration) {
  std::optional<UserInfo> seen;
  bool sawAbsent = false;
  (void)center->addObserver("Status", nullptr, nullptr, [&](const Notification& n) {
    if (!n.userInfo)
      sawAbsent = true;
    else
      seen = n.userInfo;
  });
  center->post("Status", nullptr, UserInfo{{StatusKey::status, Number(true)}, {"text", std::string("ok")}});
  center->post("Status");
  ASSERT_TRUE(seen.has_value());
  ASSERT_EQ(seen->count(StatusKey::status), 1u);
  EXPECT_EQ(seen->count(StatusKey::reason), 0u);
  EXPECT_TRUE(std::any_cast<Number>(seen->at(StatusKey::status)).boolValue());
  EXPECT_EQ(std::any_cast<std::string>(seen->at("text")), "ok");
  EXPECT_TRUE(sawAbsent);
}

// A worker posts; its post returns before the main loop has run the observer, which then runs there.
TEST_F(NotificationCenterTest, QueueObserverRunsOnTheMainLoopWithoutHoldingUpThePoster) {
  std::atomic<int> calls{0};
  std::atomic<bool> ranOnMain{false};
  (void)center->addObserver("Changed", nullptr, OperationQueue::main(), [&](const Notification&) {
    ranOnMain = dispatch::isMainThread();
    ++calls;
  });
  testsupport::Watchdog watchdog("a post to a main-queue observer");
  std::thread worker([&] { center->post("Changed"); });
  worker.join();  // the main loop has not run meanwhile
  EXPECT_EQ(calls.load(), 0);
  testsupport::pumpUntil([&] { return calls.load() == 1; });
  EXPECT_TRUE(ranOnMain.load());

  // Posted from the main thread, the main-queue observer runs inline.
  center->post("Changed");
  EXPECT_EQ(calls.load(), 2);
}

// Observers on a serial queue get one poster's notifications in order, after those that registered
// earlier; an observer removed before its submitted call runs is not called.
TEST_F(NotificationCenterTest, SerialQueueObserversRunInOrderAndNotAfterRemoval) {
  auto serial = dispatch::DispatchQueue::create("observer");
  auto queue = OperationQueue::create(serial);
  std::vector<std::string> seen;  // touched on the serial queue only
  std::atomic<bool> offQueue{false};
  (void)center->addObserver("A", nullptr, queue, [&](const Notification& n) {
    if (!serial->isCurrent()) offQueue = true;
    seen.push_back("first " + std::any_cast<std::string>(n.userInfo->at("n")));
  });
  (void)center->addObserver(std::nullopt, nullptr, queue,
                            [&](const Notification& n) { seen.push_back("every " + n.name); });
  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  serial->async([&] { std::lock_guard<std::mutex> wait(gate); });  // keeps the queue busy
  auto removed = center->addObserver("A", nullptr, queue, [&](const Notification&) { seen.push_back("removed"); });
  for (const char* n : {"1", "2", "3"}) center->post("A", nullptr, UserInfo{{"n", std::string(n)}});
  center->removeObserver(removed);  // its three calls are still queued
  held.unlock();
  serial->sync([] {});
  EXPECT_FALSE(offQueue.load());
  EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "every A", "first 2", "every A", "first 3", "every A"}));
}

TEST_F(NotificationCenterTest, ErrorsOfObserversOnThePostingThreadReachThePoster) {
  int later = 0;
  (void)center->addObserver("Fail", nullptr, nullptr,
                            [](const Notification&) { throw std::runtime_error("observer failed"); });
  (void)center->addObserver("Fail", nullptr, nullptr, [&](const Notification&) { ++later; });
  EXPECT_THROW(center->post("Fail"), std::runtime_error);
  EXPECT_EQ(later, 0);  // the rest of that post is skipped
}

TEST(NotificationCenterDeathTest, AnErrorOfAQueueObserverStopsTheProcess) {
  EXPECT_DEATH(
      {
        auto center = NotificationCenter::create();
        auto queue = OperationQueue::create(dispatch::DispatchQueue::create("failing-observer"));
        (void)center->addObserver("Fail", nullptr, queue,
                                  [](const Notification&) { throw std::runtime_error("observer failed"); });
        center->post("Fail");
        queue->underlyingQueue()->sync([] {});
      },
      "uncaught exception on queue failing-observer: observer failed");
}

// Two serial queues, each running a block that posts to an observer on the other one at the same time.
TEST_F(NotificationCenterTest, TwoQueuesPostingToEachOthersObserversDoNotWaitForEachOther) {
  testsupport::Watchdog watchdog("two queues posting to each other's observers");
  auto first = dispatch::DispatchQueue::create("first");
  auto second = dispatch::DispatchQueue::create("second");
  std::atomic<int> delivered{0};
  (void)center->addObserver("ToFirst", nullptr, OperationQueue::create(first),
                            [&](const Notification&) { ++delivered; });
  (void)center->addObserver("ToSecond", nullptr, OperationQueue::create(second),
                            [&](const Notification&) { ++delivered; });
  std::atomic<int> running{0};
  auto postWhenBothRun = [&](const char* name) {
    ++running;
    ASSERT_TRUE(waitFor([&] { return running.load() == 2; }));
    center->post(name);
  };
  first->async([&] { postWhenBothRun("ToSecond"); });
  second->async([&] { postWhenBothRun("ToFirst"); });
  ASSERT_TRUE(waitFor([&] { return delivered.load() == 2; }));
  first->sync([] {});
  second->sync([] {});
}

TEST_F(NotificationCenterTest, RemovingReleasesTheBlockAndIgnoresForeignTokens) {
  auto captured = std::make_shared<int>(1);
  std::weak_ptr<int> watch = captured;
  int calls = 0;
  auto token = center->addObserver("A", nullptr, nullptr, [&calls, captured](const Notification&) { ++calls; });
  captured.reset();
  auto other = NotificationCenter::create();
  other->removeObserver(token);  // not its token
  center->removeObserver(nullptr);
  center->post("A");
  EXPECT_EQ(calls, 1);
  center->removeObserver(token);
  EXPECT_TRUE(watch.expired());
  center->removeObserver(token);  // a second removal does nothing
  center->post("A");
  EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, BlocksMayRemoveThemselvesAddObserversAndPost) {
  int selfCalls = 0;
  auto captured = std::make_shared<int>(1);
  std::weak_ptr<int> watch = captured;
  NotificationCenter::ObserverToken self;
  self = center->addObserver("A", nullptr, nullptr, [&, captured](const Notification&) {
    ++selfCalls;
    center->removeObserver(self);  // must not deadlock
    EXPECT_EQ(*captured, 1);       // still alive while the block runs
  });
  captured.reset();

  int nestedCalls = 0;
  int lateCalls = 0;
  bool added = false;
  (void)center->addObserver("B", nullptr, nullptr, [&](const Notification&) { ++nestedCalls; });
  (void)center->addObserver("A", nullptr, nullptr, [&](const Notification&) {
    center->post("B");
    if (!added) {
      added = true;
      (void)center->addObserver("A", nullptr, nullptr, [&](const Notification&) { ++lateCalls; });
    }
  });

  center->post("A");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_TRUE(watch.expired());  // released once its own call returned
  EXPECT_EQ(nestedCalls, 1);
  EXPECT_EQ(lateCalls, 0);  // added during the post: not part of its snapshot
  center->post("A");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(nestedCalls, 2);
  EXPECT_EQ(lateCalls, 1);
}

// Several threads run one observer's block at once and each removes the observer from inside it: none
// waits for the others, no call starts afterwards, and the last call to leave releases the block.
TEST_F(NotificationCenterTest, ObserverRemovingItselfWhileSeveralThreadsRunItDoesNotHang) {
  testsupport::Watchdog watchdog("self-removal from several threads at once");
  constexpr int kThreads = 3;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> inside{0};
    std::atomic<int> returned{0};
    auto captured = std::make_shared<int>(round);
    std::weak_ptr<int> watch = captured;
    NotificationCenter::ObserverToken token;
    token = center->addObserver("Tick", nullptr, nullptr, [&, captured](const Notification&) {
      ++inside;
      ASSERT_TRUE(waitFor([&] { return inside.load() == kThreads; }));
      center->removeObserver(token);
      EXPECT_EQ(*captured, round);  // still alive while calls run
      ++returned;
    });
    captured.reset();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) posters.emplace_back([&] { center->post("Tick"); });
    for (auto& poster : posters) poster.join();
    ASSERT_EQ(returned.load(), kThreads);
    EXPECT_TRUE(watch.expired());
    center->post("Tick");
    EXPECT_EQ(inside.load(), kThreads);
  }
}

// Posters keep posting from several threads while another thread removes the observer: once removal
// returns no call is running, none starts later, and the block has been released.
TEST_F(NotificationCenterTest, RemovalFromAnotherThreadWaitsForRunningCalls) {
  std::atomic<int> running{0};
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::atomic<int> postsAfterRemoval{0};
  std::atomic<bool> removed{false};
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  auto token = center->addObserver("Tick", nullptr, nullptr, [&, captured](const Notification&) {
    running.fetch_add(1);
    ++calls;
    std::atomic<int> spin{0};
    while (spin.fetch_add(1, std::memory_order_relaxed) < 200) {
    }
    running.fetch_sub(1);
  });
  captured.reset();

  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      while (!stop.load()) {
        center->post("Tick");
        if (removed.load()) ++postsAfterRemoval;
      }
    });
  }
  ASSERT_TRUE(waitFor([&] { return calls.load() >= 200; }));

  int runningAtReturn = -1;
  int callsAtReturn = 0;
  bool releasedAtReturn = false;
  std::thread remover([&] {
    center->removeObserver(token);
    runningAtReturn = running.load();
    callsAtReturn = calls.load();
    releasedAtReturn = watch.expired();
    removed = true;
  });
  remover.join();
  ASSERT_TRUE(waitFor([&] { return postsAfterRemoval.load() >= 2000; }));
  stop = true;
  for (auto& poster : posters) poster.join();

  EXPECT_EQ(runningAtReturn, 0);
  EXPECT_TRUE(releasedAtReturn);
  EXPECT_EQ(calls.load(), callsAtReturn);
}

// A call that is blocked inside its block holds up the removal until it returns.
TEST_F(NotificationCenterTest, RemovalWaitsForABlockedCall) {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  bool inside = false;
  auto token = center->addObserver("A", nullptr, nullptr, [&](const Notification&) {
    std::unique_lock<std::mutex> lock(mutex);
    entered = inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    inside = false;
  });
  std::thread poster([&] { center->post("A"); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  std::atomic<bool> removerStarted{false};
  bool insideAtReturn = true;
  std::thread remover([&] {
    removerStarted = true;
    center->removeObserver(token);
    std::lock_guard<std::mutex> lock(mutex);
    insideAtReturn = inside;
  });
  ASSERT_TRUE(waitFor([&] { return removerStarted.load(); }));
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  remover.join();
  poster.join();
  EXPECT_FALSE(insideAtReturn);
}

TEST_F(NotificationCenterTest, PostingFromManyThreadsWhileObserversComeAndGo) {
  constexpr int kThreads = 8;
  constexpr int kPosts = 2000;
  std::atomic<int> named{0};
  std::atomic<int> all{0};
  (void)center->addObserver("Tick", nullptr, nullptr, [&](const Notification&) { ++named; });
  (void)center->addObserver(std::nullopt, nullptr, nullptr, [&](const Notification&) { ++all; });

  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      auto token = center->addObserver("Tick", nullptr, nullptr, [](const Notification&) {});
      center->removeObserver(token);
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPosts; ++i) center->post("Tick");
    });
  }
  for (auto& poster : posters) poster.join();
  stop = true;
  churn.join();
  EXPECT_EQ(named.load(), kThreads * kPosts);
  EXPECT_EQ(all.load(), kThreads * kPosts);
}

TEST(NotificationCenterDefaultTest, DefaultCenterIsOneInstance) {
  EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
  EXPECT_NE(NotificationCenter::defaultCenter(), nullptr);
}

}  // namespace
}  // namespace foundation
