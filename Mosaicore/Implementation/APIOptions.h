#pragma once

// Options the host hands to the back end.

#include <mutex>
#include <optional>

#include "Platform/Foundation/Number.h"
#include "Platform/Foundation/Object.h"

namespace mosaicore {

// A parameter object the host fills for the back-end framework, which reads it through the accessors
// below. Each option is a boxed Boolean, absent when not set. Usable from any thread.
class APIOptions : public foundation::Object {
 public:
  // An absent Boolean stays absent; a present one becomes a number holding it.
  APIOptions(std::optional<bool> usePIKE, std::optional<bool> useLegacyShieldAlertNotifications);

  std::optional<foundation::Number> usePIKE() const;
  void setUsePIKE(std::optional<foundation::Number> value);

  std::optional<foundation::Number> useLegacyShieldAlertNotifications() const;
  void setUseLegacyShieldAlertNotifications(std::optional<foundation::Number> value);

 private:
  mutable std::mutex mutex_;
  std::optional<foundation::Number> usePIKE_;
  std::optional<foundation::Number> useLegacyShieldAlertNotifications_;
};

}  // namespace mosaicore
