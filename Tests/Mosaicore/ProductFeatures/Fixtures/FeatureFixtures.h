#pragma once

// What the feature plug-ins and the tests share: a morphing service with a priority table, status items
// and event-log sources that carry a name, widget registrations over a small screen, a module with stored
// route tables, and the handle through which a test makes a feature republish its widgets.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/RouteAccessibility.h"
#include "ModuleKit/SharedDataStorage.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Mosaicore/Implementation/ProductFeatures/ApplicationMorphing.h"
#include "Mosaicore/Implementation/ProductFeatures/MCUIModuleProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureWidgetRegistration.h"
#include "Tests/ModuleKit/Fixtures/RoutingFixtures.h"

namespace featurefixtures {

// A messaging parameters provider with no parameters, relying on the defaults for data sets.
class FixtureParameters : public mosaicore::IPMParametersProviding {
 public:
  std::shared_ptr<ParametersPromise> ipmParameters(mosaicore::DORIPMElements) const override {
    return ParametersPromise::value({});
  }
  foundation::AnyDictionary ipmParameters(
      mosaicore::DORIPMElements, const std::shared_ptr<koapi::KOAPIEventLogActivityDataProtocol>&) const override {
    return {};
  }
};

// A morphing service whose widget priorities come from a table keyed by widget identifier (100 for a
// widget it does not list) and whose category priorities are the category's position, reversed when
// asked. It keeps the preparations it is given weakly and counts additions and removals.
class FixtureMorphing : public modulekit::BackgroundServiceConcreteProtocol, public mosaicore::ApplicationMorphing {
 public:
  static std::shared_ptr<FixtureMorphing> createService(const std::shared_ptr<modulekit::SharedServicesProtocol>&,
                                                        const std::shared_ptr<modulekit::DataStorageAccessProtocol>&,
                                                        const std::string&) {
    auto morphing = std::make_shared<FixtureMorphing>();
    morphing->widgetPriorities = {{"VpnWidget", 1}, {"QuarantineWidget", 3}, {"FirewallWidget", 5}};
    return morphing;
  }

  std::uint16_t priority(mosaicore::ProductFeatureIdentifiers, const mosaicore::ProductFeatureWidgetIdentifier& widget,
                         mosaicore::ProductFeatureWidgetPlacements) const override {
    auto entry = widgetPriorities.find(widget.rawValue);
    return entry == widgetPriorities.end() ? 100 : entry->second;
  }
  std::uint16_t priority(mosaicore::FeatureCategories forCategory) const override {
    auto position = static_cast<std::uint16_t>(forCategory);
    return reverseCategories ? static_cast<std::uint16_t>(100 - position) : position;
  }
  void addVariantUpdatePreparation(const std::shared_ptr<mosaicore::MUKMorphingVariantUpdatePreparation>& p) override {
    preparations.emplace_back(p.get(), p);
    ++added;
  }
  void removeVariantUpdatePreparation(const mosaicore::MUKMorphingVariantUpdatePreparation& p) override {
    std::erase_if(preparations, [&p](const auto& entry) { return entry.first == &p; });
    ++removed;
  }

  std::map<std::string, std::uint16_t> widgetPriorities;
  bool reverseCategories = false;
  std::vector<std::pair<const mosaicore::MUKMorphingVariantUpdatePreparation*,
                        std::weak_ptr<mosaicore::MUKMorphingVariantUpdatePreparation>>>
      preparations;
  int added = 0;
  int removed = 0;
};

// Something that carries a name, so that a test can tell items apart whichever plug-in made them.
class Named : public virtual foundation::Object {
 public:
  virtual std::string name() const = 0;
};

class FixtureStatusItem : public mosaicore::ProductFeatureStatusInfo, public Named {
 public:
  explicit FixtureStatusItem(
      std::string name,
      mosaicore::ProductFeatureMessageInfo info = {mosaicore::FeatureCategories::security,
                                                   mosaicore::ProductFeatureMessageInfo::Type::error,
                                                   mosaicore::ProductFeatureMessageInfo::Priority::high})
      : name_(std::move(name)), info_(info) {}
  std::string name() const override { return name_; }
  mosaicore::ProductFeatureMessageInfo messageInfo() const override { return info_; }

 private:
  std::string name_;
  mosaicore::ProductFeatureMessageInfo info_;
};

class FixtureEventLog : public modulekit::EventLogProvider, public Named {
 public:
  explicit FixtureEventLog(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::string name_;
};

// The screen a fixture widget projects.
class WidgetScreen : public modulekit::ViewControllerBase {
 public:
  using ViewControllerBase::ViewControllerBase;
};

// A widget registration that projects `WidgetScreen` into the placements it is made with.
class FixtureWidget : public mosaicore::ProductFeatureWidgetRegistrationBase {
 public:
  FixtureWidget(mosaicore::ProductFeatureIdentifiers feature,
                const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
                std::shared_ptr<modulekit::DataStorageAccessProtocol> cache,
                std::set<mosaicore::ProductFeatureWidgetPlacements> placements)
      : ProductFeatureWidgetRegistrationBase(feature, mosaicore::category(feature), services, std::move(cache)),
        placements_(std::move(placements)) {}

  std::map<mosaicore::ProductFeatureWidgetPlacements, modulekit::ViewControllerType> projections() const override {
    std::map<mosaicore::ProductFeatureWidgetPlacements, modulekit::ViewControllerType> result;
    for (auto placement : placements_) result.emplace(placement, modulekit::viewControllerType<WidgetScreen>());
    return result;
  }

 private:
  std::set<mosaicore::ProductFeatureWidgetPlacements> placements_;
};

// The widgets of the fixture features, each named after its feature.
class FirewallWidget : public FixtureWidget {
 public:
  using FixtureWidget::FixtureWidget;
};
class QuarantineWidget : public FixtureWidget {
 public:
  using FixtureWidget::FixtureWidget;
};
class VpnWidget : public FixtureWidget {
 public:
  using FixtureWidget::FixtureWidget;
};

// Makes a fixture feature publish other widgets, as a feature does when its state changes.
class WidgetPublishing : public virtual foundation::Object {
 public:
  // Publishes the feature's widgets without the first one.
  virtual void dropFirstWidget() = 0;
};

// A user-interface module with stored route tables and the fixture verifier.
class FixtureFeatureModule : public mosaicore::MCUIModuleProtocol {
 public:
  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }
  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override {
    // The module host's fixture verifier with no tables of its own: the default answer.
    return [](const std::shared_ptr<modulekit::SharedServicesProtocol>& services,
              const std::shared_ptr<modulekit::DataStorageAccessProtocol>& cache,
              const std::set<std::string>& routes) -> std::shared_ptr<modulekit::RouteAccessibilityConcreteProtocol> {
      return std::make_shared<fixtures::FixtureVerifier>(services, cache, routes, fixtures::VerifierTables{});
    };
  }
};

// A route of a fixture module or feature, shown by `WidgetScreen`.
inline modulekit::RouteMappingEntry route(const std::string& navigatorID, const std::string& analyticsId) {
  return {navigatorID, modulekit::viewControllerType<WidgetScreen>(),
          std::make_shared<modulekit::ModuleRouteInfo>(analyticsId, modulekit::RouteUsageType::reuse)};
}

}  // namespace featurefixtures
