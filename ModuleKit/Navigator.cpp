/*
 * Runs a window that shows one screen at a time. A request for the screen already shown goes
 * through `navigate`, which updates contexts and brings the window forward; a new screen goes
 * through `navigateTo`, which stores the route and contexts, marks the navigator busy and hands
 * over to `showFirstScreen` or `changeScreen`. Both paths end in `screenTransitionDidEnd`, which
 * needs `activeViewController_` to be the new screen by then. Closing runs the other way: the
 * shown screen is asked first, then the delegate, the application's agent state and the
 * notification's observers follow.
 */
#include "ModuleKit/Navigator.h"
#include "Platform/Dispatch/Precondition.h"

#include <typeinfo>

#include "ModuleKit/Detail/ClassNames.h"
#include "ModuleKit/ModuleManager.h"
#include "Platform/AppKit/Accessibility.h"
#include "Platform/AppKit/Application.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace modulekit {

Navigator::Navigator(const std::shared_ptr<SharedServicesProtocol>& sharedServices,
                     std::shared_ptr<DataStorageAccessProtocol> localCache, std::string navigatorID)
    : sharedServices_(sharedServices), localCache_(std::move(localCache)), navigatorID_(std::move(navigatorID)) {}

Navigator::~Navigator() = default;

// Works only once a `std::shared_ptr` owns the navigator, so it cannot be called from a
// constructor.
std::shared_ptr<Navigator> Navigator::sharedNavigator() {
  return std::static_pointer_cast<Navigator>(appkit::WindowController::shared_from_this());
}

std::shared_ptr<NavigatorTransitionDelegate> Navigator::transitionDelegate() const {
  return transitionDelegate_.lock();
}

void Navigator::setTransitionDelegate(const std::shared_ptr<NavigatorTransitionDelegate>& delegate) {
  transitionDelegate_ = delegate;
}

std::optional<std::string> Navigator::activeRoute() const { return activeRoute_; }

bool Navigator::canDestroy() {
  dispatch::preconditionOnMainThread();
  // Asked before the window, so a navigator that forces its destruction needs no window here;
  // `requireWindow` would stop the program without one.
  if (forceToDestroy()) return true;
  const auto& w = requireWindow();
  return w->canHide() || w->isMiniaturized();
}

bool Navigator::forceToDestroy() const { return false; }

ContextDictionary Navigator::routingContextData() const { return routingContextData_; }

void Navigator::setRoutingContextData(ContextDictionary routingContextData) {
  routingContextData_ = std::move(routingContextData);
}

std::shared_ptr<appkit::ViewController> Navigator::contentModuleController() { return nullptr; }

std::shared_ptr<TitleBarProtocol> Navigator::titleBarController() { return nullptr; }

Navigator::RouteUsageType Navigator::routeUsage() const { return routeUsage_; }

const std::shared_ptr<appkit::Window>& Navigator::requireWindow() {
  const auto& w = window();
  if (!w) foundation::fatalError("Navigator " + navigatorID_ + " has no window");
  return w;
}

// `operation` is a verb phrase that completes the message, as in "cannot apply a request without a
// shown screen".
const std::shared_ptr<ViewControllerBase>& Navigator::requireActiveViewController(const char* operation) const {
  if (!activeViewController_) {
    foundation::fatalError("Navigator " + navigatorID_ + " cannot " + operation + " without a shown screen");
  }
  return activeViewController_;
}

void Navigator::setActiveRoute(std::string route) {
  dispatch::preconditionOnMainThread();
  // Read before the member is overwritten. The first route has no predecessor and reports an empty
  // string. Nothing compares the two routes, so setting the same one again posts as well.
  auto oldRoute = activeRoute_.value_or(std::string());
  activeRoute_ = route;
  foundation::UserInfo userInfo{
      {NotificationKey::oldRoute, std::any(std::move(oldRoute))},
      {NotificationKey::newRoute, std::any(std::move(route))},
      {NotificationKey::navigatorID, std::any(navigatorID_)},
  };
  foundation::NotificationCenter::defaultCenter()->post(activeRouteDidChangeNotification, nullptr, std::move(userInfo));
}

void Navigator::positionWindowOnScreenWhenFirstAppeared() {
  const auto& w = requireWindow();
  w->makeKeyAndOrderFront();
  w->center();
}

void Navigator::navigate(const NavigationContext& context, bool mergeContext) {
  dispatch::preconditionOnMainThread();
  const auto& active = requireActiveViewController("apply a request");
  if (auto titleBar = titleBarController()) {
    titleBar->setRoutingContextData(mergeContext
                                        ? mergedContext(titleBar->routingContextData(), context.titleBarContext)
                                        : context.titleBarContext);
  }
  active->setRoutingContextData(
      mergeContext ? modulekit::mergedContext(active->routingContextData(), context.viewControllerContext)
                   : context.viewControllerContext);
  // Replaced even when `mergeContext` is true, so a flag set by an earlier request does not
  // linger. The two flags below are read from this request, not from the stored context.
  setRoutingContextData(context.navigatorContext);
  appkit::Application::shared()->activate(
      navigatorContextFlag(context.navigatorContext, NavigatorContext::ShowWindowInFrontOfOtherAppsKey));
  if (navigatorContextFlag(context.navigatorContext, NavigatorContext::MakeKeyAndOrderFront)) {
    requireWindow()->makeKeyAndOrderFront();
  }
}

void Navigator::navigateTo(const std::shared_ptr<ViewControllerBase>& viewController,
                           const NavigationContext& context) {
  dispatch::preconditionOnMainThread();
  if (!viewController) foundation::fatalError("Navigator " + navigatorID_ + " was given no screen to show");
  auto self = sharedNavigator();
  // The result is dropped on purpose: the call loads the window if needed, and `windowDidLoad`
  // hands the title bar its services before the title bar receives a context. A missing window
  // also stops here, before any state has changed.
  requireWindow();
  // From here until the swap is finished, `activeRoute_` names the new route while
  // `activeViewController_` is still the old screen.
  setActiveRoute(context.route);

  if (auto titleBar = titleBarController()) titleBar->setRoutingContextData(context.titleBarContext);
  // Set before `view()` is first called below, so the screen has its context when its view loads.
  viewController->setRoutingContextData(context.viewControllerContext);
  setRoutingContextData(context.navigatorContext);

  auto previous = activeViewController_;
  // Going from a screen of depth 1 to one of depth 2 passes 1 and 2; a first screen has no
  // previous depth and passes `nullopt`.
  auto type = transitionType(previous ? std::optional<int>(previous->context().depth()) : std::nullopt,
                             viewController->context().depth());
  auto delegate = transitionDelegate();
  auto transition = navigatorContextTransition(context.navigatorContext);
  // Matters only for a change between screens: `showFirstScreen` is not given this transition.
  if (!transition) transition = delegate ? delegate->transitionAnimation(type) : Transition::defaultTransition();

  screenTransitionWillStart();
  // Called for its effect: the view is loaded before either screen hears about the change.
  viewController->view();
  if (previous) previous->willRemoveFromNavigator();
  viewController->willAddToNavigator();

  bool activate = navigatorContextFlag(context.navigatorContext, NavigatorContext::ShowWindowInFrontOfOtherAppsKey);
  auto content = contentModuleController();
  if (!content) foundation::fatalError("Navigator " + navigatorID_ + " has no content module controller");
  // During an animated change both screens are children of the content controller;
  // `finishScreenChange` removes the old one.
  content->addChild(viewController);

  if (!previous) {
    showFirstScreen(self, viewController, delegate, content, activate);
  } else {
    changeScreen(self, previous, viewController, *transition,
                 navigatorContextFlag(context.navigatorContext, NavigatorContext::MakeKeyAndOrderFront), activate);
  }

  const auto& view = viewController->view();
  auto keyWindow = appkit::Application::shared()->keyWindow();
  // The null check on `keyWindow` matters: with no key window, a view that is in no window would
  // compare equal to it. A screen in a background window does not claim the accessibility focus.
  if (keyWindow && view->window() == keyWindow) {
    appkit::accessibilityPost(view, appkit::kAccessibilityFocusedUIElementChangedNotification);
  }
}

void Navigator::showFirstScreen(const std::shared_ptr<Navigator>& self,
                                const std::shared_ptr<ViewControllerBase>& viewController,
                                const std::shared_ptr<NavigatorTransitionDelegate>& delegate,
                                const std::shared_ptr<appkit::ViewController>& content, bool activate) {
  // True means the delegate has placed the screen itself, so the default placement is skipped.
  // Without a delegate the expression is false.
  bool performed = delegate &&
                   delegate->performTransition(self, nullptr, viewController, Transition::noTransition(), nullptr);
  if (!performed) {
    // The view joins the container before it is pinned, because layout constraints need a common
    // ancestor.
    const auto& container = content->view();
    container->addSubview(viewController->view());
    detail::pinToEdges(container, viewController->view());
  }
  // Must precede `finishFirstScreen`, whose `screenTransitionDidEnd` stops the program when no
  // screen is shown.
  activeViewController_ = viewController;
  if (navigatorID_ != NavigatorID::MainNavigatorID) {
    finishFirstScreen(activate);
    return;
  }
  auto manager = ModuleManager::current();
  if (!manager) foundation::fatalError("The main navigator shows its first screen without a module manager");
  if (manager->isAppAgentized()) {
    // The window appears only once the application is regular again.
    std::weak_ptr<Navigator> weakSelf = self;
    // Until the manager calls back, `isBusy_` stays true and the screen has not been associated
    // with the navigator. The weak capture lets the navigator go in the meantime; the callback
    // then does nothing.
    manager->transformIntoRegularApp([weakSelf, activate] {
      if (auto navigator = weakSelf.lock()) navigator->finishFirstScreen(activate);
    });
  } else {
    // Already regular: no transformation will call back, so the screen is finished now.
    finishFirstScreen(activate);
  }
}

void Navigator::changeScreen(const std::shared_ptr<Navigator>& self,
                             const std::shared_ptr<ViewControllerBase>& previous,
                             const std::shared_ptr<ViewControllerBase>& viewController, const Transition& transition,
                             bool makeKeyAndOrderFront, bool activate) {
  // The local pointer keeps the animator alive through `run` even if the completion fires inside
  // it and resets `animation_`.
  auto animator = MKTransitionAnimator::create(self, previous, viewController);
  animation_ = animator;
  std::weak_ptr<Navigator> weakSelf = self;
  auto done = std::make_shared<bool>(false);
  // The completion holds both screens until the change ends, but the navigator only weakly. The
  // animator's raw address is compared and never dereferenced; a shared pointer to it could form a
  // cycle with its own completion.
  animator->run(transition,
                [weakSelf, previous, viewController, makeKeyAndOrderFront, done, animatorID = animator.get()] {
                  // A delegate that performs the change may report its end more than once; the change ends once.
                  if (*done) return;
                  *done = true;
                  auto navigator = weakSelf.lock();
                  if (!navigator) return;
                  navigator->finishScreenChange(previous, viewController);
                  // `finishScreenChange` calls into the screens, which may have started another
                  // change; its animator is then in `animation_` and must stay.
                  if (navigator->animation_.get() == animatorID) navigator->animation_.reset();
                  if (makeKeyAndOrderFront) navigator->requireWindow()->makeKeyAndOrderFront();
                });
  // Activation does not wait for the animation, unlike bringing the window to the front, which
  // happens in the completion.
  appkit::Application::shared()->activate(activate);
}

void Navigator::finishFirstScreen(bool activate) {
  screenTransitionDidEnd();
  appkit::Application::shared()->activate(activate);
  positionWindowOnScreenWhenFirstAppeared();
}

void Navigator::finishScreenChange(const std::shared_ptr<ViewControllerBase>& oldViewController,
                                   const std::shared_ptr<ViewControllerBase>& newViewController) {
  oldViewController->removeFromParent();
  oldViewController->didRemoveFromNavigator();
  oldViewController->setAssociatedNavigator(nullptr);
  // Set before `screenTransitionDidEnd`, which associates the shown screen with the navigator: in
  // the reverse order the old screen would be attached again.
  activeViewController_ = newViewController;
  screenTransitionDidEnd();
}

void Navigator::screenTransitionWillStart() { isBusy_ = true; }

void Navigator::screenTransitionDidEnd() {
  // Cleared first, so the screen's own `screenTransitionDidEnd` finds an idle navigator, and one
  // it is already associated with.
  isBusy_ = false;
  const auto& active = requireActiveViewController("end a screen transition");
  active->setAssociatedNavigator(sharedNavigator());
  active->screenTransitionDidEnd();
}

// A rectangle without height at the top of the view, in coordinates that grow upwards: a view 800
// wide and 600 high gives (0, 600, 800, 0). The frame's origin is not used.
appkit::Rect Navigator::window(const std::shared_ptr<appkit::Window>&, const std::shared_ptr<appkit::Window>&,
                               appkit::Rect) {
  auto frame = requireActiveViewController("position a sheet")->view()->frame();
  return appkit::Rect(0, frame.height(), frame.width(), 0);
}

bool Navigator::navigatorShouldClose(const std::shared_ptr<RejectedNavigationContextProtocol>& context) {
  return requireActiveViewController("decide whether its window closes")->canResignScreenOwnership(context);
}

// The context remembers the window, so a screen that refuses can call `resume` later; that
// performs the close again and comes back here for a new decision.
bool Navigator::windowShouldClose(const std::shared_ptr<appkit::Window>& sender) {
  return navigatorShouldClose(RejectedNavigationContext::windowCloseRejectContext(sender));
}

void Navigator::windowWillClose(const foundation::Notification&) {
  dispatch::preconditionOnMainThread();
  // The router lets go of the navigator while it is told; the navigator lives until it has finished here.
  auto self = sharedNavigator();
  if (auto delegate = navigatorDelegate()) delegate->navigatorWillClose(self);
  if (navigatorID_ == NavigatorID::MainNavigatorID) {
    auto manager = ModuleManager::current();
    if (!manager) foundation::fatalError("The main navigator's window closes without a module manager");
    manager->transformIntoAgent();
  }
  // Posted last, after the delegate has been told and the main navigator has asked for agent mode.
  // Observers get the identifier, not the navigator.
  foundation::NotificationCenter::defaultCenter()->post(
      modulekit::navigatorWillClose, nullptr,
      foundation::UserInfo{{NotificationKey::navigatorID, std::any(navigatorID_)}});
}

// `typeid(*this)` names the derived class at run time. Both the interface file's name and its
// bundle follow from this result, so an override redirects the two together.
std::string Navigator::className() const { return detail::dynamicClassName(typeid(*this)); }

std::optional<std::string> Navigator::windowNibName() const { return detail::classNameWithoutModule(className()); }

std::shared_ptr<foundation::Bundle> Navigator::windowNibBundle() const {
  return detail::bundleForClassName(className());
}

// The window's close and sheet callbacks reach this class only once the delegate is set here. The
// title bar may be handed null if the registry is already gone.
void Navigator::windowDidLoad() {
  appkit::WindowController::windowDidLoad();
  if (auto titleBar = titleBarController()) titleBar->setSharedServices(sharedServices());
  // `window()` is loaded by now: this runs from inside it.
  appkit::WindowController::window()->setDelegate(sharedNavigator());
}

}  // namespace modulekit
