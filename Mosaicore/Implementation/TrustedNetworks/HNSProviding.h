#pragma once

// The home-network security service as the framework uses it: the back end's networks, the connected
// network and the trust of networks.

#include <memory>
#include <vector>

#include "ModuleKit/Services/HNSProviding.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIHNS.h"
#include "ToolKit/EventsAndObservers.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

using HNSNetworks = std::vector<std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>>;

// The home-network service. The host implements it and registers it under `ServiceName::HNSProviding`;
// the framework reads the two observables and sets trust. The rest of the service (devices, scans, its
// settings) is the host's own. The observables may change on any thread the service chooses; subscribers
// are called on that thread.
class HNSProviding : public virtual modulekit::HNSProviding {
 public:
  // The back end's networks.
  virtual std::shared_ptr<toolkit::RxObservable<HNSNetworks>> networksObservable() const = 0;
  // The connected network, or null.
  virtual std::shared_ptr<toolkit::RxObservable<std::shared_ptr<koapi::KOAPIHNSNetworkProtocol>>>
  connectedNetworkObservable() const = 0;
  // Sets the trust of `for_`; fails with the back end's error.
  virtual std::shared_ptr<toolkit::Promise<foundation::Unit, foundation::NSError>> setNetworksTrust(
      koapi::KOAPIHNSNetworkTrust trust, const HNSNetworks& for_) = 0;
};

// The service under `ServiceName::HNSProviding` when it adopts this `HNSProviding` (with its
// requirements), else null, also for a null registry. Call it qualified: `modulekit::hns` answers the
// bare marker.
inline std::shared_ptr<HNSProviding> hns(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<HNSProviding>(modulekit::ServiceName::HNSProviding);
}
inline std::shared_ptr<HNSProviding> hns(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? mosaicore::hns(*services) : nullptr;
}

}  // namespace mosaicore
