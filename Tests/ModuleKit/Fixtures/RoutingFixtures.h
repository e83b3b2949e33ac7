#pragma once

// Screens, navigators and a route verifier for the test plug-ins that take part in navigation. Each
// reports what it is told through the fixture journal, so a test sees one ordered log of every module,
// screen and navigator call.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ModuleKit/Navigator.h"
#include "ModuleKit/RouteAccessibility.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace fixtures {

// Posted on the default centre with {"event": text} for every call a fixture object receives.
inline const std::string kJournalNotification = "ModuleHostTests.Journal";

inline void record(const std::string& event) {
  foundation::NotificationCenter::defaultCenter()->post(kJournalNotification, nullptr,
                                                        foundation::UserInfo{{"event", std::any(event)}});
}

// A screen that journals its hooks as "<route>.<hook>" and can be told to veto.
class FixtureScreen : public modulekit::ViewControllerBase {
 public:
  using ViewControllerBase::ViewControllerBase;

  // When false the screen refuses every change; else it refuses navigations to the routes in `vetoes`.
  // It keeps every context it refused with.
  bool resigns = true;
  std::set<std::string> vetoes;
  std::vector<std::shared_ptr<modulekit::RejectedNavigationContextProtocol>> heldContexts;
  // What the screen hands the history when it is left behind; none means its routing context.
  modulekit::ContextDictionary historyContext;

  bool canResignScreenOwnership(const std::shared_ptr<modulekit::RejectedNavigationContextProtocol>& context) override {
    bool refuses = !resigns;
    const auto reason = context->reason();
    if (const auto* navigation = std::get_if<modulekit::RejectedNavigationContextReasons::navigation>(&reason.value)) {
      refuses = refuses || vetoes.contains(navigation->route);
    }
    note(refuses ? "vetoes" : "resigns");
    if (refuses) heldContexts.push_back(context);
    return !refuses;
  }
  void willRemoveFromNavigator() override { note("willRemove"); }
  void didRemoveFromNavigator() override { note("didRemove"); }
  void willAddToNavigator() override { note("willAdd"); }
  void screenTransitionDidEnd() override { note("didEnd"); }
  modulekit::ContextDictionary provideContextDataForHistory() override {
    return historyContext ? historyContext : routingContextData();
  }

 private:
  void note(const std::string& what) { record(associatedRoute() + "." + what); }
};

// A title bar that keeps what it is given.
class FixtureTitleBar : public modulekit::TitleBarProtocol {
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

// A navigator whose window's content view hosts its screens, with a title bar.
class FixtureNavigator : public modulekit::Navigator {
 public:
  using Navigator::Navigator;

  std::shared_ptr<appkit::ViewController> contentModuleController() override {
    if (!content_) content_ = std::make_shared<appkit::ViewController>();
    return content_;
  }
  std::shared_ptr<modulekit::TitleBarProtocol> titleBarController() override { return titleBar_; }
  void windowDidLoad() override {
    Navigator::windowDidLoad();
    window()->setContentView(contentModuleController()->view());
  }

 private:
  std::shared_ptr<appkit::ViewController> content_;
  std::shared_ptr<FixtureTitleBar> titleBar_ = std::make_shared<FixtureTitleBar>();
};

// What a fixture verifier answers beyond the default: special routes answered with a real route (the
// same request, another route), redirects (a new request for another route), and requests whose verifier
// context holds "deny" refused.
struct VerifierTables {
  std::string moduleName;
  std::map<std::string, std::string> specialResponses;
  std::map<std::string, std::string> redirects;
};

// A verifier that journals "<module>.verify <route>" (with " redirected" for a redirect) and answers from
// its tables, else with the default.
class FixtureVerifier : public modulekit::RouteAccessibilityConcreteProtocol {
 public:
  FixtureVerifier(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache,
                  std::set<std::string> availableRoutes, VerifierTables tables)
      : sharedServices_(sharedServices),
        localCache_(std::move(localCache)),
        availableRoutes_(std::move(availableRoutes)),
        tables_(std::move(tables)) {}

  std::set<std::string> availableRoutes() const override { return availableRoutes_; }
  std::shared_ptr<modulekit::SharedServicesProtocol> sharedServices() const override { return sharedServices_.lock(); }
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache() const override { return localCache_; }

  modulekit::NavigationStatus verifyNavigation(const modulekit::NavigationContext& context, bool redirected) override {
    record(tables_.moduleName + ".verify " + context.route + (redirected ? " redirected" : ""));
    if (context.verifierContext && context.verifierContext->contains("deny")) {
      return modulekit::NavigationStatus::unavailable{};
    }
    if (auto it = tables_.specialResponses.find(context.route); it != tables_.specialResponses.end()) {
      auto answered = context;
      answered.route = it->second;
      return modulekit::NavigationStatus::available{std::move(answered)};
    }
    if (auto it = tables_.redirects.find(context.route); it != tables_.redirects.end()) {
      auto redirect = modulekit::NavigationContext::withRoute(it->second);
      redirect.navigatorContext = context.navigatorContext;
      return modulekit::NavigationStatus::redirect{std::move(redirect)};
    }
    return verifyNavigationDefault(context, redirected);
  }

 private:
  std::weak_ptr<modulekit::SharedServicesProtocol> sharedServices_;
  std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache_;
  std::set<std::string> availableRoutes_;
  VerifierTables tables_;
};

}  // namespace fixtures
