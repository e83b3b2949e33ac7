#include "ModuleKit/Router.h"
#include "Platform/Dispatch/Precondition.h"

#include <algorithm>
#include <any>
#include <utility>

#include "ModuleKit/AnalyticsReporting.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/FatalError.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace modulekit {

// One request on its way through the pipeline. `state` is what a resume re-submits: the request's context
// as it is when the resume runs (a current-route request may have had its route replaced) and its
// completion. Each request has its own veto context, so that a screen vetoing one request holds that
// request, whatever was submitted after it.
struct Router::Request {
  struct State {
    NavigationContext context;
    NavigationCompletionHandler completion;
    // A back request: the navigator it goes back in. Its context (but for the navigator context it
    // carries) is made from that navigator's history when the request runs, not when it is asked for.
    std::optional<std::string> backInNavigatorID;
  };

  std::shared_ptr<State> state;
  std::shared_ptr<RejectedNavigationToRouteContext> resumeContext;
  // The route as the request reached the main queue, before a current-route request replaced it.
  std::string arrivedRoute;

  void complete(RoutingRejectionReason reason) const {
    if (state->completion) state->completion(reason);
  }
};

namespace {

NavigationStatus verify(const UIModuleItem& module, const NavigationContext& context, bool redirected) {
  auto verifier = module.moduleObj->routeAccessibilityVerifier();
  if (!verifier) foundation::fatalError("The user-interface module " + module.moduleName + " has no route verifier");
  return verifier->verifyNavigation(context, redirected);
}

}  // namespace

Router::Router(std::vector<UIModuleItem> moduleItems, const std::shared_ptr<SharedServicesProtocol>& sharedServices)
    : moduleItems_(std::move(moduleItems)),
      sharedServices_(sharedServices),
      historyManager_(HistoryManager::create()),
      currentNavigationResumeContext_(std::make_shared<RejectedNavigationToRouteContext>(
          [] {}, RejectedNavigationContextReasons::navigation{"", NavigatorTransitionTypes::replace})) {}

std::shared_ptr<Router> Router::create(std::vector<UIModuleItem> moduleItems,
                                       const std::shared_ptr<SharedServicesProtocol>& sharedServices) {
  return std::shared_ptr<Router>(new Router(std::move(moduleItems), sharedServices));
}

std::shared_ptr<RejectedNavigationToRouteContext> Router::currentNavigationResumeContext() const {
  std::lock_guard lock(resumeContextMutex_);
  return currentNavigationResumeContext_;
}

void Router::routerNavigate(NavigationContext context, NavigationCompletionHandler completion) {
  submit(resolveNavigatorID(std::move(context)), std::move(completion), std::nullopt);
}

void Router::submit(NavigationContext context, NavigationCompletionHandler completion,
                    std::optional<std::string> backInNavigatorID) {
  auto request = std::make_shared<Request>();
  request->state = std::make_shared<Request::State>(
      Request::State{std::move(context), std::move(completion), std::move(backInNavigatorID)});
  std::weak_ptr<Router> weakSelf = weak_from_this();
  // A resume block never keeps the router alive. It repeats the request as it stands then: a back request
  // goes back from the history as it is when the repeat runs.
  request->resumeContext = std::make_shared<RejectedNavigationToRouteContext>(
      [weakSelf, state = request->state] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (state->backInNavigatorID) {
          self->submit(state->context, state->completion, state->backInNavigatorID);
        } else {
          self->routerNavigate(state->context, state->completion);
        }
      },
      RejectedNavigationContextReasons::navigation{request->state->context.route, NavigatorTransitionTypes::replace});
  std::shared_ptr<RejectedNavigationToRouteContext> previous;  // released after the lock
  {
    std::lock_guard lock(resumeContextMutex_);
    previous = std::exchange(currentNavigationResumeContext_, request->resumeContext);
  }
  dispatch::DispatchQueue::main()->async([weakSelf, request] {
    if (auto self = weakSelf.lock()) self->processNavigationRequest(request);
  });
}

NavigationContext Router::resolveNavigatorID(NavigationContext context) const {
  for (const auto& module : moduleItems_) {
    if (auto navigatorID = module.moduleObj->navigatorIdentificationForUnverifiedRoute(context.route)) {
      context.navigatorID = std::move(navigatorID);
      return context;
    }
    for (const auto& [navigatorID, specialRoutes] : module.moduleObj->routesForNavigators()) {
      if (specialRoutes.currentRoute == context.route || specialRoutes.unknownRoute == context.route) {
        context.navigatorID = navigatorID;
        return context;
      }
    }
  }
  return context;
}

std::optional<UIModuleItem> Router::cachedModule(const std::string& route) const {
  auto it = routersCache_.find(route);
  if (it == routersCache_.end()) return std::nullopt;
  return UIModuleItem{it->second.moduleName, it->second.moduleObj};
}

void Router::processNavigationRequest(const std::shared_ptr<Request>& request) {
  dispatch::preconditionOnMainThread();
  auto& context = request->state->context;
  if (const auto& backInNavigatorID = request->state->backInNavigatorID) {
    // Made from the history as it is now, after every request that ran before this one. A navigator that
    // has closed meanwhile has nowhere to go back to: the request is refused.
    auto open = navigatorPerID_.find(*backInNavigatorID);
    const auto& stacks = historyManager_->historyStackPerNavigatorID();
    auto stack = stacks.find(*backInNavigatorID);
    if (open == navigatorPerID_.end() || stack == stacks.end() || stack->second.empty()) {
      request->complete(RoutingRejectionReason::unavailable);
      return;
    }
    context = resolveNavigatorID(
        historyManager_->backNavigationContext(open->second.navigator, std::move(context.navigatorContext)));
    request->resumeContext->setReason(
        RejectedNavigationContextReasons::navigation{context.route, NavigatorTransitionTypes::replace});
  }
  request->arrivedRoute = context.route;

  // A current-route request goes to whatever its navigator shows, or opens the navigator on its fallback.
  if (context.direction == RouteDirection::forward) {
    std::optional<std::pair<std::string, SpecialRoutes>> owner;
    for (const auto& module : moduleItems_) {
      for (const auto& [navigatorID, specialRoutes] : module.moduleObj->routesForNavigators()) {
        if (specialRoutes.currentRoute == context.route) {
          owner.emplace(navigatorID, specialRoutes);
          break;
        }
      }
      if (owner) break;
    }
    if (owner) {
      if (auto open = navigatorPerID_.find(owner->first); open != navigatorPerID_.end()) {
        auto navigator = open->second.navigator;
        navigator->navigate(context, true);
        return;
      }
      context.route = owner->second.unknownRoute;
    }
  }

  const NavigationContext verified = context;
  verifyWithModules(request->arrivedRoute, verified, false, request,
                    [&](const UIModuleItem& module, NavigationStatus& status) {
                      if (auto* available = std::get_if<NavigationStatus::available>(&status.value)) {
                        dispatchVerifiedNavigation(module, available->context, verified.direction, request);
                        return true;
                      }
                      if (auto* redirect = std::get_if<NavigationStatus::redirect>(&status.value)) {
                        followRedirect(redirect->context, request);
                        return true;
                      }
                      return false;
                    });
}

void Router::verifyWithModules(const std::string& route, const NavigationContext& context, bool isRedirect,
                               const std::shared_ptr<Request>& request, const VerdictHandler& handle) {
  if (auto cached = cachedModule(route)) {
    auto status = verify(*cached, context, isRedirect);
    if (!handle(*cached, status)) reportUnavailable(route, request);
    return;
  }
  for (const auto& module : moduleItems_) {
    auto status = verify(module, context, isRedirect);
    if (handle(module, status)) return;
  }
  reportUnavailable(route, request);
}

void Router::followRedirect(NavigationContext redirectContext, const std::shared_ptr<Request>& request) {
  const NavigationContext redirect = resolveNavigatorID(std::move(redirectContext));
  if (redirect.route == request->arrivedRoute) {
    foundation::fatalError("A route verifier redirected the route " + redirect.route + " to itself");
  }
  verifyWithModules(redirect.route, redirect, true, request, [&](const UIModuleItem& module, NavigationStatus& status) {
    if (const auto* available = std::get_if<NavigationStatus::available>(&status.value)) {
      dispatchVerifiedNavigation(module, available->context, redirect.direction, request);
      return true;
    }
    if (std::holds_alternative<NavigationStatus::redirect>(status.value)) {
      foundation::fatalError("A route verifier redirected the redirect to " + redirect.route +
                             ": a request is redirected once at most");
    }
    return false;
  });
}

void Router::reportUnavailable(const std::string& route, const std::shared_ptr<Request>& request) {
  foundation::UserInfo userInfo;
  userInfo.emplace(foundation::AnyHashable(NotificationKey::unavailableRoute), std::any(route));
  foundation::NotificationCenter::defaultCenter()->post(routeUnavailableNotification, nullptr, std::move(userInfo));
  request->complete(RoutingRejectionReason::unavailable);
}

void Router::dispatchVerifiedNavigation(const UIModuleItem& module, const NavigationContext& context,
                                        RouteDirection direction, const std::shared_ptr<Request>& request) {
  const auto& route = context.route;
  if (auto cached = routersCache_.find(route); cached != routersCache_.end()) {
    RouterItem item = cached->second;
    auto open = navigatorPerID_.find(item.navigatorID);
    if (open == navigatorPerID_.end()) {
      foundation::fatalError("The cached route " + route + " names the navigator " + item.navigatorID +
                             ", which is not open");
    }
    performNavigation(item.moduleObj, open->second.navigator, context, direction, request);
    return;
  }

  const std::string navigatorID = module.moduleObj->navigatorIdentificationForRoute(route);
  std::shared_ptr<Navigator> navigator;
  if (auto open = navigatorPerID_.find(navigatorID); open != navigatorPerID_.end()) {
    navigator = open->second.navigator;
  } else {
    if (context.direction == RouteDirection::backward) {
      foundation::fatalError("A backward request to " + route + " reached the navigator " + navigatorID +
                             ", which is not open");
    }
    navigator = createNavigator(navigatorID);
    if (!navigator) foundation::fatalError("No user-interface module creates the navigator " + navigatorID);
    if (navigator->routeUsage() == RouteUsageType::oneShot) {
      oneShotNavigators_.push_back(navigator);
      performNavigation(module.moduleObj, navigator, context, RouteDirection::forward, request);
      return;
    }
    navigatorPerID_[navigatorID] = NavigatorInfo{navigator, {}};
  }
  navigatorPerID_[navigatorID].associatedRoutes.insert(route);
  routersCache_[route] = RouterItem{module.moduleName, module.moduleObj, navigatorID};
  performNavigation(module.moduleObj, navigator, context, direction, request);
}

std::shared_ptr<Navigator> Router::createNavigator(const std::string& forID) {
  for (const auto& module : moduleItems_) {
    auto availability = module.moduleObj->checkAndCreateNavigatorInstance(forID);
    if (auto* available = std::get_if<NavigatorAvailability::available>(&availability.value)) {
      if (!available->navigator) {
        foundation::fatalError("The user-interface module " + module.moduleName + " answered no navigator for " +
                               forID);
      }
      available->navigator->setNavigatorDelegate(shared_from_this());
      return available->navigator;
    }
  }
  return nullptr;
}

void Router::performNavigation(const std::shared_ptr<UIModuleProtocol>& moduleRef,
                               const std::shared_ptr<Navigator>& navigatorRef, const NavigationContext& context,
                               RouteDirection direction, const std::shared_ptr<Request>& request) {
  // Own copies: the completion and the screens may close windows, which drops the router's references.
  const auto module = moduleRef;        // NOLINT(performance-unnecessary-copy-initialization)
  const auto navigator = navigatorRef;  // NOLINT(performance-unnecessary-copy-initialization)
  const auto& route = context.route;
  if (context.direction != direction) {
    foundation::fatalError("The route verifier changed the direction of the request for " + route);
  }
  const auto& specialRoutes = navigator->specialRoutes();
  if (!specialRoutes) foundation::fatalError("The navigator " + navigator->navigatorID() + " has no special routes");
  if (route == specialRoutes->unknownRoute || route == specialRoutes->currentRoute) {
    foundation::fatalError("The verified route " + route + " is a special route of the navigator " +
                           navigator->navigatorID() + ": its verifier must answer it with a real route");
  }
  const auto routeInfo = module->info(route);
  if (!routeInfo) foundation::fatalError("The user-interface module has no description of the route " + route);

  if (navigator->activeRoute() == route && routeInfo->routeUsage() == RouteUsageType::reuse) {
    if (context.direction == RouteDirection::backward && !context.emptyHistoryFallback) {
      foundation::fatalError("A backward request to the route " + route + " already shown by " +
                             navigator->navigatorID());
    }
    navigator->navigate(context, false);
    return;
  }
  if (navigator->isBusy()) {
    request->complete(RoutingRejectionReason::navigatorBusy);
    return;
  }

  const auto active = navigator->activeViewController();
  const auto transition = transitionType(active ? std::optional<int>(active->context().depth()) : std::nullopt,
                                         module->depth(route));
  request->resumeContext->setReason(RejectedNavigationContextReasons::navigation{route, transition});
  if (active && !active->canResignScreenOwnership(request->resumeContext)) {
    request->complete(RoutingRejectionReason::viewControllerBusy);
    return;
  }
  request->resumeContext->setResumeBlock(nullptr);
  request->complete(RoutingRejectionReason::resigned);
  // The completion may have closed the window: a navigator the router no longer holds shows nothing and
  // gets no history, which would otherwise outlive it.
  if (navigator->routeUsage() == RouteUsageType::oneShot) {
    if (std::find(oneShotNavigators_.begin(), oneShotNavigators_.end(), navigator) == oneShotNavigators_.end()) return;
  } else if (auto open = navigatorPerID_.find(navigator->navigatorID());
             open == navigatorPerID_.end() || open->second.navigator != navigator) {
    return;
  }

  if (auto services = sharedServices()) {
    if (auto reporter = services->serviceAs<AnalyticsReporting>(ServiceName::AnalyticsReporting)) {
      reporter->reportScreenDisplay(routeInfo->analyticsId());
    }
  }

  if (navigator->routeUsage() == RouteUsageType::oneShot) {
    navigator->navigateTo(module->instantiateController(route), context);
  } else if (context.direction == RouteDirection::forward) {
    historyManager_->recordForwardNavigation(navigator, module, context);
  } else {
    historyManager_->recordBackwardNavigation(navigator, module, context);
  }
}

bool Router::canGoBack(const std::string& forNavigatorID) const {
  dispatch::preconditionOnMainThread();
  const auto& stacks = historyManager_->historyStackPerNavigatorID();
  auto it = stacks.find(forNavigatorID);
  return it != stacks.end() && it->second.size() >= 2;
}

void Router::navigateBack(const std::string& forNavigatorID, ContextDictionary navigatorContext,
                          NavigationCompletionHandler completionHandler) {
  dispatch::preconditionOnMainThread();
  auto open = navigatorPerID_.find(forNavigatorID);
  if (open == navigatorPerID_.end()) {
    foundation::fatalError("Back navigation was asked of the navigator " + forNavigatorID + ", which is not open");
  }
  // Where it goes is decided when it runs (see `processNavigationRequest`): requests submitted before it
  // may still change the history.
  NavigationContext context(RouteRequestOrigin::appSpecific, RouteDirection::backward, false, "", std::nullopt,
                            std::nullopt, std::move(navigatorContext), std::nullopt, forNavigatorID);
  submit(std::move(context), std::move(completionHandler), forNavigatorID);
}

std::shared_ptr<Navigator> Router::navigator(const std::string& forNavigatorID) const {
  dispatch::preconditionOnMainThread();
  auto open = navigatorPerID_.find(forNavigatorID);
  return open == navigatorPerID_.end() ? nullptr : open->second.navigator;
}

void Router::navigatorWillClose(const std::shared_ptr<Navigator>& navigator) {
  dispatch::preconditionOnMainThread();
  if (!navigator) return;
  if (navigator->routeUsage() == RouteUsageType::oneShot) {
    auto it = std::find(oneShotNavigators_.begin(), oneShotNavigators_.end(), navigator);
    if (it == oneShotNavigators_.end()) {
      foundation::fatalError("The router does not hold the closing navigator " + navigator->navigatorID());
    }
    oneShotNavigators_.erase(it);
    return;
  }
  auto it = navigatorPerID_.find(navigator->navigatorID());
  if (it == navigatorPerID_.end() || it->second.navigator != navigator) {
    foundation::fatalError("The router does not hold the closing navigator " + navigator->navigatorID());
  }
  historyManager_->removeHistoryStack(navigator->navigatorID());
  for (const auto& route : it->second.associatedRoutes) routersCache_.erase(route);
  navigatorPerID_.erase(it);
}

void Router::closeWindowsForAgentMode() {
  dispatch::preconditionOnMainThread();
  auto shouldClose = [](const std::shared_ptr<Navigator>& navigator) {
    if (navigator->forceToDestroy()) return true;
    if (navigator->navigatorID() == NavigatorID::MainNavigatorID) return true;
    const auto& window = navigator->window();
    return window && (window->canHide() || window->isMiniaturized());
  };
  auto oneShot = oneShotNavigators_;
  std::vector<std::shared_ptr<Navigator>> reused;
  for (const auto& [identifier, info] : navigatorPerID_) reused.push_back(info.navigator);
  for (const auto* list : {&oneShot, &reused}) {
    for (const auto& navigator : *list) {
      if (!shouldClose(navigator)) continue;
      if (const auto& window = navigator->window()) window->close();
    }
  }
}

}  // namespace modulekit
