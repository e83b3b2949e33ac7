#pragma once

// The widgets that product features contribute to the smart scan: where they are shown, the state a
// widget reports, the contracts of a widget, its controller and its delegate, a feature's smart-scan
// plug-in, and the gathering of all features' widgets for one placement in display order.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModuleKit/Services/SmartScanProviders.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Mosaicore/Implementation/SmartScan/SmartScanFlow.h"
#include "Mosaicore/SmartScanVisuals.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Object.h"
#include "ToolKit/EventsAndObservers.h"

namespace mosaicore {

// The places of the smart scan where widgets are shown.
enum class SmartScanFeaturePlacement {
  smartScan2Security,
  smartScan2Performance,
  smartScanZenithBasic,
  smartScanZenithGilded,
  smartScanZenithTracking,
  smartScanZenithPrivacy,
  smartScanZenithPerformance,
};

// What a widget reports: its status and a short message. Plain value.
struct SmartScanWidgetState {
  enum class Status { success, resolvableFix, resolvableInstall, upsellIssue, irelevant, fetching, resolving };
  using Factory = std::function<SmartScanWidgetState(std::optional<std::string> message)>;

  Status status;
  std::optional<std::string> message = std::nullopt;

  // A state of that status with the given message. There is none for `resolving`: set `status`.
  static const Factory success;
  static const Factory resolvableFix;
  static const Factory resolvableInstall;
  static const Factory upsellIssue;
  static const Factory irelevant;
  // `fetching`, with no message.
  static const std::function<SmartScanWidgetState()> fetching;

  // Something the user can act on: a fix, an install or an upsell.
  bool isIssue() const {
    return status == Status::resolvableFix || status == Status::resolvableInstall || status == Status::upsellIssue;
  }

  friend bool operator==(const SmartScanWidgetState&, const SmartScanWidgetState&) = default;
};

class SmartScanWidgetController;
class SmartScanWidgetDelegate;

// One widget a feature contributes. The feature implements it. Main thread.
class SmartScanWidgetProvider : public virtual modulekit::SmartScanWidgetProvider {
 public:
  // The widget's position in `for_`, or none when it is not shown there.
  virtual std::optional<int> order(SmartScanFeaturePlacement for_) const = 0;
  // The controller of the widget shown in `for_`, telling `delegate` (held weakly) what happens.
  virtual std::shared_ptr<SmartScanWidgetController> createController(
      SmartScanFeaturePlacement for_, std::weak_ptr<SmartScanWidgetDelegate> delegate) = 0;
};

using SmartScanFeatureWidgets = std::vector<std::shared_ptr<SmartScanWidgetProvider>>;

// The controller of one shown widget. The feature implements it. Main thread.
class SmartScanWidgetController : public virtual foundation::Object {
 public:
  virtual SmartScanFeaturePlacement placement() const = 0;
  virtual std::shared_ptr<toolkit::RxObservable<SmartScanWidgetState>> state() const = 0;
  virtual std::string title() const = 0;
  virtual std::shared_ptr<appkit::ViewController> viewController() const = 0;
  // Reads the feature's state again, acts on the reported issue, and stops what either started.
  virtual void refresh() = 0;
  virtual void resolve() = 0;
  virtual void cancel() = 0;
};

// Hears from shown widgets. The host implements it. Main thread.
class SmartScanWidgetDelegate : public virtual foundation::Object {
 public:
  virtual void widgetDidChangeState(const std::shared_ptr<SmartScanWidgetController>& widget,
                                    const SmartScanWidgetState& state) = 0;
  // The widget asks the host to leave the smart scan for `route`.
  virtual void widgetRequestsNavigation(const std::shared_ptr<SmartScanWidgetController>& widget,
                                        const std::string& route) = 0;
};

// A feature's part in the smart-scan flow. The feature implements it. Main thread.
class SmartScanPluginProvider : public virtual modulekit::SmartScanPluginProvider {
 public:
  // The feature's steps in the flow of `variant`, in their order.
  virtual std::vector<std::shared_ptr<SmartScanStepProtocol>> steps(SmartScanVariant variant) = 0;
};

// The widgets to show in `for_`, in display order: every registered feature's widgets, in feature order
// and each feature's own order, that give an order for `for_`, sorted by it (each widget is asked once;
// equal orders keep their places). A contributed widget that is not a `SmartScanWidgetProvider` of this
// framework has no order anywhere. Reads the registry on the calling thread and keeps nothing.
SmartScanFeatureWidgets smartScanWidgets(const ProductFeaturesRegistrator& registry, SmartScanFeaturePlacement for_);

}  // namespace mosaicore
