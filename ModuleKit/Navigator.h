#pragma once

// Navigator windows: the window controllers that show one screen at a time, swap screens with an animated
// transition, apply the contexts of navigation requests level by level, let the shown screen veto the
// window's closing, and tell the router when the window closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ModuleKit/DataStorage.h"
#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/RejectedNavigationContext.h"
#include "ModuleKit/SharedServices.h"
#include "ModuleKit/Transition.h"
#include "ModuleKit/TransitionAnimator.h"
#include "ModuleKit/ViewControllerBase.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"

namespace modulekit {

class Navigator;

// A title-bar controller a navigator may offer: it receives the title-bar level of navigation requests.
// Main thread.
class TitleBarProtocol : public virtual foundation::Object {
 public:
  virtual ContextDictionary routingContextData() const = 0;
  virtual void setRoutingContextData(ContextDictionary routingContextData) = 0;
  // Set by the navigator when its window loads.
  virtual std::shared_ptr<SharedServicesProtocol> sharedServices() const = 0;
  virtual void setSharedServices(const std::shared_ptr<SharedServicesProtocol>& sharedServices) = 0;
  // What the history saves when it leaves the title bar's screen behind. Default: the current context.
  virtual ContextDictionary provideContextDataForHistory() { return routingContextData(); }
};

// Told when a navigator's window is closing; the router adopts it. Main thread.
class NavigatorDelegate : public virtual foundation::Object {
 public:
  virtual void navigatorWillClose(const std::shared_ptr<Navigator>& navigator) = 0;
};

// A navigator window: the window controller, and the delegate of its own window, that shows one screen
// at a time. Modules derive their window classes from it and supply `contentModuleController()` (whose
// view hosts the screens) and, when they have one, `titleBarController()`. Its window comes from the
// interface file named after its class without the module prefix, in its module's bundle. Always owned
// by a `std::shared_ptr`. Main thread.
class Navigator : public appkit::WindowController, public appkit::WindowDelegate {
 public:
  using RouteUsageType = modulekit::RouteUsageType;

  // The registry is held weakly: it owns, through the router, the navigators.
  Navigator(const std::shared_ptr<SharedServicesProtocol>& sharedServices,
            std::shared_ptr<DataStorageAccessProtocol> localCache, std::string navigatorID);
  ~Navigator() override;

  // The registry, or null once it is gone.
  std::shared_ptr<SharedServicesProtocol> sharedServices() const { return sharedServices_.lock(); }
  // The owning module's local cache.
  const std::shared_ptr<DataStorageAccessProtocol>& localCache() const { return localCache_; }
  const std::string& navigatorID() const { return navigatorID_; }

  // May perform screen changes itself and choose transitions. Held weakly.
  virtual std::shared_ptr<NavigatorTransitionDelegate> transitionDelegate() const;
  virtual void setTransitionDelegate(const std::shared_ptr<NavigatorTransitionDelegate>& delegate);
  // The route of the shown screen; every change posts "ModuleKit.activeRouteDidChangeNotification".
  virtual std::optional<std::string> activeRoute() const;
  // Whether agent mode may close the window: when `forceToDestroy()`, or the window can hide, or it is
  // miniaturized.
  virtual bool canDestroy();
  // Default: false.
  virtual bool forceToDestroy() const;
  // The navigator level of the latest request.
  virtual ContextDictionary routingContextData() const;
  virtual void setRoutingContextData(ContextDictionary routingContextData);
  // The view controller whose view hosts the screens. Default: none, so every derived navigator supplies
  // it.
  virtual std::shared_ptr<appkit::ViewController> contentModuleController();
  // Default: none.
  virtual std::shared_ptr<TitleBarProtocol> titleBarController();
  // Set by the module that creates the navigator; the router requires them.
  const std::optional<SpecialRoutes>& specialRoutes() const { return specialRoutes_; }
  void setSpecialRoutes(std::optional<SpecialRoutes> specialRoutes) { specialRoutes_ = std::move(specialRoutes); }
  // Set by the module that creates the navigator. Default: `reuse`.
  virtual RouteUsageType routeUsage() const;
  void setRouteUsage(RouteUsageType routeUsage) { routeUsage_ = routeUsage; }
  // True from the start of a screen change to its end.
  bool isBusy() const { return isBusy_; }
  // The router, held weakly.
  std::shared_ptr<NavigatorDelegate> navigatorDelegate() const { return navigatorDelegate_.lock(); }
  void setNavigatorDelegate(const std::shared_ptr<NavigatorDelegate>& delegate) { navigatorDelegate_ = delegate; }
  // The shown screen, or null.
  const std::shared_ptr<ViewControllerBase>& activeViewController() const { return activeViewController_; }

  // Places the window when it shows its first screen: makes it key, orders it front and centres it.
  virtual void positionWindowOnScreenWhenFirstAppeared();
  // Applies a request to the shown screen: its title-bar and screen levels are merged (`mergeContext`) or
  // assigned, its navigator level assigned; then the application is activated and the window brought to
  // the front as the navigator level asks. Needs a shown screen.
  virtual void navigate(const NavigationContext& context, bool mergeContext);
  // Shows a new screen for the request, with the transition it asks for (else the transition delegate's,
  // else the default one).
  virtual void navigateTo(const std::shared_ptr<ViewControllerBase>& viewController, const NavigationContext& context);
  // Marks the navigator busy.
  virtual void screenTransitionWillStart();
  // Marks the navigator idle and tells the shown screen, now associated with the navigator.
  virtual void screenTransitionDidEnd();

  // Sheets hang from the top edge of the shown screen's view.
  appkit::Rect window(const std::shared_ptr<appkit::Window>& window, const std::shared_ptr<appkit::Window>& sheet,
                      appkit::Rect rect) override;
  using appkit::WindowController::window;
  // Whether the window may close: the shown screen decides, with `context`.
  virtual bool navigatorShouldClose(const std::shared_ptr<RejectedNavigationContextProtocol>& context);
  bool windowShouldClose(const std::shared_ptr<appkit::Window>& sender) override;
  // Tells the router, turns the application into an agent when this is the main navigator, and posts
  // "ModuleKit.navigatorWillClose".
  void windowWillClose(const foundation::Notification& notification) override;

  // The class's name as "<module>.<Class>". Default: the dynamic type's C++ name with "::" written ".".
  virtual std::string className() const;
  // The class name without its module prefix.
  std::optional<std::string> windowNibName() const override;
  // The bundle of the module the class name's prefix names.
  std::shared_ptr<foundation::Bundle> windowNibBundle() const override;
  // Hands the registry to the title bar and becomes the window's delegate.
  void windowDidLoad() override;

 protected:
  std::shared_ptr<Navigator> sharedNavigator();

 private:
  void setActiveRoute(std::string route);
  // The two halves of `navigateTo`: the window's first screen, added without an animation (the main
  // window's waits for the application to be regular), and a change from the shown screen, animated.
  void showFirstScreen(const std::shared_ptr<Navigator>& self,
                       const std::shared_ptr<ViewControllerBase>& viewController,
                       const std::shared_ptr<NavigatorTransitionDelegate>& delegate,
                       const std::shared_ptr<appkit::ViewController>& content, bool activate);
  void changeScreen(const std::shared_ptr<Navigator>& self, const std::shared_ptr<ViewControllerBase>& previous,
                    const std::shared_ptr<ViewControllerBase>& viewController, const Transition& transition,
                    bool makeKeyAndOrderFront, bool activate);
  void finishFirstScreen(bool activate);
  void finishScreenChange(const std::shared_ptr<ViewControllerBase>& oldViewController,
                          const std::shared_ptr<ViewControllerBase>& newViewController);
  const std::shared_ptr<appkit::Window>& requireWindow();
  const std::shared_ptr<ViewControllerBase>& requireActiveViewController(const char* operation) const;

  std::weak_ptr<SharedServicesProtocol> sharedServices_;
  std::shared_ptr<DataStorageAccessProtocol> localCache_;
  std::string navigatorID_;
  std::weak_ptr<NavigatorTransitionDelegate> transitionDelegate_;
  std::optional<std::string> activeRoute_;
  ContextDictionary routingContextData_;
  std::optional<SpecialRoutes> specialRoutes_;
  RouteUsageType routeUsage_ = RouteUsageType::reuse;
  bool isBusy_ = false;
  std::weak_ptr<NavigatorDelegate> navigatorDelegate_;
  std::shared_ptr<ViewControllerBase> activeViewController_;
  std::shared_ptr<MKTransitionAnimator> animation_;
};

}  // namespace modulekit
