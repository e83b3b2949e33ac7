#pragma once

// Screens, title bars and navigators for the navigation tests: each records what it is told in a shared
// journal, and the navigator hosts its screens in a plain content view that fills its window.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ModuleKit/Navigator.h"
#include "ModuleKit/SharedDataStorage.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Platform/AppKit/ViewController.h"

namespace navigationtests {

using Journal = std::vector<std::string>;

inline std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo(const std::string& analyticsId) {
  return std::make_shared<modulekit::ModuleRouteInfo>(analyticsId, modulekit::RouteUsageType::reuse);
}

// A registry that holds nothing.
class EmptyServices : public modulekit::SharedServicesProtocol {
 public:
  std::shared_ptr<modulekit::DataStorageAccessProtocol> sharedDataStorage() const override { return storage_; }
  bool isAppAgentized() const override { return false; }
  std::shared_ptr<modulekit::BackgroundServiceProtocol> service(const std::string&) override { return nullptr; }
  void register_(std::shared_ptr<modulekit::BackgroundServiceProtocol>, const std::string&) override {}

 private:
  std::shared_ptr<modulekit::DataStorageAccessProtocol> storage_ = modulekit::SharedDataStorage::create();
};

// A screen named after its route that journals its hooks ("<route>.willAdd", ...) and may veto.
class RecordingScreen : public modulekit::ViewControllerBase {
 public:
  RecordingScreen(const std::shared_ptr<modulekit::SharedServicesProtocol>& services, std::string route, int depth,
                  Journal* journal)
      : ViewControllerBase(services, modulekit::SharedDataStorage::create(),
                           modulekit::ViewControllerSetupContext(route, depth, navigationtests::routeInfo(route))),
        journal_(journal) {}

  // When false the screen refuses and keeps the context it was given.
  bool resigns = true;
  std::shared_ptr<modulekit::RejectedNavigationContextProtocol> heldContext;
  int askedToResign = 0;

  bool canResignScreenOwnership(const std::shared_ptr<modulekit::RejectedNavigationContextProtocol>& context) override {
    ++askedToResign;
    note("canResign");
    if (!resigns) heldContext = context;
    return resigns;
  }
  void willRemoveFromNavigator() override { note("willRemove"); }
  void didRemoveFromNavigator() override { note("didRemove"); }
  void willAddToNavigator() override { note("willAdd"); }
  void screenTransitionDidEnd() override { note("didEnd"); }

 private:
  void note(const std::string& what) {
    if (journal_) journal_->push_back(associatedRoute() + "." + what);
  }
  Journal* journal_;
};

class RecordingTitleBar : public modulekit::TitleBarProtocol {
 public:
  modulekit::ContextDictionary routingContextData() const override { return context_; }
  void setRoutingContextData(modulekit::ContextDictionary context) override { context_ = std::move(context); }
  std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return services_.lock(); }
  void setSharedServices(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) override {
    services_ = services;
  }

 private:
  modulekit::ContextDictionary context_;
  std::weak_ptr<modulekit::SharedServicesProtocol> services_;
};

// A navigator whose window's content view is the view hosting its screens.
class TestNavigator : public modulekit::Navigator {
 public:
  using Navigator::Navigator;

  std::shared_ptr<RecordingTitleBar> titleBar;
  bool forced = false;
  bool withoutContent = false;

  std::shared_ptr<appkit::ViewController> contentModuleController() override {
    if (withoutContent) return nullptr;
    if (!content_) content_ = std::make_shared<appkit::ViewController>();
    return content_;
  }
  std::shared_ptr<modulekit::TitleBarProtocol> titleBarController() override { return titleBar; }
  bool forceToDestroy() const override { return forced; }
  void windowDidLoad() override {
    Navigator::windowDidLoad();
    if (!withoutContent) window()->setContentView(contentModuleController()->view());
  }

 private:
  std::shared_ptr<appkit::ViewController> content_;
};

}  // namespace navigationtests
