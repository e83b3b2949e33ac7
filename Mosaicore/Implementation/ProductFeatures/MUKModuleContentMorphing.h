#pragma once

// A module's content-morphing settings: per feature, the category the feature takes and which of its
// widgets may appear in which placements.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/ProductFeatures/ApplicationMorphing.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Platform/Foundation/Values.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The placements of a feature's widget; with no identifier, of every widget of the feature. Plain value.
struct MUKWidgetSettings {
  std::optional<ProductFeatureWidgetIdentifier> identifier;
  std::vector<ProductFeatureWidgetPlacements> placement;

  friend bool operator==(const MUKWidgetSettings&, const MUKWidgetSettings&) = default;
};

// The settings of one feature: its category and its widgets' placements, first matching entry wins.
// Plain value.
struct MUKProductFeatureSettings {
  ProductFeatureIdentifiers featureIdentifier;
  FeatureCategories category;
  std::vector<MUKWidgetSettings> widgets;

  friend bool operator==(const MUKProductFeatureSettings&, const MUKProductFeatureSettings&) = default;
};

// Where the settings of a module's features are read. Threads as the implementation says.
class MUKModuleContentMorphingSettings : public virtual foundation::Object {
 public:
  virtual std::optional<MUKProductFeatureSettings> settings(ProductFeatureIdentifiers for_) const = 0;
};

// Holds a module's content-morphing settings, announces each update on `settingUpdated`, and is told by
// the morphing service before the application's variant changes (a subclass overrides
// `prepareForVariantUpdate` to act on it). It reads the morphing service without keeping it alive.
// Made with `create`; main thread, except `settingUpdated`, which is thread-safe.
class MUKModuleContentMorphing : public virtual MUKModuleContentMorphingSettings,
                                 public virtual MUKMorphingVariantUpdatePreparation,
                                 public std::enable_shared_from_this<MUKModuleContentMorphing> {
 public:
  // Registers the new holder with the morphing service; the process stops when the registry has none.
  static std::shared_ptr<MUKModuleContentMorphing> create(
      const std::shared_ptr<modulekit::SharedServicesProtocol>& withServices);
  // Removes itself from the morphing service, when that is still there.
  ~MUKModuleContentMorphing() override;
  MUKModuleContentMorphing(const MUKModuleContentMorphing&) = delete;
  MUKModuleContentMorphing& operator=(const MUKModuleContentMorphing&) = delete;

  // Assigned on every `update`.
  std::shared_ptr<toolkit::RxObservable<foundation::Unit>> settingUpdated() const { return settingUpdated_; }

  // Replaces every setting by those of the list, keyed by feature (a later entry for a feature replaces an
  // earlier one), then notifies `settingUpdated`.
  virtual void update(const std::vector<MUKProductFeatureSettings>& settings);
  // Does nothing.
  void prepareForVariantUpdate(ApplicationMorphingVariant variant) override;
  std::optional<MUKProductFeatureSettings> settings(ProductFeatureIdentifiers for_) const override;

 protected:
  // Stops the process when the registry has no morphing service. Call `attach()` once the object is owned
  // by a `std::shared_ptr` (`create` does).
  explicit MUKModuleContentMorphing(const std::shared_ptr<modulekit::SharedServicesProtocol>& withServices);
  // Registers with the morphing service.
  void attach();

  // The registry, or null once it is gone.
  std::shared_ptr<modulekit::SharedServicesProtocol> services() const { return services_.lock(); }
  toolkit::DisposablesHolder& disposables() { return disposables_; }

 private:
  std::shared_ptr<toolkit::Observable<foundation::Unit>> settingUpdated_ =
      toolkit::Observable<foundation::Unit>::create(foundation::Unit{}, true);
  std::map<ProductFeatureIdentifiers, MUKProductFeatureSettings> settings_;
  toolkit::DisposablesHolder disposables_;
  std::weak_ptr<modulekit::SharedServicesProtocol> services_;
  std::weak_ptr<ApplicationMorphing> appMorphing_;
};

}  // namespace mosaicore
