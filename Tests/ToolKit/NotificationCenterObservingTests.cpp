/*
 * Checks observers that run a block for each notification of a name, and whose registration ends
 * on dispose or destruction. The tests send tagged notifications through the default center and
 * compare the tags that arrive, so a list such as a, b, none shows both what was delivered and in
 * which order. The debounced form is tested with a clock moved by hand, where a burst can be
 * followed to a hundredth of a second, and once with the real clock and several posting threads.
 * The Rx form publishes the latest notification as an observable value instead of calling a block.
 */
#include "ToolKit/NotificationCenterObserving.h"

#include <any>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/ManualTimeSource.h"

namespace {

using foundation::Notification;
using foundation::NotificationCenter;
using foundation::Object;
using foundation::OperationQueue;
using foundation::UserInfo;
using testsupport::ManualTimeSource;
using toolkit::NotificationCenterObserving;
using toolkit::NotificationCenterObservingWithPayload;
using toolkit::RxNotificationCenterObserving;

using Strings = std::vector<std::string>;

// A notification name of the running test alone, so that tests do not hear each other.
std::string uniqueName(const char* suffix) {
  // This is null while no test is running, so a name can be made only from within a test or while
  // its fixture is being built.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("NotificationCenterObservingTests.") + info->name() + "." + suffix;
}

// An empty tag is left out, but a user info dictionary is still sent; tagOf reads a missing
// dictionary and a missing tag alike as an empty string.
void post(const std::string& name, const std::shared_ptr<Object>& sender = nullptr, std::string tag = "") {
  UserInfo userInfo;
  if (!tag.empty()) userInfo.emplace("tag", tag);
  NotificationCenter::defaultCenter()->post(name, sender, std::move(userInfo));
}

std::string tagOf(const Notification& notification) {
  if (!notification.userInfo) return "";
  auto found = notification.userInfo->find("tag");
  if (found == notification.userInfo->end()) return "";
  return std::any_cast<std::string>(found->second);
}

TEST(NotificationCenterObservingTest, SenderRestrictionAndDelivery) {
  const std::string name = uniqueName("changed");
  auto a = std::make_shared<Object>();
  auto b = std::make_shared<Object>();
  Strings fromA, fromAny;
  NotificationCenterObserving onlyA(name, a, nullptr, [&](const Notification& n) { fromA.push_back(tagOf(n)); });
  NotificationCenterObserving any(name, nullptr, [&](const Notification& n) { fromAny.push_back(tagOf(n)); });
  post(name, a, "a");
  post(name, b, "b");
  // A notification without a sender does not match the restriction to a, but the unrestricted
  // observer hears it.
  post(name, nullptr, "none");
  post(uniqueName("other"), a, "other name");
  EXPECT_EQ(fromA, Strings{"a"});
  EXPECT_EQ(fromAny, (Strings{"a", "b", "none"}));
}

TEST(NotificationCenterObservingTest, BlockRunsOnTheGivenQueue) {
  const std::string name = uniqueName("changed");
  auto serial = dispatch::DispatchQueue::create("observing-test");
  // Starts false, so a block that never ran would fail the test too; atomic, because the block may
  // write it on another thread.
  std::atomic<bool> onQueue{false};
  NotificationCenterObserving observing(name, OperationQueue::create(serial),
                                        [&](const Notification&) { onQueue = serial->isCurrent(); });
  post(name);
  // The queue is serial, so this returns only after the block submitted before it has run.
  serial->sync([] {});  // the post was submitted to the queue
  EXPECT_TRUE(onQueue);
}

TEST(NotificationCenterObservingTest, DisposeEndsTheRegistrationOnce) {
  const std::string name = uniqueName("changed");
  int calls = 0;
  auto observing = std::make_unique<NotificationCenterObserving>(name, nullptr, [&](const Notification&) { ++calls; });
  EXPECT_NE(observing->token(), nullptr);
  post(name);
  observing->dispose();
  // A null token marks the ended registration. The second dispose and the later destruction then
  // find nothing left to end.
  EXPECT_EQ(observing->token(), nullptr);
  observing->dispose();
  post(name);
  observing.reset();
  EXPECT_EQ(calls, 1);

  {
    NotificationCenterObserving scoped(name, nullptr, [&](const Notification&) { ++calls; });
  }
  post(name);
  EXPECT_EQ(calls, 1) << "destruction ends the registration";
}

// Disposing from inside the block: no further call.
TEST(NotificationCenterObservingTest, DisposeFromInsideTheBlock) {
  const std::string name = uniqueName("changed");
  int calls = 0;
  // Declared before it is assigned, because the block reaches the observer through this variable;
  // the first post comes only after the assignment.
  std::unique_ptr<NotificationCenterObserving> observing;
  observing = std::make_unique<NotificationCenterObserving>(name, nullptr, [&](const Notification&) {
    ++calls;
    observing->dispose();
  });
  post(name);
  post(name);
  EXPECT_EQ(calls, 1);
}

// A payload made from the notification's user info; none when it carries no count.
struct CountPayload {
  int count;
  // Turns a notification into the value the payload observer's block receives. No user info, no
  // count and a count of another type all give nullopt, which keeps the block from being called.
  static std::optional<CountPayload> fromNotification(const Notification& notification) {
    if (!notification.userInfo) return std::nullopt;
    auto found = notification.userInfo->find("count");
    if (found == notification.userInfo->end()) return std::nullopt;
    // The pointer form of any_cast gives null for another type, where the value form would throw.
    const int* count = std::any_cast<int>(&found->second);
    if (count == nullptr) return std::nullopt;
    return CountPayload{*count};
  }
};

TEST(NotificationCenterObservingTest, PayloadObserverDropsNotificationsWithoutPayload) {
  const std::string name = uniqueName("counted");
  std::vector<int> counts;
  NotificationCenterObservingWithPayload<CountPayload> observing(
      name, nullptr, [&](CountPayload payload) { counts.push_back(payload.count); });
  NotificationCenter::defaultCenter()->post(name, nullptr, UserInfo{{"count", 3}});
  NotificationCenter::defaultCenter()->post(name, nullptr, std::nullopt);
  NotificationCenter::defaultCenter()->post(name, nullptr, UserInfo{{"count", std::string("three")}});
  NotificationCenter::defaultCenter()->post(name, nullptr, UserInfo{{"count", 5}});
  // The notification without user info and the one whose count is text leave no trace between 3
  // and 5.
  EXPECT_EQ(counts, (std::vector<int>{3, 5}));
}

// The debounced form on the main operation queue, with a clock the test moves; posting from the main
// thread delivers there at once.
class DebouncedObservingTest : public ::testing::Test {
 protected:
  // The main loop runs after each step, so that whatever has come due by the new time is delivered
  // before the test goes on.
  void advance(double seconds) {
    time->advance(seconds);
    dispatch::MainLoop::runUntilIdle();
  }
  // The block writes to this fixture, so a test keeps the observer in a local variable, which is
  // destroyed before the fixture.
  std::unique_ptr<NotificationCenterObserving> observe(double timeout) {
    return std::make_unique<NotificationCenterObserving>(
        name, OperationQueue::main(), timeout,
        [this](const Notification& n) {
          EXPECT_TRUE(dispatch::DispatchQueue::main()->isCurrent());
          calls.push_back(tagOf(n));
        },
        time);
  }

  // Initialised while the fixture of the running test is built, so it carries that test's own
  // name.
  const std::string name = uniqueName("burst");
  std::shared_ptr<ManualTimeSource> time = std::make_shared<ManualTimeSource>();
  Strings calls;
};

TEST_F(DebouncedObservingTest, BurstMakesOneCallWithTheLatestNotification) {
  auto observing = observe(0.5);
  post(name, nullptr, "1");
  advance(0.1);
  post(name, nullptr, "2");
  advance(0.1);
  post(name, nullptr, "3");
  // The window is counted from the first post of the burst: 0.1 + 0.1 + 0.29 = 0.49 s have passed
  // here, and the next step completes 0.5 s. Later posts replace the waiting notification without
  // moving the deadline, which would otherwise lie at 0.7 s.
  advance(0.29);
  EXPECT_EQ(calls, Strings{});
  advance(0.01);
  EXPECT_EQ(calls, Strings{"3"});

  // 0.6 s after the first of the burst: a new group, delivered apart.
  advance(0.1);
  post(name, nullptr, "4");
  // The new group has its own window from 0.6 s to 1.1 s, and this step stops at 1.09 s.
  advance(0.49);
  EXPECT_EQ(calls, Strings{"3"});
  advance(0.01);
  EXPECT_EQ(calls, (Strings{"3", "4"}));
}

TEST_F(DebouncedObservingTest, NoCallAfterDispose) {
  auto observing = observe(0.5);
  post(name, nullptr, "pending");
  observing->dispose();
  post(name, nullptr, "after");
  // Twice the time-out, so the pending notification would have arrived by now had dispose not
  // dropped it.
  advance(1.0);
  EXPECT_EQ(calls, Strings{});
}

// With the real clock and a background queue: posts from several threads coalesce into one call on the
// queue.
TEST(NotificationCenterObservingRealClockTest, DebouncedBurstFromOtherThreads) {
  const std::string name = uniqueName("burst");
  auto serial = dispatch::DispatchQueue::create("observing-debounce-test");
  std::atomic<int> calls{0};
  std::atomic<bool> onQueue{false};
  NotificationCenterObserving observing(name, OperationQueue::create(serial), 0.2, [&](const Notification&) {
    // Written before the count is raised, so a thread that sees a call also sees the flag set by
    // it.
    onQueue = serial->isCurrent();
    ++calls;
  });
  std::vector<std::thread> posters;
  for (int i = 0; i < 4; ++i) posters.emplace_back([&] { post(name); });
  for (auto& poster : posters) poster.join();
  testsupport::pumpUntil([&] { return calls > 0; });
  // Lets a block still running on the queue finish before the results are checked.
  serial->sync([] {});
  // A single call requires that all four posts fall within one window of 0.2 s.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onQueue);
}

TEST(RxNotificationCenterObservingTest, PublishesEveryNotificationAndKeepsTheLastAfterDispose) {
  const std::string name = uniqueName("changed");
  auto observing = RxNotificationCenterObserving::create(name);
  EXPECT_FALSE(observing->notification()->get().has_value());
  Strings seen;
  auto subscription = observing->notification()->addObserver(
      {}, [&](const std::optional<Notification>& newValue, const std::optional<Notification>& oldValue) {
        // The new value is filled in each call made here, while the old one is empty in the first,
        // before which nothing had been published.
        seen.push_back(tagOf(*newValue) + "<-" + (oldValue ? tagOf(*oldValue) : "none"));
      });
  auto sender = std::make_shared<Object>();
  post(name, sender, "x");
  post(name, sender, "x");  // the same notification again still notifies
  post(name, nullptr, "y");
  EXPECT_EQ(seen, (Strings{"x<-none", "x<-x", "y<-x"}));

  observing->dispose();
  observing->dispose();
  post(name, nullptr, "z");
  EXPECT_EQ(seen.size(), 3u);
  ASSERT_TRUE(observing->notification()->get().has_value());
  // The post of z came after dispose, so the last value published before it remains.
  EXPECT_EQ(tagOf(*observing->notification()->get()), "y");
  subscription->dispose();
}

// The registration holds the object weakly: dropping the last reference ends it.
TEST(RxNotificationCenterObservingTest, DroppingTheObjectEndsTheRegistration) {
  const std::string name = uniqueName("changed");
  auto observing = RxNotificationCenterObserving::create(name);
  std::weak_ptr<RxNotificationCenterObserving> weak = observing;
  observing.reset();
  // A registration that owned the object would keep it alive and fail here; the post that follows
  // must then reach nobody.
  EXPECT_TRUE(weak.expired());
  post(name);
}

TEST(NotificationCenterObservingDeathTest, MisuseStopsTheProcess) {
  const std::string name = uniqueName("changed");
  // EXPECT_DEATH runs the statement in a child process, so the fatal error does not end the test
  // program.
  EXPECT_DEATH({ NotificationCenterObserving observing(name, nullptr, NotificationCenterObserving::Block()); },
               "Fatal error: .*block");
  // A time-out needs a queue to deliver on, whereas the observers without one above accept a null
  // queue.
  EXPECT_DEATH({ NotificationCenterObserving observing(name, nullptr, 0.5, [](const Notification&) {}); },
               "Fatal error: .*operation queue");
}

}  // namespace
