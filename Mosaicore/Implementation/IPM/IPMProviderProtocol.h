#pragma once

// The messaging provider service as the framework calls it, and the response header through which the
// message server names a promoted action.

#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/Services/IPMProviderProtocol.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/IPM/DORIPMElements.h"
#include "Mosaicore/Implementation/IPM/IPMProviderError.h"
#include "Mosaicore/Implementation/IPM/IPMSessionContext.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/Promise.h"

namespace mosaicore {

// Names of the message server's campaign-check response headers.
struct IPMCampaignCheckResponseHeader {
  IPMCampaignCheckResponseHeader() = delete;
  // The header that names a promoted action.
  static inline const std::string promotedAction = "ipm-promoted-action";
};

// The messaging provider: delivers the content of message elements. The host implements it and
// registers it under `ServiceName::IPMProvider`; the provider's other members are the host's own. Any
// thread may ask; the promise settles where the provider settles it.
class IPMProviderProtocol : public virtual modulekit::IPMProviderProtocol {
 public:
  using ContentPromise = toolkit::Promise<foundation::Data, IPMProviderError>;

  // The element's content, requested with the context when there is one.
  virtual std::shared_ptr<ContentPromise> requestContent(DORIPMElements element,
                                                         std::optional<IPMSessionContext> context) = 0;
};

// The service under `ServiceName::IPMProvider` when it adopts this `IPMProviderProtocol` (with its
// requirements), else null, also for a null registry. Does what the registry's `service(name)` does about
// threads. Call it qualified: `modulekit::ipm` answers the bare marker.
inline std::shared_ptr<IPMProviderProtocol> ipm(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<IPMProviderProtocol>(modulekit::ServiceName::IPMProvider);
}
inline std::shared_ptr<IPMProviderProtocol> ipm(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? mosaicore::ipm(*services) : nullptr;
}

}  // namespace mosaicore
