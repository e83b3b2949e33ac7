#include "ModuleKit/HistoryManager.h"
#include "Platform/Dispatch/Precondition.h"

#include <string>
#include <utility>

#include "ModuleKit/ModuleManager.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

namespace {

const Navigator& requireNavigator(const std::shared_ptr<Navigator>& navigator, const char* operation) {
  if (!navigator) foundation::fatalError(std::string("The history was given no navigator to ") + operation);
  return *navigator;
}

std::shared_ptr<ViewControllerBase> newScreen(const std::shared_ptr<UIModuleProtocol>& module,
                                              const std::string& route) {
  auto screen = module->instantiateController(route);
  if (!screen) foundation::fatalError("The module made no screen for the route " + route);
  return screen;
}

}  // namespace

HistoryManager::HistoryManager(int aliveViewControllersCount) : aliveViewControllersCount_(aliveViewControllersCount) {}

std::shared_ptr<HistoryManager> HistoryManager::create() {
  auto manager = ModuleManager::current();
  if (!manager) foundation::fatalError("The navigation history needs a module manager to read its alive limit");
  return create(manager->configuration().aliveViewControllersCount);
}

std::shared_ptr<HistoryManager> HistoryManager::create(int aliveViewControllersCount) {
  if (aliveViewControllersCount < 1) {
    foundation::fatalError("The navigation history must keep at least one screen alive, not " +
                           std::to_string(aliveViewControllersCount));
  }
  return std::shared_ptr<HistoryManager>(new HistoryManager(aliveViewControllersCount));
}

void HistoryManager::removeHistoryStack(const std::string& navigatorID) {
  dispatch::preconditionOnMainThread();
  Stack removed;  // screens are released after the map has let go of the stack
  if (auto it = historyStackPerNavigatorID_.find(navigatorID); it != historyStackPerNavigatorID_.end()) {
    removed = std::move(it->second);
    historyStackPerNavigatorID_.erase(it);
  }
}

ContextDictionary HistoryManager::titleBarContext(const std::shared_ptr<Navigator>& navigator) {
  auto titleBar = navigator->titleBarController();
  return titleBar ? titleBar->provideContextDataForHistory() : std::nullopt;
}

void HistoryManager::recordForwardNavigation(const std::shared_ptr<Navigator>& navigator,
                                             const std::shared_ptr<UIModuleProtocol>& module,
                                             const NavigationContext& context) {
  dispatch::preconditionOnMainThread();
  const auto& shown = requireNavigator(navigator, "record a forward navigation");
  if (context.direction != RouteDirection::forward) {
    foundation::fatalError("A backward request was recorded as a forward navigation to " + context.route);
  }
  if (shown.routeUsage() != RouteUsageType::reuse) {
    foundation::fatalError("The one-shot navigator " + shown.navigatorID() + " has no history");
  }
  const auto& route = context.route;
  const int newDepth = module->depth(route);
  const auto routeInfo = module->info(route);
  const bool reusable = routeInfo && routeInfo->routeUsage() == RouteUsageType::reuse;

  auto found = historyStackPerNavigatorID_.find(shown.navigatorID());
  if (found == historyStackPerNavigatorID_.end()) {
    auto screen = newScreen(module, route);
    historyStackPerNavigatorID_[shown.navigatorID()] = Stack{std::make_shared<HistoryItem>(route, newDepth, screen)};
    navigator->navigateTo(screen, context);
    return;
  }

  Stack stack = found->second;
  std::size_t popped = 0;
  while (!stack.empty() && stack.back()->depth() > newDepth) {
    stack.pop_back();
    ++popped;
  }

  if (!stack.empty() && stack.back()->depth() == newDepth) {
    std::shared_ptr<ViewControllerBase> screen;
    const auto& top = stack.back();
    if (top->route == route && reusable) {
      // Returning to a kept ancestor: a request for the shown route never reaches the history.
      if (popped == 0) {
        foundation::fatalError("The history was asked to show its top route " + route + " again");
      }
      screen = top->viewController ? top->viewController : newScreen(module, route);
      top->viewController = screen;
      top->viewControllerContext = std::nullopt;
      top->titleBarContext = std::nullopt;
    } else {
      screen = newScreen(module, route);
      stack.back() = std::make_shared<HistoryItem>(route, newDepth, screen);
    }
    historyStackPerNavigatorID_[shown.navigatorID()] = stack;
    navigator->navigateTo(screen, context);
    return;
  }

  auto screen = newScreen(module, route);
  auto item = std::make_shared<HistoryItem>(route, newDepth, screen);
  if (!stack.empty()) {
    stack.back()->titleBarContext = titleBarContext(navigator);
  } else {
    item->titleBarContext = titleBarContext(navigator);
  }
  stack.push_back(item);
  trim(stack);
  historyStackPerNavigatorID_[shown.navigatorID()] = stack;
  navigator->navigateTo(screen, context);
}

void HistoryManager::trim(Stack& stack) const {
  // One entry per push falls out of the limit, so at most `aliveViewControllersCount_` screens stay alive.
  const auto count = static_cast<long>(stack.size());
  const long index = count - aliveViewControllersCount_ - 1;
  if (index < 0) return;
  const auto& entry = stack[static_cast<std::size_t>(index)];
  if (entry->viewController) {
    if (auto saved = entry->viewController->provideContextDataForHistory()) entry->viewControllerContext = saved;
  }
  entry->viewController = nullptr;
}

NavigationContext HistoryManager::backNavigationContext(const std::shared_ptr<Navigator>& navigator,
                                                        ContextDictionary navigatorContext) const {
  dispatch::preconditionOnMainThread();
  const auto& shown = requireNavigator(navigator, "go back in");
  auto found = historyStackPerNavigatorID_.find(shown.navigatorID());
  if (found == historyStackPerNavigatorID_.end() || found->second.empty()) {
    foundation::fatalError("The navigator " + shown.navigatorID() + " has no history to go back in");
  }
  const auto& stack = found->second;
  if (stack.size() == 1) {
    const auto& specialRoutes = shown.specialRoutes();
    if (!specialRoutes) foundation::fatalError("The navigator " + shown.navigatorID() + " has no special routes");
    return NavigationContext(RouteRequestOrigin::appSpecific, RouteDirection::backward, true,
                             specialRoutes->unknownRoute, std::nullopt, std::nullopt, std::move(navigatorContext),
                             std::nullopt, shown.navigatorID());
  }
  const auto& below = stack[stack.size() - 2];
  ContextDictionary screenContext;
  if (below->viewController) screenContext = below->viewController->provideContextDataForHistory();
  if (!screenContext) screenContext = below->viewControllerContext;
  return NavigationContext(RouteRequestOrigin::appSpecific, RouteDirection::backward, false, below->route,
                           std::move(screenContext), below->titleBarContext, std::move(navigatorContext), std::nullopt,
                           shown.navigatorID());
}

void HistoryManager::recordBackwardNavigation(const std::shared_ptr<Navigator>& navigator,
                                              const std::shared_ptr<UIModuleProtocol>& module,
                                              const NavigationContext& context) {
  dispatch::preconditionOnMainThread();
  const auto& shown = requireNavigator(navigator, "record a backward navigation");
  if (context.direction != RouteDirection::backward) {
    foundation::fatalError("A forward request was recorded as a backward navigation to " + context.route);
  }
  if (context.navigatorID != shown.navigatorID()) {
    foundation::fatalError("A backward request for another navigator reached the history of " + shown.navigatorID());
  }
  auto found = historyStackPerNavigatorID_.find(shown.navigatorID());
  if (found == historyStackPerNavigatorID_.end() || found->second.empty()) {
    foundation::fatalError("The navigator " + shown.navigatorID() + " has no history to go back in");
  }
  Stack stack = found->second;
  stack.pop_back();

  const auto& route = context.route;
  const int newDepth = module->depth(route);
  // The back request went to the navigator's fallback screen.
  if (stack.empty()) stack.push_back(std::make_shared<HistoryItem>(route, newDepth, nullptr));
  const auto& top = stack.back();
  if (top->depth() != newDepth) {
    foundation::fatalError("A back navigation to " + route + " does not return exactly one level in " +
                           shown.navigatorID());
  }
  std::shared_ptr<ViewControllerBase> screen;
  if (top->route == route) {
    screen = top->viewController ? top->viewController : newScreen(module, route);
  } else {
    // The verifier redirected the back request.
    screen = newScreen(module, route);
    top->route = route;
  }
  top->viewController = screen;
  top->viewControllerContext = std::nullopt;
  top->titleBarContext = std::nullopt;
  historyStackPerNavigatorID_[shown.navigatorID()] = stack;
  navigator->navigateTo(screen, context);
}

}  // namespace modulekit
