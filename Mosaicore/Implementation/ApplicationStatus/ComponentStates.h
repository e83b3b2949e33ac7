#pragma once

// The protection components of the product and their states as the back end reports them.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Foundation/Object.h"
#include "Platform/KOAPI/KOAPIShieldStatusProtocol.h"

namespace mosaicore {

// The protection components of the product.
enum class Components {
  fileShield,
  mailShield,
  webShield,
  ransomware,
  airwarden,  // Wi-Fi network checks
  secureDns,
  shadeveil,  // anti-tracking
  firewall,
  networkMonitor,
  usbProtection,
  smartVPN,
  killSwitch,  // VPN kill switch
  intrusionPrevention,
  remoteAccessShield,
  downloadProtection,
  household,
};

// Every component, in declaration order.
inline constexpr std::array<Components, 16> allComponents{
    Components::fileShield,          Components::mailShield,         Components::webShield,
    Components::ransomware,          Components::airwarden,          Components::secureDns,
    Components::shadeveil,           Components::firewall,           Components::networkMonitor,
    Components::usbProtection,       Components::smartVPN,           Components::killSwitch,
    Components::intrusionPrevention, Components::remoteAccessShield, Components::downloadProtection,
    Components::household,
};

// The information the application keeps about its components. Implemented by the host; any thread as the
// implementation says.
class ComponentsInfo : public virtual foundation::Object {
 public:
  // True while the protection components are still starting.
  virtual bool initializing() const = 0;
};

// The state of one component. Plain value; any thread.
struct ComponentStates {
  // The component reports errors.
  struct error {
    std::vector<koapi::KOAPIShieldErrors> errors;
    friend bool operator==(const error&, const error&) = default;
  };
  // The component waits for set-up steps.
  struct onboarding {
    std::vector<koapi::KOAPIShieldOnboardings> onboardings;
    friend bool operator==(const onboarding&, const onboarding&) = default;
  };
  // The component runs; `starting` while it is still starting.
  struct running {
    bool starting = false;
    friend bool operator==(const running&, const running&) = default;
  };
  struct disabled {
    friend bool operator==(const disabled&, const disabled&) = default;
  };
  struct notInstalled {
    friend bool operator==(const notInstalled&, const notInstalled&) = default;
  };

  ComponentStates(error value) : value(std::move(value)) {}       // NOLINT(google-explicit-constructor)
  ComponentStates(onboarding value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  ComponentStates(running value) : value(value) {}                // NOLINT(google-explicit-constructor)
  ComponentStates(disabled value) : value(value) {}               // NOLINT(google-explicit-constructor)
  ComponentStates(notInstalled value) : value(value) {}           // NOLINT(google-explicit-constructor)

  // The state of a back-end status object: 0 error (with its errors), 1 disabled, 2 onboarding (with its
  // onboardings), 3 running and starting, 4 running, 6 and 7 not installed. Any other value (5, which the
  // back end does not define as a state of its own, or one outside 0 to 7) is logged at error level and
  // becomes an error without codes, so that a new back end never stops the user interface.
  explicit ComponentStates(const koapi::KOAPIShieldStatusProtocol& status);

  bool isRunning() const { return std::holds_alternative<running>(value); }

  std::variant<error, onboarding, running, disabled, notInstalled> value;
  friend bool operator==(const ComponentStates&, const ComponentStates&) = default;
};

// The error that stands for a list of errors: always `generic` (raw value 1), whatever the list holds.
koapi::KOAPIShieldErrors main(const std::vector<koapi::KOAPIShieldErrors>& errors);
// A mask with bit n set for every error whose raw value n lies in 0 to 63.
std::int64_t hashed(const std::vector<koapi::KOAPIShieldErrors>& errors);
// The most pressing onboarding of a list: the first of the raw values 1, 2, 3, 4, 0 that the list holds.
std::optional<koapi::KOAPIShieldOnboardings> main(const std::vector<koapi::KOAPIShieldOnboardings>& onboardings);
// A mask with bit n set for every onboarding whose raw value n lies in 0 to 63.
std::int64_t hashed(const std::vector<koapi::KOAPIShieldOnboardings>& onboardings);

// Something with a component state, and the flags derived from it. Any thread as the adopter says.
class ComponentStatusProviding : public virtual foundation::Object {
 public:
  virtual ComponentStates componentState() const = 0;

  // Running, starting or not.
  bool enabled() const { return componentState().isRunning(); }
  // Part of this installation.
  bool available() const { return !std::holds_alternative<ComponentStates::notInstalled>(componentState().value); }
  bool onboardingFinished() const {
    return !std::holds_alternative<ComponentStates::onboarding>(componentState().value);
  }
  // Whether the component waits for the set-up step `onboarding` (compared by raw value).
  bool signals(koapi::KOAPIShieldOnboardings onboarding) const;
};

}  // namespace mosaicore
