#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Tests/Support/MainLoopPump.h"
#include "Tests/Support/Watchdog.h"

namespace {

using koapi::simulator::SimulatedBackEnd;

// A back end on a private centre with one observer on the main queue, which the main thread does not
// pump while it waits for the back end's notification thread.
class SimulatedBackEndPostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = center->addObserver("KOAPISimulatorPostTest", nullptr, foundation::OperationQueue::main(),
                                 [this](const foundation::Notification&) {
                                   EXPECT_TRUE(dispatch::isMainThread());
                                   ++delivered;
                                 });
  }
  void TearDown() override { center->removeObserver(token_); }

  std::shared_ptr<foundation::NotificationCenter> center = foundation::NotificationCenter::create();
  std::shared_ptr<SimulatedBackEnd> backEnd = SimulatedBackEnd::create(center);
  std::atomic<int> delivered{0};

 private:
  foundation::NotificationCenter::ObserverToken token_;
};

TEST_F(SimulatedBackEndPostTest, WaitingForPostedNotificationsDoesNotWaitForAMainQueueObserver) {
  {
    testsupport::Watchdog watchdog("waitForPostedNotifications with a main-queue observer pending");
    for (int i = 0; i < 5; ++i) backEnd->postNotification("KOAPISimulatorPostTest");
    backEnd->waitForPostedNotifications();
  }
  testsupport::pumpUntil([&] { return delivered.load() == 5; });
}

TEST_F(SimulatedBackEndPostTest, ReleaseDoesNotWaitForAMainQueueObserver) {
  {
    testsupport::Watchdog watchdog("releasing the back end with a main-queue observer pending");
    backEnd->postNotification("KOAPISimulatorPostTest");
    backEnd.reset();
  }
  testsupport::pumpUntil([&] { return delivered.load() == 1; });
}

}  // namespace
