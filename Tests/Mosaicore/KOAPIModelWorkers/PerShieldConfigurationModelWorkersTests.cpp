#include "Mosaicore/Implementation/KOAPIModelWorkers/PerShieldConfigurationModelWorkers.h"

#include <gtest/gtest.h>

#include "Mosaicore/Implementation/KOAPIModelWorkers/FirewallConfigurationModelWorker.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/NetworkUtils.h"
#include "Mosaicore/Implementation/KOErrorCodes.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPINotifications.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using koapi::KOAPIShieldsConfigReadRequest;
using koapi::simulator::SimulatedSmartVPNCustomDomain;
using mosaicore::FirewallRulesChangedPayload;
using mosaicore::NetworkUtils;
using workertest::isEnabled;
using workertest::Worker;

using PerShieldConfigurationModelWorkersTest = workertest::BackEndTest;

TEST_F(PerShieldConfigurationModelWorkersTest, AWorkerFollowsItsShieldAloneThroughItsOwnModel) {
  auto web = mosaicore::WebShieldConfigurationModelWorker::create(false, factory);
  EXPECT_TRUE(isEnabled(web->configuration()->get()));
  EXPECT_EQ(web->configuration(), web->internalModel()->webShieldConfiguration());
  EXPECT_EQ(web->internalModel()->shields(), KOAPIShieldsConfigReadRequest::webShield);
  EXPECT_EQ(mosaicore::WebShieldConfigurationModelWorker::ConfigChangedNotification(),
            "KOAPIWebShieldConfigChangedNotification");
  EXPECT_EQ(mosaicore::USBShieldConfigurationModelWorker::ConfigChangedNotification(),
            "KOAPIUsbProtectionConfigChangedNotification");
  EXPECT_EQ(mosaicore::FirewallConfigurationModelWorker::RulesChangedNotification(),
            "KOAPIFirewallRulesChangedNotificationName");

  auto oneShot = mosaicore::WebShieldConfigurationModelWorker::create(true, factory);
  auto change = std::make_shared<Worker::WebShieldConfig>();
  change->setEnabled(foundation::Number(false));
  ASSERT_TRUE(run(web->setConfiguration(change, false)).ifSuccess());
  testsupport::pumpUntil([&] { return !isEnabled(web->configuration()->get()); });
  drain();
  EXPECT_EQ(oneShot->configuration()->get(), nullptr);
  EXPECT_FALSE(isEnabled(oneShot->getConfiguration())) << "the synchronous read works for a one-shot worker";
}

TEST_F(PerShieldConfigurationModelWorkersTest, AWriteSendsAConfigWithTheShieldsMemberAlone) {
  auto file = mosaicore::FileShieldConfigurationModelWorker::create(true, factory);
  auto change = std::make_shared<Worker::FileShieldConfig>();
  auto promise = file->setConfiguration(change, false);
  file.reset();  // the promise holds the queue and the manager, not the worker
  ASSERT_TRUE(run(promise).ifSuccess());
  ASSERT_EQ(factory->last->written().size(), 1u);
  auto sent = std::dynamic_pointer_cast<koapi::KOAPIRuntimeObject>(factory->last->written()[0]);
  ASSERT_TRUE(sent);
  for (std::string_view member : sent->runtimeMemberNames()) {
    if (member == "fileShieldConfig") {
      EXPECT_EQ(std::any_cast<std::shared_ptr<foundation::Object>>(sent->valueForKey(member)), change);
    } else {
      EXPECT_FALSE(sent->valueForKey(member).has_value()) << member;
    }
  }
}

TEST_F(PerShieldConfigurationModelWorkersTest, GetConfigurationFailsWithCode1WhenTheReplyLacksTheShield) {
  auto mail = mosaicore::MailShieldConfigurationModelWorker::create(true, factory);
  backEnd->shields().forget(KOAPIShieldsConfigReadRequest::mailShield);
  try {
    (void)mail->getConfiguration();
    ADD_FAILURE() << "no error";
  } catch (const foundation::NSError& error) {
    EXPECT_TRUE(mosaicore::matches(mosaicore::KOErrorCodes::operationFailed, error));
  }
  backEnd->failNextCall("getShieldsConfigFor", koapi::makeKOAPIError(koapi::KOAPIErrorCodes::timedOut));
  EXPECT_THROW((void)mail->getConfiguration(), foundation::NSError);
}

TEST_F(PerShieldConfigurationModelWorkersTest, SmartVPNCustomDomainsAreAddedReplacedAndRemoved) {
  auto vpn = mosaicore::SmartVPNConfigurationModelWorker::create(false, factory);
  auto domains = [&] {
    std::vector<std::string> names;
    auto config = vpn->configuration()->get();
    auto list = config ? config->customDomains() : std::nullopt;
    for (const auto& domain : list.value_or(std::vector<std::shared_ptr<koapi::KOAPISmartVPNCustomDomainProtocol>>{})) {
      names.push_back(domain->domain());
    }
    return names;
  };
  auto a = std::make_shared<SimulatedSmartVPNCustomDomain>("a.example", "connect");
  auto b = std::make_shared<SimulatedSmartVPNCustomDomain>("b.example", "remind");
  ASSERT_TRUE(run(vpn->add(a, nullptr, false)).ifSuccess());
  testsupport::pumpUntil([&] { return domains() == std::vector<std::string>{"a.example"}; });
  ASSERT_TRUE(run(vpn->add(b, a, false)).ifSuccess());
  testsupport::pumpUntil([&] { return domains() == std::vector<std::string>{"b.example"}; });
  EXPECT_EQ(backEnd->receivedCalls().back().details, "b.example replacing a.example");

  auto failed = run(vpn->remove(a, false));
  ASSERT_TRUE(failed.ifFailure());
  EXPECT_EQ(failed.ifFailure()->code, static_cast<std::int64_t>(koapi::KOAPIErrorCodes::notFound));
  ASSERT_TRUE(run(vpn->remove(b, false)).ifSuccess());
  testsupport::pumpUntil([&] { return domains().empty(); });
}

TEST_F(PerShieldConfigurationModelWorkersTest, FirewallWritesRunInOrderWithWorkOnItsQueue) {
  auto firewall = mosaicore::FirewallConfigurationModelWorker::create(true, factory);
  EXPECT_EQ(firewall->syncQueue(), firewall->internalModel()->syncQueue());
  std::vector<std::string> order;
  std::mutex mutex;
  auto change = std::make_shared<Worker::FirewallConfig>();
  auto promise = firewall->setConfiguration(change, false);
  bool settled = false;
  promise->finally([&](auto) { settled = true; });
  firewall->syncQueue()->async([&] {
    std::lock_guard lock(mutex);
    order.push_back(std::to_string(backEnd->callCount("setWithShieldsConfig")));
  });
  testsupport::pumpUntil([&] { return settled; });
  drain();
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, std::vector<std::string>{"1"}) << "the write ran before the work submitted after it";
}

TEST(FirewallRulesChangedPayloadTest, PayloadsFromNotifications) {
  using Rules = std::vector<std::shared_ptr<foundation::Object>>;
  auto rule = std::make_shared<koapi::simulator::SimulatedFirewallRule>("/Applications/Mail.app", true);
  const std::string rulesKey(koapi::KOAPIFirewallRulesKey);
  const std::string bundleKey(koapi::KOAPIFirewallBundleIdKey);
  struct Case {
    const char* name;
    std::optional<foundation::UserInfo> userInfo;
    bool hasPayload;
    std::optional<std::string> bundleId;
    std::size_t rules;
  };
  const Case cases[] = {
      {"no user info", std::nullopt, false, std::nullopt, 0},
      {"no rules", foundation::UserInfo{{bundleKey, std::string("com.a")}}, false, std::nullopt, 0},
      {"rules of another type", foundation::UserInfo{{rulesKey, std::string("rules")}}, false, std::nullopt, 0},
      {"a foreign element", foundation::UserInfo{{rulesKey, Rules{rule, std::make_shared<Worker::Config>()}}}, false,
       std::nullopt, 0},
      {"empty rules", foundation::UserInfo{{rulesKey, Rules{}}}, true, std::nullopt, 0},
      {"empty bundle", foundation::UserInfo{{rulesKey, Rules{rule}}, {bundleKey, std::string()}}, true, std::nullopt,
       1},
      {"bundle not text", foundation::UserInfo{{rulesKey, Rules{rule}}, {bundleKey, foundation::Number(1)}}, true,
       std::nullopt, 1},
      {"bundle", foundation::UserInfo{{rulesKey, Rules{rule, rule}}, {bundleKey, std::string("com.a")}}, true,
       std::string("com.a"), 2},
  };
  for (const Case& c : cases) {
    auto payload = FirewallRulesChangedPayload::fromNotification(foundation::Notification{
        mosaicore::FirewallConfigurationModelWorker::RulesChangedNotification(), nullptr, c.userInfo});
    ASSERT_EQ(payload.has_value(), c.hasPayload) << c.name;
    if (!payload) continue;
    EXPECT_EQ(payload->bundleId, c.bundleId) << c.name;
    EXPECT_EQ(payload->rules.size(), c.rules) << c.name;
  }
}

TEST(NetworkUtilsTest, ServiceNamesFromTheServicesDatabase) {
  struct Case {
    std::uint32_t port;
    bool isTcp;
    std::optional<std::string> name;
    std::string shown;
  };
  const Case cases[] = {
      {22, true, "ssh", "ssh (22)"},
      {512, true, "exec", "exec (512)"},
      {512, false, "biff", "biff (512)"},
      {22 + 65536, true, "ssh", "ssh (65558)"},  // looked up by its low 16 bits, shown in full
      {49151, true, std::nullopt, "49151"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkUtils::serviceNameNoPort(c.port, c.isTcp), c.name) << c.port;
    EXPECT_EQ(NetworkUtils::serviceName(c.port, c.isTcp), c.shown) << c.port;
  }
  EXPECT_EQ(mosaicore::FirewallUtils::serviceName(-65536 + 22, true), "ssh");
}

}  // namespace
