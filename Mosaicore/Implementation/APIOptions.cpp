/*
 * Stores two optional switches as boxed numbers behind one mutex. Each accessor locks for a single
 * copy or assignment, so reading both options takes two locks and may straddle a change made
 * between them.
 */
#include "Mosaicore/Implementation/APIOptions.h"

#include <utility>

namespace mosaicore {

namespace {

// Tests presence, not the value: false becomes a number holding false, and only an absent Boolean
// stays absent.
std::optional<foundation::Number> boxed(std::optional<bool> value) {
  if (!value) return std::nullopt;
  return foundation::Number(*value);
}

}  // namespace

APIOptions::APIOptions(std::optional<bool> usePIKE, std::optional<bool> useLegacyShieldAlertNotifications)
    : usePIKE_(boxed(usePIKE)), useLegacyShieldAlertNotifications_(boxed(useLegacyShieldAlertNotifications)) {}

std::optional<foundation::Number> APIOptions::usePIKE() const {
  std::lock_guard lock(mutex_);
  return usePIKE_;
}

void APIOptions::setUsePIKE(std::optional<foundation::Number> value) {
  std::lock_guard lock(mutex_);
  usePIKE_ = std::move(value);
}

std::optional<foundation::Number> APIOptions::useLegacyShieldAlertNotifications() const {
  std::lock_guard lock(mutex_);
  return useLegacyShieldAlertNotifications_;
}

void APIOptions::setUseLegacyShieldAlertNotifications(std::optional<foundation::Number> value) {
  std::lock_guard lock(mutex_);
  useLegacyShieldAlertNotifications_ = std::move(value);
}

}  // namespace mosaicore
