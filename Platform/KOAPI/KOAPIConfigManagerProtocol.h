#pragma once

#include <memory>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace koapi {

// The back end's configuration manager: shield, ransomware-shield, privacy-consent and virus-scan settings.
// Usable from any thread; its blocking calls run on the caller's thread and follow the rules of
// `KOAPIFactory.h` (a failure is a thrown `NSError`, an empty answer is null). Calls of the areas not
// listed here are declared with those areas.
class KOAPIConfigManagerProtocol : public virtual foundation::Object {
 public:
  // ----- Shields
  // The configurations of the requested shields; members outside the request are nil. Null when the back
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
};

}  // namespace koapi
