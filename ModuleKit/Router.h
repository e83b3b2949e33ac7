#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/HistoryManager.h"
#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Navigator.h"
#include "ModuleKit/RejectedNavigationContext.h"
#include "ModuleKit/SharedServices.h"

namespace modulekit {

// An open navigator of usage `reuse`, with the routes it has shown. Plain value.
struct NavigatorInfo {
  std::shared_ptr<Navigator> navigator;
  std::set<std::string> associatedRoutes;
};

// Which module and navigator showed a route last. Plain value.
struct RouterItem {
  std::string moduleName;
  std::shared_ptr<UIModuleProtocol> moduleObj;
  std::string navigatorID;
};

// The navigation engine of the module host: resolves a request to the user-interface module and the
// navigator window that show its route (creating the window when needed), has the module's verifier accept,
// redirect (once at most) or refuse it, lets the current screen veto the change, reports the screen to
// analytics, records the history and has the navigator show the new screen. The module manager creates the
// one router during start-up, after the user-interface modules are loaded. It is the delegate of every
// navigator it opens and holds them while their windows are open. Programming errors of modules and
// callers stop the process. Main thread: `routerNavigate` may be called from another thread, but then
// requests no longer reach the main queue in a defined order with respect to the main thread's.
class Router : public virtual NavigatorDelegate, public std::enable_shared_from_this<Router> {
 public:
  // A router over the user-interface modules in load order (the application's own module last), with no
  // navigators, no history and no pending navigation. Its history keeps as many screens alive as the
  // current module manager's configuration says. The registry owns the router and is kept weakly.
  [[nodiscard]] static std::shared_ptr<Router> create(std::vector<UIModuleItem> moduleItems,
                                                      const std::shared_ptr<SharedServicesProtocol>& sharedServices);

  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  ~Router() override = default;

  // The user-interface modules in load order; never changes.
  const std::vector<UIModuleItem>& moduleItems() const { return moduleItems_; }
  // The registry, or null once it is gone.
  std::shared_ptr<SharedServicesProtocol> sharedServices() const { return sharedServices_.lock(); }

  // The open navigators of usage `oneShot`, in opening order; the list keeps them alive.
  const std::vector<std::shared_ptr<Navigator>>& oneShotNavigators() const { return oneShotNavigators_; }
  // The open navigators of usage `reuse`, one per identifier.
  const std::map<std::string, NavigatorInfo>& navigatorPerID() const { return navigatorPerID_; }
  // The module and navigator that showed each route last.
  const std::map<std::string, RouterItem>& routersCache() const { return routersCache_; }
  // The per-navigator history.
  const std::shared_ptr<HistoryManager>& historyManager() const { return historyManager_; }
  // The veto context of the latest request. Each request carries its own context through the pipeline;
  // this one is only the most recent of them.
  std::shared_ptr<RejectedNavigationToRouteContext> currentNavigationResumeContext() const;

  // Submits a request: completes its navigator identifier here, then resolves, verifies and shows it on
  // the main queue (always asynchronously). `completion` is called at most once, on the main thread; a
  // request merged into the shown screen, or for the route its navigator already shows, ends without it.
  virtual void routerNavigate(NavigationContext context, NavigationCompletionHandler completion);
  // True when the navigator's history has at least two entries.
  virtual bool canGoBack(const std::string& forNavigatorID) const;
  // Submits the request that goes back one level in an open `reuse` navigator; a navigator that is not
  // open is a programming error. The level is taken from the history as it stands when the request runs,
  // after the requests submitted before it, so two back requests in a row go back two levels; when the
  // navigator has closed by then, the request completes with `unavailable`.
  virtual void navigateBack(const std::string& forNavigatorID, ContextDictionary navigatorContext,
                            NavigationCompletionHandler completionHandler);
  // The open `reuse` navigator with the identifier; one-shot navigators are never found.
  std::shared_ptr<Navigator> navigator(const std::string& forNavigatorID) const;

  // Forgets a navigator whose window is closing: a `reuse` navigator with its history and the routes it
  // showed, a `oneShot` one from its list. A navigator the router does not hold is a programming error.
  void navigatorWillClose(const std::shared_ptr<Navigator>& navigator) override;
  // Closes, for agent mode, the windows of the one-shot navigators and then of the others, each taken as
  // it was when this began: those whose navigator is forced to destroy, whose window can hide or is
  // miniaturized, and the main window. A visible window that cannot hide stays open.
  virtual void closeWindowsForAgentMode();

  // What tests fill by hand to hold navigators the router did not open. Main thread.
  struct NavigatorListsForTesting {
    std::vector<std::shared_ptr<Navigator>>& oneShotNavigators;
    std::map<std::string, NavigatorInfo>& navigatorPerID;
    std::map<std::string, RouterItem>& routersCache;
  };
  NavigatorListsForTesting navigatorListsForTesting() { return {oneShotNavigators_, navigatorPerID_, routersCache_}; }

 protected:
  Router(std::vector<UIModuleItem> moduleItems, const std::shared_ptr<SharedServicesProtocol>& sharedServices);

 private:
  struct Request;

  NavigationContext resolveNavigatorID(NavigationContext context) const;
  // Queues a request whose navigator identifier is complete; `backInNavigatorID` makes it a back request.
  void submit(NavigationContext context, NavigationCompletionHandler completion,
              std::optional<std::string> backInNavigatorID);
  void processNavigationRequest(const std::shared_ptr<Request>& request);
  void followRedirect(NavigationContext redirectContext, const std::shared_ptr<Request>& request);
  // Takes a module's verdict on a request; answers whether it took the request (else the next module is
  // asked).
  using VerdictHandler = std::function<bool(const UIModuleItem& module, NavigationStatus& status)>;
  // Has the module that showed `route` last verify `context`, or else each module in load order until
  // one's verdict is taken; a cached module's verdict that is not taken, or no verdict taken at all,
  // reports the route unavailable.
  void verifyWithModules(const std::string& route, const NavigationContext& context, bool isRedirect,
                         const std::shared_ptr<Request>& request, const VerdictHandler& handle);
  void dispatchVerifiedNavigation(const UIModuleItem& module, const NavigationContext& context,
                                  RouteDirection direction, const std::shared_ptr<Request>& request);
  std::shared_ptr<Navigator> createNavigator(const std::string& forID);
  void performNavigation(const std::shared_ptr<UIModuleProtocol>& module, const std::shared_ptr<Navigator>& navigator,
                         const NavigationContext& context, RouteDirection direction,
                         const std::shared_ptr<Request>& request);
  void reportUnavailable(const std::string& route, const std::shared_ptr<Request>& request);
  std::optional<UIModuleItem> cachedModule(const std::string& route) const;

  std::vector<std::shared_ptr<Navigator>> oneShotNavigators_;
  std::map<std::string, NavigatorInfo> navigatorPerID_;
  std::map<std::string, RouterItem> routersCache_;
  std::vector<UIModuleItem> moduleItems_;
  std::weak_ptr<SharedServicesProtocol> sharedServices_;
  std::shared_ptr<HistoryManager> historyManager_;
  mutable std::mutex resumeContextMutex_;
  std::shared_ptr<RejectedNavigationToRouteContext> currentNavigationResumeContext_;
};

}  // namespace modulekit
