#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/Navigator.h"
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

// The navigation engine of the module host: finds the user-interface module and the navigator window of a
// requested route and has it shown. The module manager creates the one router during start-up, after the
// user-interface modules are loaded. It is the delegate of every navigator it opens and holds them while
// their windows are open. Main thread.
class Router : public virtual NavigatorDelegate, public std::enable_shared_from_this<Router> {
 public:
  // A router over the user-interface modules in load order (the application's own module last), with no
  // navigators, no history and no pending navigation. The registry owns the router and is kept weakly.
  static std::shared_ptr<Router> create(std::vector<UIModuleItem> moduleItems,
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

  // Forgets a navigator whose window is closing: a `reuse` navigator with the routes it showed, a
  // `oneShot` one from its list. A navigator the router does not hold is a programming error.
  void navigatorWillClose(const std::shared_ptr<Navigator>& navigator) override;
  // Closes, for agent mode, the windows of the one-shot navigators and then of the others, each taken as
  // it was when this began: those whose navigator is forced to destroy, whose window can hide or is
  // miniaturized, and the main window. A visible window that cannot hide stays open.
  virtual void closeWindowsForAgentMode();

 protected:
  Router(std::vector<UIModuleItem> moduleItems,
         const std::shared_ptr<SharedServicesProtocol>& sharedServices);

  std::vector<std::shared_ptr<Navigator>> oneShotNavigators_;
  std::map<std::string, NavigatorInfo> navigatorPerID_;
  std::map<std::string, RouterItem> routersCache_;

 private:
  std::vector<UIModuleItem> moduleItems_;
  std::weak_ptr<SharedServicesProtocol> sharedServices_;
};

}  // namespace modulekit
