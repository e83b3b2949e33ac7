#pragma once

// The onboarding service and the contexts of its setup wizard.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "ModuleKit/Services/SystemAccessRights.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace modulekit {

// Why the setup wizard is shown: to set up the smart VPN connection or the kill switch. Raw values are
// the case names.
enum class SetupWizardContext { smartVPN, killSwitch };

// The service that leads the user through the product's set-up: the setup wizard with the system rights
// still to grant. The host implements it and registers it under `ServiceName::Onboarding` (the object it
// registers also adopts `BackgroundServiceProtocol`, as every registered service does). Main thread.
//
// Call the one-argument `showWizard` through this interface: an implementation that overrides the
// requirement hides it in its own class.
class Onboarding : public virtual foundation::Object {
 public:
  // Shows the setup wizard for the rights `for_` (none: the rights the product still lacks) in `context`.
  virtual void showWizard(std::optional<SystemAccessRights> for_, std::optional<SetupWizardContext> context) = 0;

  // Shows the setup wizard for `for_` without a context.
  void showWizard(std::optional<SystemAccessRights> for_) { showWizard(for_, std::nullopt); }
};

}  // namespace modulekit

template <>
struct foundation::EnumTraits<modulekit::SetupWizardContext> {
  static constexpr std::array cases{
      std::pair{modulekit::SetupWizardContext::smartVPN, std::string_view("smartVPN")},
      std::pair{modulekit::SetupWizardContext::killSwitch, std::string_view("killSwitch")},
  };
};
