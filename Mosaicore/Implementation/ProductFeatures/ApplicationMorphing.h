#pragma once

// The application-morphing service: how the application's variant orders widgets, categories and
// messages, and who is told before the variant changes. The host implements it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "ModuleKit/Services/ApplicationMorphing.h"
#include "ModuleKit/Services/ServiceNames.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// The variants the application can take.
enum class ApplicationMorphingVariant { vpn };

// Told before the application's variant changes. Main thread.
class MUKMorphingVariantUpdatePreparation : public virtual foundation::Object {
 public:
  virtual void prepareForVariantUpdate(ApplicationMorphingVariant variant) = 0;
};

// The priority a variant gives a feature's widgets (all of them when `widgetIdentifier` is absent), for
// implementations of the service. Plain value.
struct VariantFeaturePriority {
  ProductFeatureIdentifiers featureIdentifier;
  std::optional<ProductFeatureWidgetIdentifier> widgetIdentifier;
  std::uint16_t priority;

  friend bool operator==(const VariantFeaturePriority&, const VariantFeaturePriority&) = default;
};

// The service that adapts the application's content to its variant. The host implements it and
// registers it under `ServiceName::ApplicationMorphing` before any widget registration or module content
// morphing is made; smaller priorities sort first. Main thread.
class ApplicationMorphing : public virtual modulekit::ApplicationMorphing {
 public:
  // The priority of a feature's widget in a placement.
  virtual std::uint16_t priority(ProductFeatureIdentifiers for_, const ProductFeatureWidgetIdentifier& widget,
                                 ProductFeatureWidgetPlacements placement) const = 0;
  // The priority of a feature category.
  virtual std::uint16_t priority(FeatureCategories forCategory) const = 0;
  // Tells `preparation` before each variant change until it is removed. The service holds it weakly, so
  // that a preparation's lifetime stays its owner's.
  virtual void addVariantUpdatePreparation(const std::shared_ptr<MUKMorphingVariantUpdatePreparation>& preparation) = 0;
  // Stops telling `preparation`, found by identity; may be called from the preparation's destructor.
  virtual void removeVariantUpdatePreparation(const MUKMorphingVariantUpdatePreparation& preparation) = 0;

  // Whether `leftMessage` sorts before `rightMessage`: errors before suggestions, then the more urgent
  // priority first, then the category with the smaller priority (equal category priorities: false).
  bool compare(const ProductFeatureMessageInfo& leftMessage, const ProductFeatureMessageInfo& rightMessage) const;
};

// The service under `ServiceName::ApplicationMorphing` when it adopts this `ApplicationMorphing` (with
// its requirements), else null, also for a null registry. Does what the registry's `service(name)` does
// about threads. Call it qualified: `modulekit::appMorphing` answers the bare marker.
inline std::shared_ptr<ApplicationMorphing> appMorphing(modulekit::SharedServicesProtocol& services) {
  return services.serviceAs<ApplicationMorphing>(modulekit::ServiceName::ApplicationMorphing);
}
inline std::shared_ptr<ApplicationMorphing> appMorphing(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  return services ? mosaicore::appMorphing(*services) : nullptr;
}

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::ApplicationMorphingVariant> {
  static constexpr std::array cases{std::pair{mosaicore::ApplicationMorphingVariant::vpn, std::string_view("vpn")}};
};
