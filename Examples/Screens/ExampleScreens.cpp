// The user-interface plug-in of the example: the main window with the dashboard, the scans and the scan
// progress (a screen that holds back every navigation away from it while its scan runs, and lets it go
// ahead once the scan has finished), and a one-shot feedback window. The scan screens belong to the scans
// feature, which the module registers with the feature registry and whose routes join the module's table.
// Its verifier answers the special routes of both windows with their first screens.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Examples/Screens/DashboardMessaging.h"
#include "Examples/Screens/DashboardStatus.h"
#include "Examples/Shared/ExampleVocabulary.h"
#include "ModuleKit/Navigator.h"
#include "ModuleKit/RouteIdentifiers.h"
#include "ModuleKit/SharedDataStorage.h"
#include "ModuleKit/UIModuleConcreteProtocol.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/PerShieldConfigurationModelWorkers.h"
#include "Mosaicore/Implementation/KOAPIModelWorkers/ShieldConfigurationRecords.h"
#include "Mosaicore/Implementation/Navigation/CommonRouteAccessibilityVerifier.h"
#include "Mosaicore/Implementation/ProductFeatures/MCUIModuleProtocol.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeatureProviding.h"
#include "Mosaicore/Implementation/ProductFeatures/ProductFeaturesRegistrator.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/KOAPI/KOAPIFactory.h"
#include "ToolKit/Result.h"

namespace examplescreens {

using modulekit::MainNavigatorRoute::CurrentRoute;
using modulekit::MainNavigatorRoute::UnknownRoute;
using modulekit::NavigatorID::MainNavigatorID;
namespace Route = modulekit::Route;

namespace {

std::shared_ptr<mosaicore::ExceptionSafeLogger> mainBundleLogger() {
  static const auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::MainBundle);
  return logger;
}

}  // namespace

// The screens of this plug-in: each tells the application when it is on screen, and carries the
// plug-in's name as its module prefix so that its interface file is looked up in this bundle. Main thread.
class ExampleScreen : public modulekit::ViewControllerBase {
 public:
  ExampleScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                modulekit::ViewControllerSetupContext context, std::string name)
      : ViewControllerBase(sharedServices, std::move(localCache), std::move(context)), name_(std::move(name)) {}

  std::string className() const override { return "ExampleScreens." + name_; }

  void screenTransitionDidEnd() override {
    auto navigator = associatedNavigator();
    foundation::NotificationCenter::defaultCenter()->post(
        example::ScreenDidAppearNotification, nullptr,
        foundation::UserInfo{
            {example::kRouteKey, std::any(associatedRoute())},
            {example::kNavigatorIDKey, std::any(navigator ? navigator->navigatorID() : std::string())}});
  }

 private:
  std::string name_;
};

// The dashboard: the main window's first screen. Main thread.
class DashboardScreen : public ExampleScreen {
 public:
  DashboardScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                  modulekit::ViewControllerSetupContext context)
      : ExampleScreen(sharedServices, std::move(localCache), std::move(context), "DashboardScreen") {}
};

// The list of scans, one level below the dashboard. Main thread.
class ScansScreen : public ExampleScreen {
 public:
  ScansScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
              std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
              modulekit::ViewControllerSetupContext context)
      : ExampleScreen(sharedServices, std::move(localCache), std::move(context), "ScansScreen") {}
};

// The progress of a running scan. It starts a scan on the back end when it is added to a window and
// refuses to give up its window while the scan runs; it keeps the refused request and resumes it when the
// back end announces that the scan has finished. Main thread.
class ScanProgressScreen : public ExampleScreen {
 public:
  ScanProgressScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                     std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                     modulekit::ViewControllerSetupContext context)
      : ExampleScreen(sharedServices, std::move(localCache), std::move(context), "ScanProgressScreen") {}

  ~ScanProgressScreen() override { stopObserving(); }

  void willAddToNavigator() override {
    auto backEnd = koapi::KOAPIFactory::sharedInstance();
    scanManager_ = backEnd ? backEnd->createVSManager() : nullptr;
    if (!scanManager_) {
      mainBundleLogger()->error("No scan manager from the back end; the scan does not start");
      return;
    }
    scanRunning_ = true;
    mainBundleLogger()->info("Scan started");
    // The back end posts from its own thread; the screen reacts on the main queue.
    auto center = foundation::NotificationCenter::defaultCenter();
    std::weak_ptr<ScanProgressScreen> weakSelf = std::dynamic_pointer_cast<ScanProgressScreen>(shared_from_this());
    scanObserver_ = center->addObserver(example::ScanDidFinishNotification, nullptr, foundation::OperationQueue::main(),
                                        [weakSelf](const foundation::Notification&) {
                                          if (auto self = weakSelf.lock()) self->scanDidFinish();
                                        });
  }

  void didRemoveFromNavigator() override { stopObserving(); }

  bool canResignScreenOwnership(const std::shared_ptr<modulekit::RejectedNavigationContextProtocol>& context) override {
    if (!scanRunning_) return true;
    std::string action = "this window's closing";
    const auto reason = context->reason();
    if (const auto* navigation = std::get_if<modulekit::RejectedNavigationContextReasons::navigation>(&reason.value)) {
      action = "the navigation to " + navigation->route;
    } else if (std::holds_alternative<modulekit::RejectedNavigationContextReasons::appTerminate>(reason.value)) {
      action = "quitting";
    }
    example::printLine("veto: " + associatedRoute() + " holds back " + action + " until its scan has finished");
    heldContext_ = context;
    return false;
  }

 private:
  void scanDidFinish() {
    if (!scanRunning_) return;
    scanRunning_ = false;
    stopObserving();
    mainBundleLogger()->info("Scan finished");
    if (auto held = std::move(heldContext_)) {
      example::printLine("veto: " + associatedRoute() + " resumes what it held back");
      held->resume();
    }
  }

  void stopObserving() {
    if (scanObserver_) foundation::NotificationCenter::defaultCenter()->removeObserver(scanObserver_);
    scanObserver_ = nullptr;
  }

  bool scanRunning_ = false;
  std::shared_ptr<koapi::KOAPIVirusScanManagerProtocol> scanManager_;
  std::shared_ptr<modulekit::RejectedNavigationContextProtocol> heldContext_;
  foundation::NotificationCenter::ObserverToken scanObserver_;
};

// The feedback form, shown in a window of its own for every request. Main thread.
class FeedbackFormScreen : public ExampleScreen {
 public:
  FeedbackFormScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                     std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                     modulekit::ViewControllerSetupContext context)
      : ExampleScreen(sharedServices, std::move(localCache), std::move(context), "FeedbackFormScreen") {}
};

// The file shield's switch in the settings: the widget the shields feature contributes to the settings
// placement. Main thread.
class FileShieldSwitch : public appkit::ViewController {};

// The shields feature's one widget. Main thread.
class FileShieldWidget final : public mosaicore::ProductFeatureWidgetRegistration {
 public:
  mosaicore::ProductFeatureIdentifiers feature() const override {
    return mosaicore::ProductFeatureIdentifiers::shields;
  }
  mosaicore::FeatureCategories category() const override { return mosaicore::FeatureCategories::security; }
  mosaicore::ProductFeatureWidgetIdentifier identifier() const override {
    return mosaicore::ProductFeatureWidgetIdentifier(std::string("FileShieldWidget"));
  }
  bool willCreateController(mosaicore::ProductFeatureWidgetPlacements forPlacement) const override {
    return forPlacement == mosaicore::ProductFeatureWidgetPlacements::settings;
  }
  std::shared_ptr<appkit::ViewController> createController(mosaicore::ProductFeatureWidgetPlacements,
                                                           const modulekit::ViewControllerSetupContext&) override {
    return std::make_shared<FileShieldSwitch>();
  }
  std::shared_ptr<mosaicore::ProductFeatureWidgetMetadata> metadata(
      mosaicore::ProductFeatureWidgetPlacements) const override {
    return nullptr;
  }
  std::uint16_t priority(mosaicore::ProductFeatureWidgetPlacements) const override { return 1; }
};

std::string onOff(const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& configuration) {
  if (!configuration) return "unknown";
  auto enabled = configuration->enabled();
  if (!enabled) return "unknown";
  return enabled->boolValue() ? "on" : "off";
}

// The settings: the widgets of every feature for the settings placement, and the file shield's switch,
// which writes through the shield's own worker and shows what the worker's observable then holds. Main
// thread.
class SettingsScreen : public ExampleScreen {
 public:
  SettingsScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                 std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                 modulekit::ViewControllerSetupContext context)
      : ExampleScreen(sharedServices, std::move(localCache), std::move(context), "SettingsScreen") {}

  ~SettingsScreen() override { stopObserving(); }

  void willAddToNavigator() override {
    if (!worker_) {
      // The worker reads the shield now and follows the back end's notifications from here on.
      worker_ = mosaicore::FileShieldConfigurationModelWorker::create(false);
      std::weak_ptr<SettingsScreen> weakSelf = std::dynamic_pointer_cast<SettingsScreen>(shared_from_this());
      disposables_.append(worker_->configuration()->addObserver(
          {}, dispatch::DispatchQueue::main(),
          [weakSelf](const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& now,
                     const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& before) {
            if (auto self = weakSelf.lock()) self->fileShieldDidChange(now, before);
          }));
      example::printLine("shields: the settings screen's worker reads the file shield: " +
                         onOff(worker_->configuration()->get()));
      showWidgets();
    }
    std::weak_ptr<SettingsScreen> weakSelf = std::dynamic_pointer_cast<SettingsScreen>(shared_from_this());
    switchObserver_ = foundation::NotificationCenter::defaultCenter()->addObserver(
        example::SwitchFileShieldNotification, nullptr, foundation::OperationQueue::main(),
        [weakSelf](const foundation::Notification& n) {
          auto self = weakSelf.lock();
          if (!self || !n.userInfo) return;
          auto it = n.userInfo->find(foundation::AnyHashable(example::kEnabledKey));
          const auto* value = it == n.userInfo->end() ? nullptr : std::any_cast<std::string>(&it->second);
          if (value) self->switchFileShield(*value == "on");
        });
  }

  void didRemoveFromNavigator() override { stopObserving(); }

 private:
  void showWidgets() {
    auto registry = mosaicore::features(sharedServices());
    if (!registry) return;
    const auto placement = mosaicore::ProductFeatureWidgetPlacements::settings;
    for (const auto& widget : mosaicore::sortedByPriority(registry->widgets(placement), placement)) {
      widgets_.push_back(widget->createController(placement, context()));
      example::printLine("settings: widget " + widget->identifier().rawValue + " of the " +
                         foundation::rawValue(widget->feature()) + " feature");
    }
  }

  void switchFileShield(bool enabled) {
    example::printLine(std::string("shields: the settings screen asks the file shield's worker to switch it ") +
                       (enabled ? "on" : "off"));
    // The change holds the one member that changes.
    auto change = std::make_shared<mosaicore::ShieldsConfigurationModelWorker::FileShieldConfig>();
    change->setEnabled(foundation::Number(enabled));
    worker_->setConfiguration(change, true)
        ->finally(dispatch::DispatchQueue::main(),
                  [](const toolkit::Result<foundation::Unit, foundation::NSError>& outcome) {
                    std::string text = "success";
                    if (const auto* error = outcome.ifFailure()) text = error->description();
                    example::printLine("shields: the write settled with " + text);
                    foundation::NotificationCenter::defaultCenter()->post(
                        example::ShieldWriteDidSettleNotification, nullptr,
                        foundation::UserInfo{{example::kOutcomeKey, std::any(text)}});
                  });
  }

  void fileShieldDidChange(const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& now,
                           const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& before) {
    example::printLine("shields: the settings screen's file shield is " + onOff(now) + " (was " + onOff(before) + ")");
    foundation::NotificationCenter::defaultCenter()->post(
        example::ShieldDidChangeNotification, nullptr,
        foundation::UserInfo{{example::kEnabledKey, std::any(onOff(now))}});
  }

  void stopObserving() {
    if (switchObserver_) foundation::NotificationCenter::defaultCenter()->removeObserver(switchObserver_);
    switchObserver_ = nullptr;
  }

  std::shared_ptr<mosaicore::FileShieldConfigurationModelWorker> worker_;
  std::vector<std::shared_ptr<appkit::ViewController>> widgets_;
  toolkit::DisposablesHolder disposables_;
  foundation::NotificationCenter::ObserverToken switchObserver_;
};

// The windows of this plug-in: the screens fill the window's content view; opening and closing print a
// line of the session. The title comes from the interface file named after the class, in this bundle's
// resources. Main thread.
class ExampleNavigator : public modulekit::Navigator {
 public:
  ExampleNavigator(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                   std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache, std::string navigatorID,
                   std::string name)
      : Navigator(sharedServices, std::move(localCache), std::move(navigatorID)), name_(std::move(name)) {}

  std::string className() const override { return "ExampleScreens." + name_; }

  std::shared_ptr<appkit::ViewController> contentModuleController() override {
    if (!content_) content_ = std::make_shared<appkit::ViewController>();
    return content_;
  }

  void windowDidLoad() override {
    Navigator::windowDidLoad();
    window()->setContentView(contentModuleController()->view());
  }

  void positionWindowOnScreenWhenFirstAppeared() override {
    Navigator::positionWindowOnScreenWhenFirstAppeared();
    example::printLine("window: opened \"" + window()->title() + "\" (" + navigatorID() + ")");
  }

  void windowWillClose(const foundation::Notification& notification) override {
    example::printLine("window: closing \"" + window()->title() + "\" (" + navigatorID() + ")");
    Navigator::windowWillClose(notification);
  }

 private:
  std::string name_;
  std::shared_ptr<appkit::ViewController> content_;
};

// The application's main window. Main thread.
class MainWindow : public ExampleNavigator {
 public:
  MainWindow(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
             std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache, std::string navigatorID)
      : ExampleNavigator(sharedServices, std::move(localCache), std::move(navigatorID), "MainWindow") {}
};

// A feedback window; a new one opens for every request. Main thread.
class FeedbackWindow : public ExampleNavigator {
 public:
  FeedbackWindow(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                 std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache, std::string navigatorID)
      : ExampleNavigator(sharedServices, std::move(localCache), std::move(navigatorID), "FeedbackWindow") {}
};

// The verifier of this plug-in: the framework's, with the fallback routes of both windows answered by
// their first screens, and navigation refused while the product is restricted. Main thread.
class ExampleScreensVerifier : public mosaicore::CommonRouteAccessibilityVerifier {
 public:
  using CommonRouteAccessibilityVerifier::CommonRouteAccessibilityVerifier;

  bool blockInRestrictedCountry() const override { return true; }

  std::map<std::string, std::string> specialRouteResponses() const override {
    return {{UnknownRoute, Route::Dashboard::Home}, {Route::UnknownRoute::Feedback, Route::MainModule::FeedbackForm}};
  }
};

template <class Screen>
modulekit::RouteMappingEntry screen(const std::string& navigatorID, const std::string& analyticsId,
                                    modulekit::RouteUsageType usage = modulekit::RouteUsageType::reuse) {
  return {navigatorID, modulekit::viewControllerType<Screen>(),
          std::make_shared<modulekit::ModuleRouteInfo>(analyticsId, usage)};
}

// The scans feature: the list of scans and the scan progress, one and two levels below the dashboard.
// Main thread.
class ScansFeature : public mosaicore::ProductFeatureProviderBase {
 public:
  ScansFeature(mosaicore::ProductFeatureIdentifiers identifier,
               const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
               std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache)
      : ProductFeatureProviderBase(identifier, sharedServices, std::move(localCache)) {
    // Its one suggestion, always there: the dashboard shows it while no message takes its place.
    toolkit::assign(_statusInformation,
                    mosaicore::ProductFeatureStatusInfos{std::make_shared<ExampleStatusItem>(
                        "Run a smart scan",
                        mosaicore::ProductFeatureMessageInfo{mosaicore::FeatureCategories::security,
                                                             mosaicore::ProductFeatureMessageInfo::Type::suggestion,
                                                             mosaicore::ProductFeatureMessageInfo::Priority::low})});
  }

  mosaicore::RouteMapping routeMapping() const override {
    return {
        {Route::Scanning::Scans, screen<ScansScreen>(MainNavigatorID, "scans")},
        {Route::Scanning::Progress, screen<ScanProgressScreen>(MainNavigatorID, "scans.progress")},
    };
  }

  mosaicore::RouteDepthMapping routeDepthMapping() const override {
    return {{Route::Scanning::Scans, 1}, {Route::Scanning::Progress, 2}};
  }
};

// The shields feature: the settings screen, the file shield's widget in the settings, and a status item
// while the file shield is off. It follows the shield through a worker of its own, as the dashboard
// would. Main thread, except the observables.
class ShieldsFeature : public mosaicore::ProductFeatureProviderBase,
                       public std::enable_shared_from_this<ShieldsFeature> {
 public:
  using ProductFeatureProviderBase::ProductFeatureProviderBase;

  // Publishes the widget and starts following the file shield.
  void activate() {
    toolkit::assign(_widgets, mosaicore::ProductFeatureWidgetRegistrations{std::make_shared<FileShieldWidget>()});
    worker_ = mosaicore::FileShieldConfigurationModelWorker::create(false);
    std::weak_ptr<ShieldsFeature> weakSelf = shared_from_this();
    disposables_.append(worker_->configuration()->addObserver(
        toolkit::ObserverRegistrationOptions::invokeNow,
        [weakSelf](const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& now,
                   const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>&) {
          if (auto self = weakSelf.lock()) self->publish(now);
        }));
  }

  mosaicore::RouteMapping routeMapping() const override {
    return {{Route::Preferences::Preferences, screen<SettingsScreen>(MainNavigatorID, "settings")}};
  }
  mosaicore::RouteDepthMapping routeDepthMapping() const override { return {{Route::Preferences::Preferences, 1}}; }

 private:
  void publish(const std::shared_ptr<koapi::KOAPIFileShieldConfigurationProtocol>& fileShield) {
    mosaicore::ProductFeatureStatusInfos items;
    if (onOff(fileShield) == "off") {
      items.push_back(std::make_shared<ExampleStatusItem>(
          "File Shield is off",
          mosaicore::ProductFeatureMessageInfo{mosaicore::FeatureCategories::security,
                                               mosaicore::ProductFeatureMessageInfo::Type::error,
                                               mosaicore::ProductFeatureMessageInfo::Priority::high}));
    }
    toolkit::assign(_statusInformation, std::move(items));
  }

  std::shared_ptr<mosaicore::FileShieldConfigurationModelWorker> worker_;
  toolkit::DisposablesHolder disposables_;
};

// The principal class of the plug-in: its windows, its own routes, and the features whose routes join
// them. Main thread.
class ExampleScreensModule : public mosaicore::MCUIModuleProtocol {
 public:
  ExampleScreensModule() {
    setRouteMapping({
        {Route::Dashboard::Home, screen<DashboardScreen>(MainNavigatorID, "dashboard")},
        {Route::MainModule::FeedbackForm, screen<FeedbackFormScreen>(modulekit::NavigatorID::Feedback, "feedback.form",
                                                                     modulekit::RouteUsageType::oneShot)},
    });
  }

  modulekit::DataStorageType localCacheType() const override {
    return modulekit::dataStorageType<modulekit::SharedDataStorage>();
  }

  std::map<std::string, modulekit::WindowControllerMappingEntry> windowControllerMapping() const override {
    return {
        {MainNavigatorID,
         {modulekit::RouteUsageType::reuse, modulekit::navigatorType<MainWindow>(), {UnknownRoute, CurrentRoute}}},
        {modulekit::NavigatorID::Feedback,
         {modulekit::RouteUsageType::oneShot,
          modulekit::navigatorType<FeedbackWindow>(),
          {Route::UnknownRoute::Feedback, Route::CurrentRoute::Feedback}}},
    };
  }

  modulekit::RouteAccessibilityVerifierType routeAccessibilityVerifierType() const override {
    return modulekit::routeAccessibilityVerifierType<ExampleScreensVerifier>();
  }

  // Registers the module's features once it has the registry, before `start` makes the verifier from the
  // routes they bring.
  void initialize(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    initializeDefault(services);
    auto scans = std::make_shared<ScansFeature>(mosaicore::ProductFeatureIdentifiers::scans, services, localCache());
    auto shields = std::make_shared<ShieldsFeature>(mosaicore::ProductFeatureIdentifiers::shields, services,
                                                    localCache());
    shields->activate();
    for (const std::shared_ptr<mosaicore::ProductFeatureProviderBase>& feature :
         {std::static_pointer_cast<mosaicore::ProductFeatureProviderBase>(shields),
          std::static_pointer_cast<mosaicore::ProductFeatureProviderBase>(scans)}) {
      registerFeature(feature);
      mainBundleLogger()->info("Feature registered: " + foundation::rawValue(feature->identifier()));
    }
  }

  void start(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    startDefault(services);
    auto contentURL = foundation::UserDefaults::standard()->string(example::kSessionContentURLDefaultsKey);
    messaging_ = DashboardMessaging::create(contentURL.value_or(""), mosaicore::features(services));
    dashboardStatus_ = DashboardStatus::create(services, messaging_->displayedMessages());
    // What the session asks of the messaging, for a placement each.
    onPlacement(example::LoadMessagesNotification, &DashboardMessaging::load);
    onPlacement(example::CloseMessagesNotification, &DashboardMessaging::close);
    onPlacement(example::OpenMessageNotification, &DashboardMessaging::open);
    mainBundleLogger()->info("ExampleScreens started");
  }

  ~ExampleScreensModule() override {
    for (const auto& token : observers_) foundation::NotificationCenter::defaultCenter()->removeObserver(token);
  }

 private:
  // Calls `action` of the messaging with the placement that a notification named `name` carries.
  void onPlacement(const std::string& name, void (DashboardMessaging::*action)(ipmcontent::IPMContentPlacement)) {
    std::weak_ptr<DashboardMessaging> weakMessaging = messaging_;
    observers_.push_back(foundation::NotificationCenter::defaultCenter()->addObserver(
        name, nullptr, foundation::OperationQueue::main(), [weakMessaging, action](const foundation::Notification& n) {
          auto messaging = weakMessaging.lock();
          if (!messaging || !n.userInfo) return;
          auto it = n.userInfo->find(foundation::AnyHashable(example::kPlacementKey));
          const auto* text = it == n.userInfo->end() ? nullptr : std::any_cast<std::string>(&it->second);
          auto placement = text ? foundation::fromRawValue<ipmcontent::IPMContentPlacement>(*text) : std::nullopt;
          if (placement) ((*messaging).*action)(*placement);
        }));
  }

  std::shared_ptr<DashboardMessaging> messaging_;
  std::shared_ptr<DashboardStatus> dashboardStatus_;
  std::vector<foundation::NotificationCenter::ObserverToken> observers_;
};

}  // namespace examplescreens

MOSAICORE_PLUGIN_ENTRY(registry) {
  registry.registerClass<examplescreens::ExampleScreensModule>("ExampleScreens.ExampleScreensModule");
}
