#pragma once

// The base class of every screen of every user-interface module: a view controller that knows its route,
// depth and route description, receives the screen level of navigation requests, is told when a
// navigator adds or removes it, and can veto a change.

#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/RejectedNavigationContext.h"
#include "ModuleKit/SharedServices.h"
#include "Platform/AppKit/ViewController.h"

namespace modulekit {

class Navigator;

// What a screen is created for: its route, the route's depth and the route's description. Plain value.
class ViewControllerSetupContext {
 public:
  ViewControllerSetupContext(std::string route, int depth, std::shared_ptr<const ModuleRouteProtocol> routeInfo)
      : route_(std::move(route)), depth_(depth), routeInfo_(std::move(routeInfo)) {}

  const std::string& route() const { return route_; }
  // Navigators and the history compare depths to choose transitions and history edits.
  int depth() const { return depth_; }
  const std::shared_ptr<const ModuleRouteProtocol>& routeInfo() const { return routeInfo_; }

  // A copy in which each given argument replaces its field.
  ViewControllerSetupContext with(std::optional<std::string> route = std::nullopt,
                                  std::optional<int> depth = std::nullopt,
                                  std::shared_ptr<const ModuleRouteProtocol> routeInfo = nullptr) const {
    ViewControllerSetupContext copy = *this;
    if (route) copy.route_ = std::move(*route);
    if (depth) copy.depth_ = *depth;
    if (routeInfo) copy.routeInfo_ = std::move(routeInfo);
    return copy;
  }

 private:
  std::string route_;
  int depth_;
  std::shared_ptr<const ModuleRouteProtocol> routeInfo_;
};

// A screen: created by its module for one route with `ViewControllerBase(sharedServices, localCache,
// context)`, shown by one navigator at a time and told about each step of a screen change. Its interface
// file carries its class name without the module prefix and lives in its module's bundle. Always owned by
// a `std::shared_ptr`. Main thread.
class ViewControllerBase : public appkit::ViewController {
 public:
  // The registry is held weakly: it owns, through the router, the navigators and the history that hold
  // the screens.
  ViewControllerBase(const std::shared_ptr<SharedServicesProtocol>& sharedServices,
                     std::shared_ptr<DataStorageAccessProtocol> localCache, ViewControllerSetupContext context);

  // The screen level of the latest navigation request, assigned or merged by the navigator.
  virtual ContextDictionary routingContextData() const;
  virtual void setRoutingContextData(ContextDictionary routingContextData);

  // The owning module's local cache.
  const std::shared_ptr<DataStorageAccessProtocol>& localCache() const { return localCache_; }
  // The registry, or null once it is gone.
  std::shared_ptr<SharedServicesProtocol> sharedServices() const { return sharedServices_.lock(); }
  const ViewControllerSetupContext& context() const { return context_; }

  // The navigator that shows the screen: set when its transition to this screen ends, cleared when the
  // screen is removed. Held weakly.
  virtual std::shared_ptr<Navigator> associatedNavigator() const;
  void setAssociatedNavigator(const std::shared_ptr<Navigator>& navigator) { associatedNavigator_ = navigator; }

  const std::string& associatedRoute() const { return context_.route(); }
  int associatedDepth() const { return context_.depth(); }
  const std::shared_ptr<const ModuleRouteProtocol>& routeInfo() const { return context_.routeInfo(); }

  // Whether the screen gives up its window now. A screen that answers false may keep `context` and resume
  // it later. Default: true.
  virtual bool canResignScreenOwnership(const std::shared_ptr<RejectedNavigationContextProtocol>& context);
  // The hooks of a screen change, in this order: `willRemoveFromNavigator()` on the old screen and
  // `willAddToNavigator()` on the new one before the transition; `didRemoveFromNavigator()` on the old one
  // and `screenTransitionDidEnd()` on the new one after it. Defaults: nothing.
  virtual void willRemoveFromNavigator();
  virtual void didRemoveFromNavigator();
  virtual void willAddToNavigator();
  virtual void screenTransitionDidEnd();
  // What the history saves when it leaves the screen behind. Default: the current routing context.
  virtual ContextDictionary provideContextDataForHistory();

  // The class's name as "<module>.<Class>". Default: the dynamic type's C++ name with "::" written ".", so
  // a screen class in a namespace named after its module needs no override.
  virtual std::string className() const;
  // The class name without its module prefix.
  std::optional<std::string> nibName() const override;
  // The bundle of the module the class name's prefix names.
  std::shared_ptr<foundation::Bundle> nibBundle() const override;

 private:
  ContextDictionary routingContextData_;
  std::shared_ptr<DataStorageAccessProtocol> localCache_;
  std::weak_ptr<SharedServicesProtocol> sharedServices_;
  ViewControllerSetupContext context_;
  std::weak_ptr<Navigator> associatedNavigator_;
};

}  // namespace modulekit
