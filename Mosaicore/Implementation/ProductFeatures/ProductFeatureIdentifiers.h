#pragma once

// The vocabulary of product features: which feature a provider stands for and the category the dashboard
// groups it under, the placements of widgets and status items, the identifiers of status items and
// widgets, and the kind of a status message by which messages of several features are ordered. Every type
// here is a plain value, usable from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// The categories by which the dashboard groups and orders features, in their order.
enum class FeatureCategories : std::uint8_t { supportive, security, performance, privacy, identity, family, general };

// Every category, in order.
inline constexpr std::array<FeatureCategories, 7> allFeatureCategories{
    FeatureCategories::supportive, FeatureCategories::security, FeatureCategories::performance,
    FeatureCategories::privacy,    FeatureCategories::identity, FeatureCategories::family,
    FeatureCategories::general,
};

// The product features that plug into the application. Each has a text raw value (the case name, except
// for `postsentry`, `ips` and `eventLog`) and belongs to one category (`category(identifier)`). JSON: the
// raw value; a text that names no feature does not decode.
enum class ProductFeatureIdentifiers : std::uint8_t {
  statistics,
  firewall,
  trafficMonitor,
  quarantine,
  ransomware,
  shields,
  postsentry,
  scans,
  meshwarden,
  reduRare,
  mailShield,
  shadeveil,
  fileShield,
  secureDNS,
  webShield,
  realTimeProtection,
  antivirus,
  usbProtection,
  downloadProtection,
  ips,
  remoteAccessShield,
  generalProtection,
  eventLog,
  miscellaneous,
  appUninstaller,
  cleanClutter,
  duplicateFinder,
  glossmender,
  startupManager,
  systemMonitor,
  browserCleaner,
  dbm,
  privacyAdvisor,
  vpn,
  passwords,
  chs,
  smartScan,
  update,
  scheduler,
  notifications,
  preferences,
  ipm,
  ipmChangelog,
  store,
  account,
  dashboard,
  amazon,
};

// The category a feature belongs to; a fixed table, never `identity` or `family`.
FeatureCategories category(ProductFeatureIdentifiers identifier);

// The level of the left sidebar for which a feature is asked for its main-menu option.
enum class LeftSidebarLevel { main, product };

// The placements for which a widget registration can create a view controller, in their order.
enum class ProductFeatureWidgetPlacements { notificationSettings, settings };

inline constexpr std::array<ProductFeatureWidgetPlacements, 2> allProductFeatureWidgetPlacements{
    ProductFeatureWidgetPlacements::notificationSettings, ProductFeatureWidgetPlacements::settings};

// The places where a status item can be presented.
enum class ProductFeatureStatusInfoPlacement { dashboard, alerts, detail, preview, fixAll };

// The case names, for messages.
std::string_view caseName(FeatureCategories category);
std::string_view caseName(ProductFeatureWidgetPlacements placement);
std::string_view caseName(ProductFeatureStatusInfoPlacement placement);

// The identifier of a status item. Written as a string literal where one is expected, compared and hashed
// by its text; in JSON an object with the one member "rawValue".
struct ProductFeatureStatusInfoIdentifier : foundation::StringIdentifier<ProductFeatureStatusInfoIdentifier> {
  ProductFeatureStatusInfoIdentifier(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are ids
  explicit ProductFeatureStatusInfoIdentifier(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}

  static const ProductFeatureStatusInfoIdentifier loginItems;
};

inline const ProductFeatureStatusInfoIdentifier ProductFeatureStatusInfoIdentifier::loginItems{"loginItems"};

// The identifier of a widget; by default a widget registration's class name. The same shape as
// `ProductFeatureStatusInfoIdentifier`.
struct ProductFeatureWidgetIdentifier : foundation::StringIdentifier<ProductFeatureWidgetIdentifier> {
  ProductFeatureWidgetIdentifier(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are ids
  explicit ProductFeatureWidgetIdentifier(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}
};

// The kind of a status message: its feature category, whether it reports an error or suggests something,
// and how urgent it is. Messages of several features are ordered by it (`ApplicationMorphing::compare`).
struct ProductFeatureMessageInfo {
  // Errors sort before suggestions.
  enum class Type : std::uint8_t { error = 0, suggestion = 1 };
  // `highest` is the smallest and sorts first.
  enum class Priority : std::uint8_t { highest = 0, high = 1, medium = 2, low = 3, lowest = 4 };

  FeatureCategories category;
  Type type;
  Priority priority;

  friend bool operator==(const ProductFeatureMessageInfo&, const ProductFeatureMessageInfo&) = default;
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::ProductFeatureIdentifiers> {
  using E = mosaicore::ProductFeatureIdentifiers;
  static constexpr std::array cases{
      std::pair{E::statistics, std::string_view("statistics")},
      std::pair{E::firewall, std::string_view("firewall")},
      std::pair{E::trafficMonitor, std::string_view("trafficMonitor")},
      std::pair{E::quarantine, std::string_view("quarantine")},
      std::pair{E::ransomware, std::string_view("ransomware")},
      std::pair{E::shields, std::string_view("shields")},
      std::pair{E::postsentry, std::string_view("es")},
      std::pair{E::scans, std::string_view("scans")},
      std::pair{E::meshwarden, std::string_view("meshwarden")},
      std::pair{E::reduRare, std::string_view("reduRare")},
      std::pair{E::mailShield, std::string_view("mailShield")},
      std::pair{E::shadeveil, std::string_view("shadeveil")},
      std::pair{E::fileShield, std::string_view("fileShield")},
      std::pair{E::secureDNS, std::string_view("secureDNS")},
      std::pair{E::webShield, std::string_view("webShield")},
      std::pair{E::realTimeProtection, std::string_view("realTimeProtection")},
      std::pair{E::antivirus, std::string_view("antivirus")},
      std::pair{E::usbProtection, std::string_view("usbProtection")},
      std::pair{E::downloadProtection, std::string_view("downloadProtection")},
      std::pair{E::ips, std::string_view("intrusionPrevention")},
      std::pair{E::remoteAccessShield, std::string_view("remoteAccessShield")},
      std::pair{E::generalProtection, std::string_view("generalProtection")},
      std::pair{E::eventLog, std::string_view("activityLog")},
      std::pair{E::miscellaneous, std::string_view("miscellaneous")},
      std::pair{E::appUninstaller, std::string_view("appUninstaller")},
      std::pair{E::cleanClutter, std::string_view("cleanClutter")},
      std::pair{E::duplicateFinder, std::string_view("duplicateFinder")},
      std::pair{E::glossmender, std::string_view("glossmender")},
      std::pair{E::startupManager, std::string_view("startupManager")},
      std::pair{E::systemMonitor, std::string_view("systemMonitor")},
      std::pair{E::browserCleaner, std::string_view("browserCleaner")},
      std::pair{E::dbm, std::string_view("dbm")},
      std::pair{E::privacyAdvisor, std::string_view("privacyAdvisor")},
      std::pair{E::vpn, std::string_view("vpn")},
      std::pair{E::passwords, std::string_view("passwords")},
      std::pair{E::chs, std::string_view("chs")},
      std::pair{E::smartScan, std::string_view("smartScan")},
      std::pair{E::update, std::string_view("update")},
      std::pair{E::scheduler, std::string_view("scheduler")},
      std::pair{E::notifications, std::string_view("notifications")},
      std::pair{E::preferences, std::string_view("preferences")},
      std::pair{E::ipm, std::string_view("ipm")},
      std::pair{E::ipmChangelog, std::string_view("ipmChangelog")},
      std::pair{E::store, std::string_view("store")},
      std::pair{E::account, std::string_view("account")},
      std::pair{E::dashboard, std::string_view("dashboard")},
      std::pair{E::amazon, std::string_view("amazon")},
  };
};

template <>
struct foundation::EnumTraits<mosaicore::ProductFeatureMessageInfo::Type> {
  using E = mosaicore::ProductFeatureMessageInfo::Type;
  static constexpr std::array cases{std::pair{E::error, std::uint8_t{0}}, std::pair{E::suggestion, std::uint8_t{1}}};
};

template <>
struct foundation::EnumTraits<mosaicore::ProductFeatureMessageInfo::Priority> {
  using E = mosaicore::ProductFeatureMessageInfo::Priority;
  static constexpr std::array cases{
      std::pair{E::highest, std::uint8_t{0}}, std::pair{E::high, std::uint8_t{1}},
      std::pair{E::medium, std::uint8_t{2}},  std::pair{E::low, std::uint8_t{3}},
      std::pair{E::lowest, std::uint8_t{4}},
  };
};

// Status-item and widget identifiers read and write as {"rawValue": "<text>"}; reading anything else
// throws `foundation::JSONError`.
template <>
struct nlohmann::adl_serializer<mosaicore::ProductFeatureStatusInfoIdentifier> {
  static void to_json(nlohmann::json& j, const mosaicore::ProductFeatureStatusInfoIdentifier& value);
  static mosaicore::ProductFeatureStatusInfoIdentifier from_json(const nlohmann::json& j);
};

template <>
struct nlohmann::adl_serializer<mosaicore::ProductFeatureWidgetIdentifier> {
  static void to_json(nlohmann::json& j, const mosaicore::ProductFeatureWidgetIdentifier& value);
  static mosaicore::ProductFeatureWidgetIdentifier from_json(const nlohmann::json& j);
};
