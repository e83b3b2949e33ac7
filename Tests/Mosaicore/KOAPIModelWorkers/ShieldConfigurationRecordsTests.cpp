/*
 * The tests check the configuration records nested in the shields worker, first alone and then in
 * a write. A record can be reached through typed getters and setters or by member name through
 * `KOAPIRuntimeObject`, and both ways must show the same values. The last test hands records to
 * the simulated back end, which looks at them only when the write promise runs. Whether a member
 * is unset or set to an empty value matters in that step.
 */
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/Simulator/SimulatedShields.h"
#include "Tests/Mosaicore/KOAPIModelWorkers/BackEndFixture.h"

namespace {

using koapi::KOAPIRuntimeObject;
using koapi::KOAPIShieldsConfigReadRequest;
using workertest::Worker;

// One row per record type. `make` builds a new record for the row, and the string views in
// `members` point to literals, so they stay valid for the whole test.
struct RecordCase {
  const char* record;
  std::function<std::shared_ptr<KOAPIRuntimeObject>()> make;
  std::vector<std::string_view> members;
};

// Every record's members, in declaration order, start empty and answer their getter and setter selectors.
TEST(ShieldConfigurationRecordsTest, EveryRecordListsItsMembersInOrderAndStartsEmpty) {
  // The lists are compared with their order, so adding, removing or moving a member in a record
  // needs the same change in its row here.
  const RecordCase cases[] = {
      {"FileShieldConfig",
       [] { return std::make_shared<Worker::FileShieldConfig>(); },
       {"enabled", "disableOptions", "scanPups", "scanTools", "autoChestInfectedFiles", "exceptions"}},
      {"WebShieldConfig",
       [] { return std::make_shared<Worker::WebShieldConfig>(); },
       {"enabled", "disableOptions", "scanIPv6", "scanPups", "scanTools", "scanDownloads", "scanSecuredConnections",
        "useHttpsProcessWhitelist", "onlineScanForPhishing", "downgradeHTTP3", "exceptions"}},
      {"MailShieldConfig",
       [] { return std::make_shared<Worker::MailShieldConfig>(); },
       {"enabled", "disableOptions", "scanIPv6", "scanPups", "scanTools", "scanSecuredConnections", "markEmailHeaders",
        "removeInfectedAttachments", "exceptions"}},
      {"RansomwareConfiguration",
       [] { return std::make_shared<Worker::RansomwareConfiguration>(); },
       {"enabled", "disableOptions", "timeoutSecs", "allowValidityPeriod", "denyValidityPeriod",
        "trustSelectedSignatures", "protectAllExtensions"}},
      {"SecureDNSConfig",
       [] { return std::make_shared<Worker::SecureDNSConfig>(); },
       {"enabled", "disableOptions", "exceptions"}},
      {"ShadeveilConfig", [] { return std::make_shared<Worker::ShadeveilConfig>(); }, {"enabled", "disableOptions"}},
      {"SmartVPNConfig",
       [] { return std::make_shared<Worker::SmartVPNConfig>(); },
       {"enabled", "connectCategories", "remindCategories", "customDomains"}},
      {"FirewallSmartConfig",
       [] { return std::make_shared<Worker::FirewallSmartConfig>(); },
       {"allowIncomingOnTrustedNetworks", "allowLocalNetworkConnections", "allowTrustedApplications"}},
      {"FirewallConfig",
       [] { return std::make_shared<Worker::FirewallConfig>(); },
       {"enabled", "disableOptions", "mode", "outgoingEnabled", "incomingEnabled", "samplingInterval",
        "detailStatsInterval", "smartConfiguration", "reportingHitsMode", "reportingHitsUntilTime"}},
      {"USBProtectionConfig",
       [] { return std::make_shared<Worker::USBProtectionConfig>(); },
       {"enabled", "disableOptions", "scanAutomatically", "scanTimeMachine", "scanWholeFiles", "scanPups", "scanTools",
        "scanArchives", "exceptions"}},
      {"IntrusionPreventionConfig",
       [] { return std::make_shared<Worker::IntrusionPreventionConfig>(); },
       {"enabled", "disableOptions", "exceptions"}},
      {"RemoteAccessShieldConfig",
       [] { return std::make_shared<Worker::RemoteAccessShieldConfig>(); },
       {"enabled", "disableOptions", "ipBlockerEnabled", "bruteForceDetectorEnabled", "exceptions"}},
      {"DownloadProtectionConfig",
       [] { return std::make_shared<Worker::DownloadProtectionConfig>(); },
       {"enabled", "disableOptions"}},
      {"VPNKillSwitchConfig",
       [] { return std::make_shared<Worker::VPNKillSwitchConfig>(); },
       {"enabled", "allowLocalNetworks", "activated", "settings"}},
      {"Config",
       [] { return std::make_shared<Worker::Config>(); },
       {"webShieldConfig", "mailShieldConfig", "fileShieldConfig", "ransomwareShieldConfig", "secureDNSConfig",
        "shadeveilConfig", "smartVPNConfig", "firewallConfig", "usbProtectionConfig", "intrusionPreventionConfig",
        "remoteAccessShieldConfig", "downloadProtectionConfig", "vpnKillSwitchConfig"}},
  };
  for (const RecordCase& c : cases) {
    auto record = c.make();
    EXPECT_EQ(record->runtimeMemberNames(), c.members) << c.record;
    for (std::string_view member : c.members) {
      // A member that was never set gives an empty `std::any`, not a default such as false or an
      // empty list.
      EXPECT_FALSE(record->valueForKey(member).has_value()) << c.record << "." << member;
      EXPECT_TRUE(record->respondsToSelector(member)) << member;
      EXPECT_TRUE(record->respondsToSelector(KOAPIRuntimeObject::setterSelector(member))) << member;
    }
    // The counterpart to the checks above: a record must not claim a setter for a member it does
    // not have.
    EXPECT_FALSE(record->respondsToSelector("setNothing:"));
  }
  // The setter name is "set", the member name with its first letter in upper case, and a colon.
  // The other letters keep their case.
  EXPECT_EQ(KOAPIRuntimeObject::setterSelector("scanPups"), "setScanPups:");
}

TEST(ShieldConfigurationRecordsTest, MembersGoBothWaysThroughTheRuntime) {
  Worker::FirewallConfig firewall;
  EXPECT_FALSE(firewall.valueForKey("reportingHitsUntilTime").has_value());
  // Set through the typed setter and read back by name. `any_cast` throws on another type, so this
  // also checks that the value comes out as a `Date` and not as a bare number.
  firewall.setReportingHitsUntilTime(foundation::Date{1000});
  EXPECT_EQ(std::any_cast<foundation::Date>(firewall.valueForKey("reportingHitsUntilTime")).timeIntervalSince1970,
            1000);

  firewall.setValueForKey("mode", foundation::Number(3));
  EXPECT_EQ(firewall.mode(), foundation::Number(3));
  auto smart = std::make_shared<Worker::FirewallSmartConfig>();
  // An object goes in as a pointer to the common base `foundation::Object`, and the record finds
  // the member's own type again. The getter then returns the same object, not a copy.
  firewall.setValueForKey("smartConfiguration", std::shared_ptr<foundation::Object>(smart));
  EXPECT_EQ(firewall.smartConfiguration(), smart);
  // An empty `std::any` clears an optional member, which takes it back to the state of a new
  // record.
  firewall.setValueForKey("mode", std::any());
  EXPECT_FALSE(firewall.mode().has_value());

  // A value of the wrong kind, or an object of another protocol, is refused and changes nothing.
  const std::pair<const char*, std::any> refused[] = {
      {"enabled", std::string("yes")},
      {"smartConfiguration", std::shared_ptr<foundation::Object>(std::make_shared<Worker::ShadeveilConfig>())},
      {"noSuchMember", foundation::Number(true)},
  };
  // The three rows are text for a number, a record of another kind for the smart configuration,
  // and a name the record does not have. Each must throw `invalidArgument`; reaching `ADD_FAILURE`
  // means that the value was accepted.
  for (const auto& [key, value] : refused) {
    try {
      firewall.setValueForKey(key, value);
      ADD_FAILURE() << key;
    } catch (const foundation::NSError& error) {
      EXPECT_EQ(error.code, static_cast<std::int64_t>(koapi::KOAPIErrorCodes::invalidArgument)) << key;
    }
  }
  // The refused `ShadeveilConfig` must not have replaced or cleared the object set earlier.
  EXPECT_EQ(firewall.smartConfiguration(), smart);

  Worker::VPNKillSwitchActivationSettings settings("utun3", {"example.org"});
  EXPECT_EQ(std::any_cast<std::string>(settings.valueForKey("vpnInterface")), "utun3");
  // Unlike the optional members above, this one always has a value, so the empty `std::any` that
  // clears others is refused here.
  EXPECT_THROW(settings.setValueForKey("allowedDomains", std::any()), foundation::NSError) << "never empty";
}

TEST(ShieldConfigurationRecordsTest, RansomwareConfigurationSetsEnabledOnlyAndIsReadThroughOverrides) {
  // The constructor with a bool fills `enabled` and nothing else. The number must keep its boolean
  // kind, which `isBool` checks, so that false does not turn into a plain 0.
  Worker::RansomwareConfiguration off(false);
  ASSERT_TRUE(off.enabled().has_value());
  EXPECT_TRUE(off.enabled()->isBool());
  EXPECT_FALSE(off.enabled()->boolValue());
  for (std::string_view member : off.runtimeMemberNames()) {
    if (member != "enabled") {
      EXPECT_FALSE(off.valueForKey(member).has_value()) << member;
    }
  }

  // Nothing is ever stored in `timeoutSecs`, so 10 can only come from the override. Reading by
  // name therefore has to call the virtual getter; reading the stored field directly would give an
  // empty value.
  struct AlwaysTenSeconds final : Worker::RansomwareConfiguration {
    koapi::OptionalNumber timeoutSecs() const override { return foundation::Number(10); }
  };
  AlwaysTenSeconds custom;
  EXPECT_EQ(std::any_cast<foundation::Number>(custom.valueForKey("timeoutSecs")), foundation::Number(10));
}

using ShieldConfigurationRecordsWriteTest = workertest::BackEndTest;

// What reaches the back end: an empty list differs from none, a record changed before the write runs is
// read as it is then, and a back end's own object placed in a Config goes over unchanged.
TEST_F(ShieldConfigurationRecordsWriteTest, TheBackEndReadsTheRecordWhenTheWriteRuns) {
  auto worker = Worker::create(KOAPIShieldsConfigReadRequest::fileShield, true, factory);
  // Each call asks the back end again for all shields, so the checks below see its current state
  // and not the records that were written.
  auto read = [&] { return worker->getConfiguration(KOAPIShieldsConfigReadRequest::all); };
  using FileException = koapi::simulator::SimulatedShieldException<koapi::KOAPIFileShieldExceptionProtocol>;

  auto file = std::make_shared<Worker::FileShieldConfig>();
  file->setExceptions(
      std::vector<std::shared_ptr<koapi::KOAPIFileShieldExceptionProtocol>>{std::make_shared<FileException>("/tmp")});
  auto config = std::make_shared<Worker::Config>();
  config->setFileShieldConfig(file);
  // The promise refers to `config`, which refers to `file`, and no copy is taken. That is why
  // `setScanPups` on the next line still becomes part of the write, and why the same promise can
  // be run again below with other contents.
  auto promise = worker->setConfiguration(config, false);
  file->setScanPups(foundation::Number(true));  // before the run: part of the write
  ASSERT_TRUE(run(promise).ifSuccess());
  EXPECT_EQ(read()->fileShieldConfig()->exceptions()->size(), 1u);
  EXPECT_TRUE(read()->fileShieldConfig()->scanPups()->boolValue());

  // Second run of the same promise, now without a list: the back end keeps its one exception. The
  // third run sends a list with no elements, which takes the count from 1 to 0.
  file->setExceptions(std::nullopt);
  ASSERT_TRUE(run(promise).ifSuccess());
  EXPECT_EQ(read()->fileShieldConfig()->exceptions()->size(), 1u) << "no value is no change of the list";
  file->setExceptions(std::vector<std::shared_ptr<koapi::KOAPIFileShieldExceptionProtocol>>{});
  ASSERT_TRUE(run(promise).ifSuccess());
  EXPECT_TRUE(read()->fileShieldConfig()->exceptions()->empty()) << "an empty list empties it";

  // An empty Config changes nothing and posts nothing; a Config holding the back end's own objects
  // writes them back as they are.
  ASSERT_TRUE(run(worker->setConfiguration(std::make_shared<Worker::Config>(), false)).ifSuccess());
  auto before = read();
  auto roundTrip = std::make_shared<Worker::Config>();
  // This is the object the back end handed out, not a `Worker::WebShieldConfig`, so a `Config` has
  // to accept foreign implementations of the protocol.
  roundTrip->setWebShieldConfig(before->webShieldConfig());
  ASSERT_TRUE(run(worker->setConfiguration(roundTrip, false)).ifSuccess());
  // Compares pointers: the manager must have received this very `Config`, not one rebuilt from it.
  EXPECT_EQ(factory->last->written().back(), roundTrip);
  EXPECT_EQ(read()->webShieldConfig()->enabled(), before->webShieldConfig()->enabled());
}

}  // namespace
