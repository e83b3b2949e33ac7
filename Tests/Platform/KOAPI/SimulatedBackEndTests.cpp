#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedManagers.h"
#include "Tests/Platform/KOAPI/RecordingLogger.h"

namespace {

using koapi::KOAPIErrorCodes;
using koapi::KOAPIFactory;
using koapi::makeKOAPIError;
using koapi::simulator::ReceivedCall;
using koapi::simulator::SimulatedBackEnd;

class SimulatedBackEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    KOAPIFactory::setSharedInstance(nullptr);
    KOAPIFactory::setLogger(nullptr);
  }

  // Makes one blocking call and reports how it ended: "ok", "empty" or "error <code>".
  std::string call(const std::string& name) {
    try {
      return backEnd->receiveCall(name) ? "empty" : "ok";
    } catch (const foundation::NSError& error) {
      return "error " + std::to_string(error.code);
    }
  }

  std::shared_ptr<SimulatedBackEnd> backEnd = SimulatedBackEnd::create();
};

TEST_F(SimulatedBackEndTest, InjectedAnswersAreUsedOncePerCallInOrderAndOnlyForTheirName) {
  backEnd->failNextCall("setConfig", makeKOAPIError(KOAPIErrorCodes::authorizationCanceled));
  backEnd->answerNextCallEmpty("setConfig");
  backEnd->failNextCall("setConfig", makeKOAPIError(KOAPIErrorCodes::busy));

  EXPECT_EQ(call("readConfig"), "ok");
  EXPECT_EQ(call("setConfig"), "error 9");
  EXPECT_EQ(call("setConfig"), "empty");
  EXPECT_EQ(call("setConfig"), "error 11");
  EXPECT_EQ(call("setConfig"), "ok");
}

TEST_F(SimulatedBackEndTest, TakeCallHandsTheInjectedErrorBackWithItsUserInfo) {
  backEnd->failNextCall("scan", makeKOAPIError(KOAPIErrorCodes::notFound, "no such scan"));
  auto outcome = backEnd->takeCall("scan");
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->domain, "KOAPIErrorDomain");
  EXPECT_EQ(outcome.error->localizedDescription(), "no such scan");
  EXPECT_FALSE(outcome.empty);

  auto next = backEnd->takeCall("scan");
  EXPECT_FALSE(next.error.has_value());
  EXPECT_FALSE(next.empty);
}

TEST_F(SimulatedBackEndTest, ClearingInjectedAnswersLetsCallsThrough) {
  backEnd->failNextCall("a", makeKOAPIError(KOAPIErrorCodes::busy));
  backEnd->answerNextCallEmpty("b");
  backEnd->clearInjectedAnswers();
  EXPECT_EQ(call("a"), "ok");
  EXPECT_EQ(call("b"), "ok");
}

TEST_F(SimulatedBackEndTest, RecordsEveryCallInOrderWithItsDetails) {
  backEnd->takeCall("first", "x=1");
  backEnd->failNextCall("second", makeKOAPIError(KOAPIErrorCodes::busy));
  call("second");  // a failed call is still a received call
  backEnd->takeCall("first");

  EXPECT_EQ(backEnd->receivedCalls(), (std::vector<ReceivedCall>{{"first", "x=1"}, {"second", ""}, {"first", ""}}));
  EXPECT_EQ(backEnd->callCount("first"), 2u);
  EXPECT_EQ(backEnd->callCount("third"), 0u);

  backEnd->clearReceivedCalls();
  EXPECT_TRUE(backEnd->receivedCalls().empty());
}

TEST_F(SimulatedBackEndTest, CallsFromManyThreadsAreAllRecordedAndEachInjectionUsedOnce) {
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 200;
  for (int i = 0; i < 10; ++i) backEnd->failNextCall("write", makeKOAPIError(KOAPIErrorCodes::busy));

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        if (backEnd->takeCall("write").error) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(backEnd->callCount("write"), static_cast<std::size_t>(kThreads * kCallsPerThread));
  EXPECT_EQ(failures.load(), 10);
}

TEST_F(SimulatedBackEndTest, CreationCallsAnswerManagersBoundToTheBackEndOrNullWhenScripted) {
  auto config = backEnd->createConfig();
  ASSERT_NE(config, nullptr);
  auto simulated = std::dynamic_pointer_cast<koapi::simulator::SimulatedConfigManager>(config);
  ASSERT_NE(simulated, nullptr);
  EXPECT_EQ(simulated->backEnd(), backEnd);
  EXPECT_NE(backEnd->createConfig(), config) << "every creation makes a new manager";

  EXPECT_NE(backEnd->createRansomwareManager(), nullptr);
  EXPECT_NE(backEnd->createVSManager(), nullptr);
  EXPECT_NE(backEnd->createEventLogManager(), nullptr);
  EXPECT_NE(backEnd->createXpcAuthenticator(), nullptr);

  backEnd->answerNextCallEmpty("createUpdateManager");
  EXPECT_EQ(backEnd->createUpdateManager(), nullptr);
  EXPECT_NE(backEnd->createUpdateManager(), nullptr);
  backEnd->failNextCall("createVSManager", makeKOAPIError(KOAPIErrorCodes::serviceUnavailable));
  EXPECT_EQ(backEnd->createVSManager(), nullptr);

  EXPECT_EQ(backEnd->callCount("createConfig"), 2u);
}

TEST_F(SimulatedBackEndTest, ReceivedCallsAreLoggedToTheInstalledSinkAtTheChosenSeverity) {
  auto sink = std::make_shared<koapitest::RecordingLogger>();
  KOAPIFactory::setLogger(sink);

  backEnd->takeCall("readConfig");
  backEnd->setCallLogSeverity(koapi::KOAPILogSeverity::error);
  backEnd->takeCall("setConfig", "shield=web");
  backEnd->setCallLogSeverity(std::nullopt);
  backEnd->takeCall("silent");

  using Line = std::pair<std::string, koapi::KOAPILogSeverity>;
  EXPECT_EQ(sink->lines(),
            (std::vector<Line>{{"Received call readConfig", SimulatedBackEnd::kDefaultCallLogSeverity},
                               {"Received call setConfig (shield=web)", koapi::KOAPILogSeverity::error}}));
}

// Notifications come on the default centre, with no sender, from the back end's own thread, in order.
TEST_F(SimulatedBackEndTest, PostsNotificationsOnTheDefaultCentreFromItsOwnThread) {
  struct Seen {
    std::string name;
    bool hadSender;
    bool onNotificationThread;
    bool onMainThread;
    std::optional<bool> status;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Seen> seen;

  auto center = foundation::NotificationCenter::defaultCenter();
  auto token = center->addObserver(std::nullopt, nullptr, nullptr, [&](const foundation::Notification& note) {
    if (note.name.rfind("KOAPISimulatorTest", 0) != 0) return;
    Seen entry{note.name, note.object != nullptr, backEnd->isNotificationThread(), dispatch::isMainThread(), {}};
    if (note.userInfo) {
      auto found = note.userInfo->find(foundation::AnyHashable(std::string(koapi::KOAPIStatusKey)));
      if (found != note.userInfo->end()) entry.status = std::any_cast<foundation::Number>(found->second).boolValue();
    }
    std::lock_guard lock(mutex);
    seen.push_back(entry);
    changed.notify_all();
  });

  backEnd->postNotification("KOAPISimulatorTestFirst");
  backEnd->postNotification("KOAPISimulatorTestSecond",
                            foundation::UserInfo{{std::string(koapi::KOAPIStatusKey), foundation::Number(true)}});

  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= 2; }));
  }
  center->removeObserver(token);

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "KOAPISimulatorTestFirst");
  EXPECT_EQ(seen[1].name, "KOAPISimulatorTestSecond");
  for (const auto& entry : seen) {
    EXPECT_FALSE(entry.hadSender);
    EXPECT_TRUE(entry.onNotificationThread);
    EXPECT_FALSE(entry.onMainThread);
  }
  EXPECT_FALSE(seen[0].status.has_value());
  EXPECT_EQ(seen[1].status, std::optional<bool>(true));
}

TEST_F(SimulatedBackEndTest, WaitForPostedNotificationsReturnsAfterTheyWereDelivered) {
  auto center = foundation::NotificationCenter::create();
  auto privateBackEnd = SimulatedBackEnd::create(center);
  std::atomic<int> delivered{0};
  auto token = center->addObserver(std::string("KOAPISimulatorTestBurst"), nullptr, nullptr,
                                   [&](const foundation::Notification&) { ++delivered; });
  for (int i = 0; i < 50; ++i) privateBackEnd->postNotification("KOAPISimulatorTestBurst");
  privateBackEnd->waitForPostedNotifications();
  EXPECT_EQ(delivered.load(), 50);
  center->removeObserver(token);
}

}  // namespace
