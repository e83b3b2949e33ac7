#include "Platform/KOAPI/Simulator/SimulatedSettings.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Number.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"

namespace {

using namespace koapi::simulator;
using Scope = koapi::KOAPIVirusScansConfigurationScope;
using Strings = std::vector<std::string>;

// Notifications observed on the posting thread of a centre of the test's own.
class SimulatedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token = center->addObserver(std::nullopt, nullptr, nullptr, [this](const foundation::Notification& posted) {
      std::lock_guard lock(mutex);
      received.push_back(posted);
    });
  }
  void TearDown() override { center->removeObserver(token); }

  std::vector<foundation::Notification> notifications() {
    backEnd->waitForPostedNotifications();
    std::lock_guard lock(mutex);
    return std::exchange(received, {});
  }

  template <class P>
  static std::shared_ptr<P> object(const foundation::Notification& notification, std::string_view key) {
    return std::dynamic_pointer_cast<P>(
        std::any_cast<std::shared_ptr<foundation::Object>>(notification.userInfo->at(foundation::AnyHashable(key))));
  }

  std::shared_ptr<foundation::NotificationCenter> center = foundation::NotificationCenter::create();
  std::shared_ptr<SimulatedBackEnd> backEnd = SimulatedBackEnd::create(center);
  foundation::NotificationCenter::ObserverToken token;
  std::mutex mutex;
  std::vector<foundation::Notification> received;
};

TEST_F(SimulatedSettingsTest, RansomwareListsKeepOrderWithoutDuplicatesAndEachChangePostsTheRules) {
  auto manager = backEnd->createRansomwareManager();
  manager->addWithProtectedExtensions({"doc", "pdf", "doc"});
  manager->addWithProtectedExtensions({"pdf", "xyz"});
  manager->removeWithProtectedExtensions({"doc", "absent"});
  manager->addWithTrustedApplications({"com.example.app"});
  auto rules = manager->getRules();
  EXPECT_EQ(rules->protectedFileExtensions(), (Strings{"pdf", "xyz"}));
  EXPECT_EQ(rules->trustedApplications(), Strings{"com.example.app"});
  EXPECT_TRUE(rules->protectedDirectories().empty());

  auto posted = notifications();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].name, koapi::KOAPIRansomwareShieldConfigChangedNotification);
  EXPECT_EQ(object<koapi::KOAPIRansomwareShieldRulesProtocol>(posted[0], koapi::KOAPIExceptionsKey)
                ->protectedFileExtensions(),
            (Strings{"doc", "pdf"}));

  // A category list that cannot be had answers empty rather than failing.
  backEnd->failNextCall("getExtensionsForCategory", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::busy));
  EXPECT_TRUE(manager->getExtensionsForCategory(koapi::KOAPIRansomwareExtensionCategories::audio).empty());
  EXPECT_FALSE(manager->getExtensionsForCategory(koapi::KOAPIRansomwareExtensionCategories::audio).empty());
}

TEST_F(SimulatedSettingsTest, VirusScansAnswerTheUsersSettingsOverTheGlobalOnesAndBothScopesExceptions) {
  auto manager = backEnd->createConfig();
  auto userChange = std::make_shared<SimulatedVirusScansConfiguration>();
  userChange->scanArchives_ = foundation::Number(false);
  manager->setWithVirusScansConfig(userChange, Scope::currentUser);
  manager->addWithVirusScanExceptions({"/g", "/shared"}, Scope::global);
  manager->addWithVirusScanExceptions({"/shared", "/u"}, Scope::currentUser);

  auto effective = manager->getVirusScansConfig();
  EXPECT_FALSE(effective->scanArchives()->boolValue());
  EXPECT_TRUE(backEnd->virusScans().configuration(Scope::global)->scanArchives()->boolValue());
  EXPECT_TRUE(effective->autoChest()->boolValue()) << "unset for the user: the global value";
  EXPECT_EQ(effective->exceptions(), (Strings{"/g", "/shared", "/u"}));

  manager->removeWithVirusScanExceptions({"/shared"}, Scope::global);
  EXPECT_EQ(manager->getVirusScansConfig()->exceptions(), (Strings{"/g", "/shared", "/u"}))
      << "the user's own entry stays";
  auto posted = notifications();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(
      object<koapi::KOAPIVirusScansConfigurationProtocol>(posted.back(), koapi::KOAPIConfigurationKey)->exceptions(),
      (Strings{"/g", "/shared", "/u"}));
}

TEST_F(SimulatedSettingsTest, ConsentAndRansomwareConfigurationWritesMergeTheSetMembers) {
  auto manager = backEnd->createConfig();
  auto consent = std::make_shared<SimulatedGDPRConfiguration>();
  consent->offersEnabled_ = foundation::Number(true);
  manager->setWithGdprConfig(consent);
  auto read = manager->getGDPRConfiguration();
  EXPECT_TRUE(read->offersEnabled()->boolValue());
  EXPECT_FALSE(read->analyticsEnabled()->boolValue());

  auto ransomware = std::make_shared<SimulatedRansomwareShieldConfiguration>();
  ransomware->timeoutSecs_ = foundation::Number(30);
  manager->setWithRansomwareShieldConfig(ransomware);
  auto shield = manager->getRansomwareShieldConfiguration();
  EXPECT_EQ(shield->timeoutSecs(), foundation::Number(30));
  EXPECT_TRUE(shield->enabled()->boolValue());

  auto posted = notifications();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, koapi::KOAPIGDPRConfigChangedNotification);
  EXPECT_EQ(object<koapi::KOAPIRansomwareShieldConfigurationProtocol>(posted[1], koapi::KOAPIConfigurationKey), shield);

  backEnd->answerNextCallEmpty("getGDPRConfiguration");
  EXPECT_EQ(manager->getGDPRConfiguration(), nullptr);
}

}  // namespace
