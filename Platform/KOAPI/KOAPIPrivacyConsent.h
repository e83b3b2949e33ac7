#pragma once

// The back end's privacy-consent configuration: what the user agreed to share and to be shown.

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace koapi {

// The consent flags, `X(Type, name, Name)` in declaration order; each a `foundation::Number` holding a
// Boolean, none when the object says nothing about it (in a write: no change).
#define KOAPI_GDPR_MEMBERS(X)                                                \
  X(koapi::OptionalNumber, shareThreatInfoEnabled, ShareThreatInfoEnabled)   \
  X(koapi::OptionalNumber, offersEnabled, OffersEnabled)                     \
  X(koapi::OptionalNumber, thirdPartyOffersEnabled, ThirdPartyOffersEnabled) \
  X(koapi::OptionalNumber, analyticsEnabled, AnalyticsEnabled)               \
  X(koapi::OptionalNumber, guiAnalyticsEnabled, GuiAnalyticsEnabled)

class KOAPIGDPRConfigurationProtocol : public virtual foundation::Object {
 public:
#define KOAPI_DECLARE_GDPR_GETTER(Type, name, Name) virtual Type name() const = 0;
  KOAPI_GDPR_MEMBERS(KOAPI_DECLARE_GDPR_GETTER)
#undef KOAPI_DECLARE_GDPR_GETTER
};

}  // namespace koapi
