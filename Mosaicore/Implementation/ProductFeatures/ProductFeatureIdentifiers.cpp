#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"

#include <cstddef>
#include <string>

#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/JSON.h"

namespace mosaicore {

namespace {

using C = FeatureCategories;

// The category of each feature, by the feature's position.
constexpr std::array<C, 47> kCategoryByPosition{
    C::supportive,   // statistics
    C::security,     // firewall
    C::security,     // trafficMonitor
    C::security,     // quarantine
    C::security,     // ransomware
    C::security,     // shields
    C::security,     // postsentry
    C::security,     // scans
    C::security,     // meshwarden
    C::supportive,   // reduRare
    C::security,     // mailShield
    C::privacy,      // shadeveil
    C::security,     // fileShield
    C::security,     // secureDNS
    C::security,     // webShield
    C::security,     // realTimeProtection
    C::security,     // antivirus
    C::security,     // usbProtection
    C::security,     // downloadProtection
    C::security,     // ips
    C::security,     // remoteAccessShield
    C::general,      // generalProtection
    C::security,     // eventLog
    C::supportive,   // miscellaneous
    C::performance,  // appUninstaller
    C::performance,  // cleanClutter
    C::performance,  // duplicateFinder
    C::performance,  // glossmender
    C::performance,  // startupManager
    C::performance,  // systemMonitor
    C::privacy,      // browserCleaner
    C::privacy,      // dbm
    C::privacy,      // privacyAdvisor
    C::privacy,      // vpn
    C::privacy,      // passwords
    C::general,      // chs
    C::general,      // smartScan
    C::general,      // update
    C::security,     // scheduler
    C::supportive,   // notifications
    C::supportive,   // preferences
    C::supportive,   // ipm
    C::supportive,   // ipmChangelog
    C::security,     // store
    C::supportive,   // account
    C::supportive,   // dashboard
    C::general,      // amazon
};

static_assert(kCategoryByPosition.size() == foundation::EnumTraits<ProductFeatureIdentifiers>::cases.size(),
              "one category per feature");

template <class Identifier>
void keyedIdentifierToJSON(nlohmann::json& j, const Identifier& value) {
  j = nlohmann::json{{"rawValue", value.rawValue}};
}

template <class Identifier>
Identifier keyedIdentifierFromJSON(const nlohmann::json& j) {
  if (!j.is_object()) {
    foundation::json::fail(foundation::JSONError::Code::typeMismatch,
                           "expected an object, found " + foundation::json::kindName(j));
  }
  return Identifier(foundation::json::requireString(j, "rawValue"));
}

}  // namespace

FeatureCategories category(ProductFeatureIdentifiers identifier) {
  const auto position = static_cast<std::size_t>(identifier);
  if (position >= kCategoryByPosition.size()) {
    foundation::fatalError("category: " + std::to_string(position) + " is not a product feature");
  }
  return kCategoryByPosition[position];
}

std::string_view caseName(FeatureCategories category) {
  switch (category) {
    case C::supportive:
      return "supportive";
    case C::security:
      return "security";
    case C::performance:
      return "performance";
    case C::privacy:
      return "privacy";
    case C::identity:
      return "identity";
    case C::family:
      return "family";
    case C::general:
      return "general";
  }
  return "unknown";
}

std::string_view caseName(ProductFeatureWidgetPlacements placement) {
  switch (placement) {
    case ProductFeatureWidgetPlacements::notificationSettings:
      return "notificationSettings";
    case ProductFeatureWidgetPlacements::settings:
      return "settings";
  }
  return "unknown";
}

std::string_view caseName(ProductFeatureStatusInfoPlacement placement) {
  switch (placement) {
    case ProductFeatureStatusInfoPlacement::dashboard:
      return "dashboard";
    case ProductFeatureStatusInfoPlacement::alerts:
      return "alerts";
    case ProductFeatureStatusInfoPlacement::detail:
      return "detail";
    case ProductFeatureStatusInfoPlacement::preview:
      return "preview";
    case ProductFeatureStatusInfoPlacement::fixAll:
      return "fixAll";
  }
  return "unknown";
}

}  // namespace mosaicore

void nlohmann::adl_serializer<mosaicore::ProductFeatureStatusInfoIdentifier>::to_json(
    nlohmann::json& j, const mosaicore::ProductFeatureStatusInfoIdentifier& value) {
  mosaicore::keyedIdentifierToJSON(j, value);
}

mosaicore::ProductFeatureStatusInfoIdentifier
nlohmann::adl_serializer<mosaicore::ProductFeatureStatusInfoIdentifier>::from_json(const nlohmann::json& j) {
  return mosaicore::keyedIdentifierFromJSON<mosaicore::ProductFeatureStatusInfoIdentifier>(j);
}

void nlohmann::adl_serializer<mosaicore::ProductFeatureWidgetIdentifier>::to_json(
    nlohmann::json& j, const mosaicore::ProductFeatureWidgetIdentifier& value) {
  mosaicore::keyedIdentifierToJSON(j, value);
}

mosaicore::ProductFeatureWidgetIdentifier
nlohmann::adl_serializer<mosaicore::ProductFeatureWidgetIdentifier>::from_json(const nlohmann::json& j) {
  return mosaicore::keyedIdentifierFromJSON<mosaicore::ProductFeatureWidgetIdentifier>(j);
}
