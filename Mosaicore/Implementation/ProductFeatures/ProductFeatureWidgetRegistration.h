#pragma once

// Widgets: the small view controllers through which a feature shows itself in the dashboard and the
// settings panes. A feature publishes a list of registrations; each says for which placements it creates
// a controller, creates it on demand and gives its priority there (smaller first).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/SharedServices.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Mosaicore/Implementation/ProductFeatures/ApplicationMorphing.h"
#include "Mosaicore/Implementation/ProductFeatures/MUKModuleContentMorphing.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureIdentifiers.h"
#include "Platform/AppKit/ViewController.h"

namespace mosaicore {

// Whatever a placement needs besides the widget's controller.
class ProductFeatureWidgetMetadata : public virtual foundation::Object {};

// One widget of a feature. Main thread.
class ProductFeatureWidgetRegistration : public virtual foundation::Object {
 public:
  virtual ProductFeatureIdentifiers feature() const = 0;
  virtual FeatureCategories category() const = 0;
  virtual ProductFeatureWidgetIdentifier identifier() const = 0;
  virtual bool willCreateController(ProductFeatureWidgetPlacements forPlacement) const = 0;
  // A new controller for a placement the widget serves (asking for another is a programming error).
  virtual std::shared_ptr<appkit::ViewController> createController(
      ProductFeatureWidgetPlacements forPlacement, const modulekit::ViewControllerSetupContext& withParentContext) = 0;
  virtual std::shared_ptr<ProductFeatureWidgetMetadata> metadata(ProductFeatureWidgetPlacements forPlacement) const = 0;
  // Smaller sorts first.
  virtual std::uint16_t priority(ProductFeatureWidgetPlacements for_) const = 0;
};

using ProductFeatureWidgetRegistrations = std::vector<std::shared_ptr<ProductFeatureWidgetRegistration>>;

// The unqualified name of a class ("FirewallWidget" for `shields::FirewallWidget`), the same wherever it
// is asked. Any thread.
std::string unqualifiedClassName(const std::type_info& type);

class ProductFeatureWidgetMorphingWrapper;

// The base of widget registrations: a subclass declares its placements in `projections()` (a screen class
// per placement) and, where needed, their metadata; the priorities come from the morphing service, which
// the registration reads without keeping alive. A subclass overriding one `metadata` overload adds
// `using ProductFeatureWidgetRegistrationBase::metadata;`. Main thread.
class ProductFeatureWidgetRegistrationBase : public virtual ProductFeatureWidgetRegistration,
                                             public std::enable_shared_from_this<ProductFeatureWidgetRegistrationBase> {
 public:
  // Stops the process when the registry has no morphing service.
  ProductFeatureWidgetRegistrationBase(ProductFeatureIdentifiers feature, FeatureCategories category,
                                       const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                                       std::shared_ptr<modulekit::DataStorageAccessProtocol> cache);

  ProductFeatureIdentifiers feature() const override { return feature_; }
  FeatureCategories category() const override { return category_; }
  // The name of the registration's class, as `widgetTypeIdentifier<Class>()` gives it.
  ProductFeatureWidgetIdentifier identifier() const override;
  // The screen class of each placement the widget serves. Default: none.
  virtual std::map<ProductFeatureWidgetPlacements, modulekit::ViewControllerType> projections() const;
  // The metadata of each placement. Default: none.
  virtual std::map<ProductFeatureWidgetPlacements, std::shared_ptr<ProductFeatureWidgetMetadata>> metadata() const;

  // True when `projections()` has the placement.
  bool willCreateController(ProductFeatureWidgetPlacements forPlacement) const override;
  // A new screen of the placement's class, made with the registration's registry and cache and the given
  // context. A placement without a projection stops the process.
  std::shared_ptr<appkit::ViewController> createController(
      ProductFeatureWidgetPlacements forPlacement,
      const modulekit::ViewControllerSetupContext& withParentContext) override;
  std::shared_ptr<ProductFeatureWidgetMetadata> metadata(ProductFeatureWidgetPlacements forPlacement) const override;
  // The morphing service's priority for this feature, widget and placement; the lowest priority (the
  // largest value) once the service is gone.
  std::uint16_t priority(ProductFeatureWidgetPlacements for_) const override;

  // The identifier of the registration class `W`.
  template <class W>
  static ProductFeatureWidgetIdentifier widgetTypeIdentifier() {
    return ProductFeatureWidgetIdentifier(unqualifiedClassName(typeid(W)));
  }

  // This registration narrowed to the placements that `contentMorphing` allows.
  std::shared_ptr<ProductFeatureWidgetMorphingWrapper> with(
      std::shared_ptr<MUKModuleContentMorphingSettings> contentMorphing);

 protected:
  // The registry, or null once it is gone.
  std::shared_ptr<modulekit::SharedServicesProtocol> services() const { return services_.lock(); }
  const std::shared_ptr<modulekit::DataStorageAccessProtocol>& cache() const { return cache_; }
  std::shared_ptr<ApplicationMorphing> appMorphing() const { return appMorphing_.lock(); }

 private:
  // The registry owns, through the feature registry, the features that hold their registrations.
  std::weak_ptr<modulekit::SharedServicesProtocol> services_;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> cache_;
  ProductFeatureIdentifiers feature_;
  FeatureCategories category_;
  std::weak_ptr<ApplicationMorphing> appMorphing_;
};

// A registration narrowed to the placements its module's content-morphing settings allow: the first
// widget entry of the feature's settings that names this widget (or names none) decides. Without
// settings for the feature it allows nothing and takes the `supportive` category. Main thread.
class ProductFeatureWidgetMorphingWrapper : public virtual ProductFeatureWidgetRegistration {
 public:
  ProductFeatureWidgetMorphingWrapper(std::shared_ptr<ProductFeatureWidgetRegistration> widget,
                                      std::shared_ptr<MUKModuleContentMorphingSettings> contentMorphing);

  ProductFeatureIdentifiers feature() const override { return widget_->feature(); }
  FeatureCategories category() const override;
  ProductFeatureWidgetIdentifier identifier() const override { return widget_->identifier(); }
  bool willCreateController(ProductFeatureWidgetPlacements forPlacement) const override;
  // The wrapped widget's controller; a placement the wrapper does not allow stops the process.
  std::shared_ptr<appkit::ViewController> createController(
      ProductFeatureWidgetPlacements forPlacement,
      const modulekit::ViewControllerSetupContext& withParentContext) override;
  // The wrapped widget's metadata for an allowed placement, else none.
  std::shared_ptr<ProductFeatureWidgetMetadata> metadata(ProductFeatureWidgetPlacements forPlacement) const override;
  std::uint16_t priority(ProductFeatureWidgetPlacements for_) const override { return widget_->priority(for_); }

  const std::shared_ptr<ProductFeatureWidgetRegistration>& widget() const { return widget_; }

 private:
  std::optional<MUKProductFeatureSettings> featureSettings() const;

  std::shared_ptr<ProductFeatureWidgetRegistration> widget_;
  // Owned: the settings hold neither the wrapper nor its widget, so no cycle forms; a module's settings
  // handed over here have no other owner.
  std::shared_ptr<MUKModuleContentMorphingSettings> contentMorphing_;
};

// The registrations sorted by their priority for the placement, smaller first; equal priorities keep
// their order.
ProductFeatureWidgetRegistrations sortedByPriority(ProductFeatureWidgetRegistrations registrations,
                                                   ProductFeatureWidgetPlacements for_);

}  // namespace mosaicore
