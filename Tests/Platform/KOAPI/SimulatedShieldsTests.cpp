#include "Platform/KOAPI/Simulator/SimulatedShields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"

namespace {

using koapi::KOAPIShieldsConfigReadRequest;
using namespace koapi::simulator;

// Notifications observed on the posting thread of a centre of the test's own.
class SimulatedShieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token = center->addObserver(std::nullopt, nullptr, nullptr, [this](const foundation::Notification& posted) {
      std::lock_guard lock(mutex);
      received.push_back(posted);
      onBackEndThread.push_back(backEnd->isNotificationThread());
    });
  }
  void TearDown() override { center->removeObserver(token); }

  std::vector<foundation::Notification> notifications() {
    backEnd->waitForPostedNotifications();
    std::lock_guard lock(mutex);
    return received;
  }

  std::shared_ptr<foundation::NotificationCenter> center = foundation::NotificationCenter::create();
  std::shared_ptr<SimulatedBackEnd> backEnd = SimulatedBackEnd::create(center);
  std::shared_ptr<koapi::KOAPIConfigManagerProtocol> manager = backEnd->createConfig();
  foundation::NotificationCenter::ObserverToken token;
  std::mutex mutex;
  std::vector<foundation::Notification> received;
  std::vector<bool> onBackEndThread;
};

TEST_F(SimulatedShieldsTest, AWriteMergesThePresentMembersAndPostsOneNotificationPerChangedShield) {
  auto file = std::make_shared<SimulatedFileShieldConfiguration>();
  file->scanPups_ = foundation::Number(true);
  auto dns = std::make_shared<SimulatedSecureDNSConfiguration>();
  dns->enabled_ = foundation::Number(false);
  auto change = std::make_shared<SimulatedShieldsConfig>();
  change->fileShieldConfig_ = file;
  change->secureDNSConfig_ = dns;
  manager->setWithShieldsConfig(change);

  auto after = manager->getShieldsConfigFor(KOAPIShieldsConfigReadRequest::fileShield);
  ASSERT_TRUE(after->fileShieldConfig());
  EXPECT_EQ(after->fileShieldConfig()->enabled(), foundation::Number(true)) << "members not set stay";
  EXPECT_EQ(after->fileShieldConfig()->scanPups(), foundation::Number(true));
  EXPECT_EQ(after->secureDNSConfig(), nullptr) << "only the requested shields are answered";
  EXPECT_NE(after->fileShieldConfig(), file) << "the back end keeps its own copy";

  auto posted = notifications();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, "KOAPIFileShieldConfigChangedNotification");
  EXPECT_EQ(posted[1].name, "KOAPISecureDNSConfigChangedNotification");
  EXPECT_EQ(onBackEndThread, (std::vector<bool>{true, true}));
  auto object = std::any_cast<std::shared_ptr<foundation::Object>>(
      posted[0].userInfo->at(foundation::AnyHashable(koapi::KOAPIConfigurationKey)));
  EXPECT_EQ(std::dynamic_pointer_cast<koapi::KOAPIFileShieldConfigurationProtocol>(object), after->fileShieldConfig());
}

TEST_F(SimulatedShieldsTest, InjectedAnswersForEveryCall) {
  auto domain = std::make_shared<SimulatedSmartVPNCustomDomain>("a.example", "connect");
  for (const char* call : {"getShieldsConfigFor", "setWithShieldsConfig", "addWithSmartVPNCustomDomain",
                           "removeWithSmartVPNCustomDomain"}) {
    backEnd->failNextCall(call, koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
  }
  EXPECT_THROW((void)manager->getShieldsConfigFor(KOAPIShieldsConfigReadRequest::all), foundation::NSError);
  EXPECT_THROW(manager->setWithShieldsConfig(std::make_shared<SimulatedShieldsConfig>()), foundation::NSError);
  EXPECT_THROW(manager->addWithSmartVPNCustomDomain(domain, nullptr), foundation::NSError);
  EXPECT_THROW(manager->removeWithSmartVPNCustomDomain(domain), foundation::NSError);

  backEnd->answerNextCallEmpty("getShieldsConfigFor");
  EXPECT_EQ(manager->getShieldsConfigFor(KOAPIShieldsConfigReadRequest::all), nullptr);
  backEnd->answerNextCallEmpty("addWithSmartVPNCustomDomain");
  manager->addWithSmartVPNCustomDomain(domain, nullptr);
  EXPECT_TRUE(notifications().empty()) << "an empty answer to a write changes nothing";
  EXPECT_THROW(manager->setWithShieldsConfig(nullptr), foundation::NSError);
  EXPECT_THROW(manager->removeWithSmartVPNCustomDomain(domain), foundation::NSError) << "not there";
}

}  // namespace
