#include "Mosaicore/Implementation/KOAPIModelWorkers/VirusScansConfigurationModelWorker.h"

#include <gtest/gtest.h>

#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedSettings.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using mosaicore::VirusScansConfigurationModelWorker;
using Scope = koapi::KOAPIVirusScansConfigurationScope;
using Strings = std::vector<std::string>;

using VirusScansConfigurationModelWorkerTest = workertest::BackEndTest;

TEST_F(VirusScansConfigurationModelWorkerTest, WritesCarryTheirScopeAndTheNotificationUpdatesTheObservable) {
  auto worker = VirusScansConfigurationModelWorker::create(false, factory);
  ASSERT_NE(worker->configuration()->get(), nullptr);
  EXPECT_FALSE(worker->configuration()->get()->scanPups()->boolValue());
  backEnd->clearReceivedCalls();

  auto config = std::make_shared<VirusScansConfigurationModelWorker::Config>();
  config->setScanPups(foundation::Number(true));
  ASSERT_TRUE(run(worker->setConfiguration(config, false, Scope::currentUser)).ifSuccess());
  ASSERT_TRUE(run(worker->add({"/tmp/a", "/tmp/b"}, Scope::global, false)).ifSuccess());
  ASSERT_TRUE(run(worker->add({}, Scope::currentUser, false)).ifSuccess());
  ASSERT_TRUE(run(worker->remove({"/tmp/a"}, Scope::global, false)).ifSuccess());
  EXPECT_EQ(backEnd->receivedCalls(), (std::vector<koapi::simulator::ReceivedCall>{
                                          {"setWithVirusScansConfig", "scope 1"},
                                          {"addWithVirusScanExceptions", "scope 0: /tmp/a, /tmp/b"},
                                          {"addWithVirusScanExceptions", "scope 1: "},
                                          {"removeWithVirusScanExceptions", "scope 0: /tmp/a"},
                                      }));
  testsupport::pumpUntil([&] {
    auto current = worker->configuration()->get();
    return current->scanPups()->boolValue() && current->exceptions() == Strings{"/tmp/b"};
  });
  EXPECT_EQ(backEnd->virusScans().configuration(Scope::global)->scanPups()->boolValue(), false)
      << "the user's setting went to the user's scope";
}

TEST_F(VirusScansConfigurationModelWorkerTest, AConfigWithOnlyExceptionsCarriesNoSwitch) {
  VirusScansConfigurationModelWorker::Config config;
  config.setExceptions(Strings{});
  for (std::string_view member : config.runtimeMemberNames()) {
    EXPECT_EQ(config.valueForKey(member).has_value(), member == "exceptions") << member;
  }
  config.setValueForKey("scanTools", foundation::Number(true));
  EXPECT_TRUE(config.scanTools()->boolValue());
  EXPECT_THROW(config.setValueForKey("exceptions", std::string("x")), foundation::NSError);
}

TEST_F(VirusScansConfigurationModelWorkerTest, AFailedReadNotifiesNilAndLogsOneLine) {
  backEnd->answerNextCallEmpty("getVirusScansConfig");
  auto worker = VirusScansConfigurationModelWorker::create(false, factory);
  EXPECT_EQ(worker->configuration()->get(), nullptr);
  auto messages = logs->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Getting scans configuration failed: ")) << messages[0];

  backEnd->failNextCall("getVirusScansConfig", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::notFound));
  try {
    (void)worker->getConfiguration();
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.code, 5);
  }
}

TEST_F(VirusScansConfigurationModelWorkerTest, WriteOutcomes) {
  auto worker = VirusScansConfigurationModelWorker::create(true, factory);
  backEnd->failNextCall("addWithVirusScanExceptions",
                        koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled));
  EXPECT_TRUE(run(worker->add({"x"}, Scope::global, true)).ifSuccess());
  backEnd->failNextCall("removeWithVirusScanExceptions",
                        koapi::makeKOAPIError(koapi::KOAPIErrorCodes::authorizationCanceled));
  auto outcome = run(worker->remove({"x"}, Scope::global, false));
  ASSERT_TRUE(outcome.ifFailure());
  EXPECT_EQ(outcome.ifFailure()->code, 9);
}

TEST_F(VirusScansConfigurationModelWorkerTest, AOneShotOrReleasedWorkerFollowsNoNotification) {
  auto oneShot = VirusScansConfigurationModelWorker::create(true, factory);
  EXPECT_EQ(backEnd->callCount("getVirusScansConfig"), 0u);
  auto worker = VirusScansConfigurationModelWorker::create(false, factory);
  std::weak_ptr<VirusScansConfigurationModelWorker> weak = worker;
  worker.reset();
  EXPECT_TRUE(weak.expired()) << "the observer holds the worker weakly";
  ASSERT_TRUE(run(oneShot->add({"/x"}, Scope::global, false)).ifSuccess());
  drain();
  EXPECT_EQ(oneShot->configuration()->get(), nullptr);
}

}  // namespace
