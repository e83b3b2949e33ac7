#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/JSON.h"

namespace {

using mosaicore::FeatureCategories;
using mosaicore::ProductFeatureIdentifiers;
using mosaicore::ProductFeatureMessageInfo;
using Id = ProductFeatureIdentifiers;
using C = FeatureCategories;

struct Row {
  Id identifier;
  const char* caseName;
  const char* rawValue;
  C category;
};

// The whole table, in position order.
const std::vector<Row>& table() {
  static const std::vector<Row> rows{
      {Id::statistics, "statistics", "statistics", C::supportive},
      {Id::firewall, "firewall", "firewall", C::security},
      {Id::trafficMonitor, "trafficMonitor", "trafficMonitor", C::security},
      {Id::quarantine, "quarantine", "quarantine", C::security},
      {Id::ransomware, "ransomware", "ransomware", C::security},
      {Id::shields, "shields", "shields", C::security},
      {Id::postsentry, "postsentry", "es", C::security},
      {Id::scans, "scans", "scans", C::security},
      {Id::meshwarden, "meshwarden", "meshwarden", C::security},
      {Id::reduRare, "reduRare", "reduRare", C::supportive},
      {Id::mailShield, "mailShield", "mailShield", C::security},
      {Id::shadeveil, "shadeveil", "shadeveil", C::privacy},
      {Id::fileShield, "fileShield", "fileShield", C::security},
      {Id::secureDNS, "secureDNS", "secureDNS", C::security},
      {Id::webShield, "webShield", "webShield", C::security},
      {Id::realTimeProtection, "realTimeProtection", "realTimeProtection", C::security},
      {Id::antivirus, "antivirus", "antivirus", C::security},
      {Id::usbProtection, "usbProtection", "usbProtection", C::security},
      {Id::downloadProtection, "downloadProtection", "downloadProtection", C::security},
      {Id::ips, "ips", "intrusionPrevention", C::security},
      {Id::remoteAccessShield, "remoteAccessShield", "remoteAccessShield", C::security},
      {Id::generalProtection, "generalProtection", "generalProtection", C::general},
      {Id::eventLog, "eventLog", "activityLog", C::security},
      {Id::miscellaneous, "miscellaneous", "miscellaneous", C::supportive},
      {Id::appUninstaller, "appUninstaller", "appUninstaller", C::performance},
      {Id::cleanClutter, "cleanClutter", "cleanClutter", C::performance},
      {Id::duplicateFinder, "duplicateFinder", "duplicateFinder", C::performance},
      {Id::glossmender, "glossmender", "glossmender", C::performance},
      {Id::startupManager, "startupManager", "startupManager", C::performance},
      {Id::systemMonitor, "systemMonitor", "systemMonitor", C::performance},
      {Id::browserCleaner, "browserCleaner", "browserCleaner", C::privacy},
      {Id::dbm, "dbm", "dbm", C::privacy},
      {Id::privacyAdvisor, "privacyAdvisor", "privacyAdvisor", C::privacy},
      {Id::vpn, "vpn", "vpn", C::privacy},
      {Id::passwords, "passwords", "passwords", C::privacy},
      {Id::chs, "chs", "chs", C::general},
      {Id::smartScan, "smartScan", "smartScan", C::general},
      {Id::update, "update", "update", C::general},
      {Id::scheduler, "scheduler", "scheduler", C::security},
      {Id::notifications, "notifications", "notifications", C::supportive},
      {Id::preferences, "preferences", "preferences", C::supportive},
      {Id::ipm, "ipm", "ipm", C::supportive},
      {Id::ipmChangelog, "ipmChangelog", "ipmChangelog", C::supportive},
      {Id::store, "store", "store", C::security},
      {Id::account, "account", "account", C::supportive},
      {Id::dashboard, "dashboard", "dashboard", C::supportive},
      {Id::amazon, "amazon", "amazon", C::general},
  };
  return rows;
}

TEST(ProductFeatureIdentifiersTest, EveryRowHasItsPositionRawValueAndCategory) {
  const auto cases = foundation::allCases<Id>();
  ASSERT_EQ(cases.size(), table().size());
  for (std::size_t position = 0; position < table().size(); ++position) {
    const Row& row = table()[position];
    SCOPED_TRACE(row.caseName);
    EXPECT_EQ(static_cast<std::size_t>(row.identifier), position);
    EXPECT_EQ(cases[position], row.identifier);
    EXPECT_EQ(foundation::rawValue(row.identifier), row.rawValue);
    EXPECT_EQ(foundation::fromRawValue<Id>(std::string(row.rawValue)), row.identifier);
    EXPECT_EQ(mosaicore::category(row.identifier), row.category);
    EXPECT_EQ(nlohmann::json(row.identifier), nlohmann::json(row.rawValue));
    EXPECT_EQ(foundation::json::get<Id>(nlohmann::json(row.rawValue)), row.identifier);
  }
}

TEST(ProductFeatureIdentifiersTest, OnlyExactRawValuesBuildAnIdentifier) {
  // Case names that differ from their raw value are not raw values; case matters.
  for (const char* text : {"ips", "eventLog", "postsentry", "Firewall", "", "firewall "}) {
    EXPECT_EQ(foundation::fromRawValue<Id>(std::string(text)), std::nullopt) << text;
  }
  try {
    (void)foundation::json::get<Id>(nlohmann::json("eventLog"));
    FAIL() << "decoded a text that names no feature";
  } catch (const foundation::JSONError& error) {
    EXPECT_EQ(error.code(), foundation::JSONError::Code::unknownValue);
  }
  EXPECT_THROW((void)foundation::json::get<Id>(nlohmann::json(22)), foundation::JSONError);
}

TEST(ProductFeatureIdentifiersTest, CategoriesAreListedInOrderAndNoFeatureIsIdentityOrFamily) {
  EXPECT_EQ(mosaicore::allFeatureCategories,
            (std::array{C::supportive, C::security, C::performance, C::privacy, C::identity, C::family, C::general}));
  for (const Row& row : table()) {
    EXPECT_NE(row.category, C::identity);
    EXPECT_NE(row.category, C::family);
  }
}

TEST(ProductFeatureIdentifiersTest, StatusAndWidgetIdentifiersCodeAsKeyedObjects) {
  EXPECT_EQ(nlohmann::json(mosaicore::ProductFeatureStatusInfoIdentifier::loginItems).dump(),
            R"({"rawValue":"loginItems"})");
  const auto decoded = foundation::json::get<mosaicore::ProductFeatureStatusInfoIdentifier>(
      nlohmann::json::parse(R"({"rawValue":"any text"})"));
  EXPECT_EQ(decoded, mosaicore::ProductFeatureStatusInfoIdentifier("any text"));

  const mosaicore::ProductFeatureWidgetIdentifier widget = "ScanWidget";
  EXPECT_EQ(foundation::json::get<mosaicore::ProductFeatureWidgetIdentifier>(nlohmann::json(widget)), widget);
  EXPECT_EQ(std::hash<mosaicore::ProductFeatureWidgetIdentifier>{}(widget), std::hash<std::string>{}("ScanWidget"));

  // Anything but an object with a text "rawValue" is refused.
  for (const char* text : {R"("loginItems")", R"({})", R"({"rawValue":1})", "null"}) {
    EXPECT_THROW(
        (void)foundation::json::get<mosaicore::ProductFeatureStatusInfoIdentifier>(nlohmann::json::parse(text)),
        foundation::JSONError)
        << text;
  }
}

TEST(ProductFeatureMessageInfoTest, TypesAndPrioritiesCompareByRawValue) {
  using Type = ProductFeatureMessageInfo::Type;
  using Priority = ProductFeatureMessageInfo::Priority;
  EXPECT_LT(Type::error, Type::suggestion);
  EXPECT_LT(Priority::highest, Priority::lowest);
  EXPECT_LE(Priority::medium, Priority::medium);
  EXPECT_GT(Priority::low, Priority::high);
  EXPECT_EQ(foundation::fromRawValue<Type>(1), Type::suggestion);
  EXPECT_EQ(foundation::fromRawValue<Type>(2), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<Priority>(4), Priority::lowest);
  EXPECT_EQ(foundation::fromRawValue<Priority>(5), std::nullopt);
  EXPECT_EQ(foundation::fromRawValue<Priority>(-1), std::nullopt);

  const ProductFeatureMessageInfo info{C::security, Type::error, Priority::low};
  EXPECT_EQ(info, (ProductFeatureMessageInfo{C::security, Type::error, Priority::low}));
  EXPECT_NE(info, (ProductFeatureMessageInfo{C::privacy, Type::error, Priority::low}));
  EXPECT_NE(info, (ProductFeatureMessageInfo{C::security, Type::error, Priority::high}));
}

}  // namespace
