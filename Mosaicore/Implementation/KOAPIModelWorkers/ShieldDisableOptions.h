#pragma once

#include <optional>
#include <span>

#include "Platform/Foundation/Values.h"
#include "Platform/KOAPI/KOAPIObjectRuntime.h"
#include "Platform/KOAPI/KOAPIShieldsConfiguration.h"

namespace mosaicore {

// How, and until when, a shield is to be switched off: the disable options a shield record carries in a
// write. An immutable value, usable from any thread. The back end reads it by name: "type" answers the
// raw integer of the type, "untilTime" the date or none; neither can be set through the runtime.
class ShieldDisableOptions final : public koapi::KOAPIShieldDisableOptionsProtocol,
                                   public koapi::RuntimeVisible<ShieldDisableOptions> {
 public:
  ShieldDisableOptions(koapi::KOAPIShieldDisableTypes type, std::optional<foundation::Date> until)
      : type_(type), untilTime_(until) {}

  koapi::KOAPIShieldDisableTypes type() const override { return type_; }
  koapi::OptionalDate untilTime() const override { return untilTime_; }

  static std::span<const koapi::RuntimeProperty<ShieldDisableOptions>> runtimeProperties();

 private:
  const koapi::KOAPIShieldDisableTypes type_;
  const koapi::OptionalDate untilTime_;
};

}  // namespace mosaicore
