#include "Mosaicore/Implementation/KOAPIModelWorkers/GDPRModelWorker.h"

#include <gtest/gtest.h>

#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using mosaicore::GDPRModelWorker;

using GDPRModelWorkerTest = workertest::BackEndTest;

bool flag(const koapi::OptionalNumber& value) { return value && value->boolValue(); }

std::shared_ptr<GDPRModelWorker::GDPRConfig> analytics(bool enabled) {
  auto config = std::make_shared<GDPRModelWorker::GDPRConfig>();
  config->setAnalyticsEnabled(foundation::Number(enabled));
  return config;
}

TEST_F(GDPRModelWorkerTest, FirstReadAndAWriteFollowedByTheBackEndsNotification) {
  auto worker = GDPRModelWorker::create(false, factory);
  ASSERT_NE(worker->gdprConfiguration()->get(), nullptr);
  EXPECT_FALSE(flag(worker->gdprConfiguration()->get()->analyticsEnabled()));
  logs->clear();

  auto config = analytics(true);
  // Only the flag set is part of the write.
  for (std::string_view member : config->runtimeMemberNames()) {
    EXPECT_EQ(config->valueForKey(member).has_value(), member == "analyticsEnabled") << member;
  }
  EXPECT_TRUE(config->respondsToSelector("setGuiAnalyticsEnabled:"));
  ASSERT_TRUE(run(worker->setGDPRConfiguration(config)).ifSuccess());
  testsupport::pumpUntil([&] { return flag(worker->gdprConfiguration()->get()->analyticsEnabled()); });
  EXPECT_FALSE(flag(backEnd->privacyConsent().read()->offersEnabled())) << "the flags left unset keep their values";
  EXPECT_EQ(logs->messages(), std::vector<std::string>{"GDPR configuration changed."});
}

TEST_F(GDPRModelWorkerTest, AFailedReadNotifiesNilOnceAndLogsTheError) {
  backEnd->failNextCall("getGDPRConfiguration", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy, "busy now"));
  auto worker = GDPRModelWorker::create(false, factory);
  EXPECT_EQ(worker->gdprConfiguration()->get(), nullptr);
  auto messages = logs->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Getting GDPR configuration failed: ")) << messages[0];
  EXPECT_NE(messages[0].find("busy now"), std::string::npos) << messages[0];
}

TEST_F(GDPRModelWorkerTest, ANotificationWithoutAConsentObjectChangesNothing) {
  auto worker = GDPRModelWorker::create(false, factory);
  auto before = worker->gdprConfiguration()->get();
  logs->clear();
  const std::string name(koapi::KOAPIGDPRConfigChangedNotification);
  auto rules = std::shared_ptr<foundation::Object>(
      std::make_shared<koapi::simulator::SimulatedRansomwareShieldRules>());
  backEnd->postNotification(name);
  backEnd->postNotification(name, foundation::UserInfo{{koapi::KOAPIConfigurationKey, rules}});
  drain();
  EXPECT_EQ(worker->gdprConfiguration()->get(), before);
  EXPECT_TRUE(logs->messages().empty());
}

TEST_F(GDPRModelWorkerTest, ACancelledAuthorisationCountsAsSuccessAndOtherErrorsFail) {
  auto worker = GDPRModelWorker::create(true, factory);
  backEnd->failNextCall("setWithGdprConfig", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled));
  EXPECT_TRUE(run(worker->setGDPRConfiguration(analytics(true))).ifSuccess());
  backEnd->failNextCall("setWithGdprConfig", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::permissionDenied));
  auto outcome = run(worker->setGDPRConfiguration(analytics(true)));
  ASSERT_TRUE(outcome.ifFailure());
  EXPECT_EQ(outcome.ifFailure()->code, 7);
}

// Choices made in quick succession reach the back end in the order they were made, so the last one is
// what it keeps.
TEST_F(GDPRModelWorkerTest, TheLastOfManyQuickWritesIsTheOneTheBackEndKeeps) {
  auto worker = GDPRModelWorker::create(true, factory);
  constexpr int kWrites = 40;
  int settled = 0;
  for (int i = 0; i < kWrites; ++i) {
    worker->setGDPRConfiguration(analytics(i % 2 == 0))->finally([&](workertest::Outcome outcome) {
      EXPECT_TRUE(outcome.ifSuccess());
      ++settled;
    });
  }
  testsupport::pumpUntil([&] { return settled == kWrites; });
  EXPECT_FALSE(flag(backEnd->privacyConsent().read()->analyticsEnabled()));
  EXPECT_EQ(worker->gdprConfiguration()->get(), nullptr) << "a one-shot worker neither reads nor observes";
  EXPECT_EQ(backEnd->callCount("getGDPRConfiguration"), 0u);
}

}  // namespace
