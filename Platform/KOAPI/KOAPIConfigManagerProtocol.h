#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIPrivacyConsent.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"
#include "Platform/KOAPI/KOAPIVirusScansConfiguration.h"

namespace koapi {

// The back end's configuration manager: shield, ransomware-shield, privacy-consent and virus-scan settings.
// Usable from any thread; its blocking calls run on the caller's thread and follow the rules of
// `KOAPIFactory.h` (a failure is a thrown `NSError`, an empty answer is null). Calls of the areas not
// listed here are declared with those areas.
class KOAPIConfigManagerProtocol : public virtual foundation::Object {
 public:
  // ----- Shields
  // The configurations of the requested shields; members outside the request are none. Null when the back
  // end answers nothing.
  virtual std::shared_ptr<KOAPIShieldsConfigProtocol> getShieldsConfigFor(KOAPIShieldsConfigReadRequest request) = 0;
  // Applies the members of `config` that are set (in each shield's configuration, too) and leaves the
  // others as they are; then posts each changed shield's change notification. The object is read during
  // the call and not kept.
  virtual void setWithShieldsConfig(const std::shared_ptr<KOAPIShieldsConfigProtocol>& config) = 0;
  // Adds `customDomain` to the smart VPN's custom domains, in place of `replacing` when that is given.
  virtual void addWithSmartVPNCustomDomain(const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain,
                                           const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& replacing) = 0;
  // Removes `customDomain` from the smart VPN's custom domains.
  virtual void removeWithSmartVPNCustomDomain(
      const std::shared_ptr<KOAPISmartVPNCustomDomainProtocol>& customDomain) = 0;

  // ----- Ransomware shield
  // The ransomware shield's configuration; null when the back end answers nothing.
  virtual std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol> getRansomwareShieldConfiguration() = 0;
  // Applies the members of `config` that are set; then posts
  // "KOAPIRansomwareShieldConfigChangedNotification" with the new configuration.
  virtual void setWithRansomwareShieldConfig(
      const std::shared_ptr<KOAPIRansomwareShieldConfigurationProtocol>& config) = 0;

  // ----- Privacy consent
  // The consent configuration; null when the back end answers nothing.
  virtual std::shared_ptr<KOAPIGDPRConfigurationProtocol> getGDPRConfiguration() = 0;
  // Applies the flags of `config` that are set; then posts "KOAPIGDPRConfigChangedNotification".
  virtual void setWithGdprConfig(const std::shared_ptr<KOAPIGDPRConfigurationProtocol>& config) = 0;

  // ----- Virus scans
  // The effective virus-scan configuration (see `KOAPIVirusScansConfigurationScope`); null when the
  // back end answers nothing.
  virtual std::shared_ptr<KOAPIVirusScansConfigurationProtocol> getVirusScansConfig() = 0;
  // Applies the members of `config` that are set to the settings of `scope`; each change is followed by
  // "KOAPIVirusScansConfigChangedNotification" with the new effective configuration.
  virtual void setWithVirusScansConfig(const std::shared_ptr<KOAPIVirusScansConfigurationProtocol>& config,
                                       KOAPIVirusScansConfigurationScope scope) = 0;
  virtual void addWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                          KOAPIVirusScansConfigurationScope scope) = 0;
  virtual void removeWithVirusScanExceptions(const std::vector<std::string>& exceptions,
                                             KOAPIVirusScansConfigurationScope scope) = 0;
};

}  // namespace koapi
