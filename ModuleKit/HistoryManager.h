#pragma once

// The navigation history: for every open navigator of usage `reuse`, the chain of screens, ordered by
// depth, that leads to the one shown.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModuleKit/ModuleProtocols.h"
#include "ModuleKit/NavigationContext.h"
#include "ModuleKit/Navigator.h"
#include "ModuleKit/ViewControllerBase.h"

namespace modulekit {

// One entry of a navigator's history: a route with its depth, the screen kept for it (none once released)
// and the contexts saved to rebuild it. Shared by reference: a change is seen by every holder. Main thread.
class HistoryItem {
 public:
  HistoryItem(std::string route, int depth, std::shared_ptr<ViewControllerBase> viewController,
              ContextDictionary viewControllerContext = std::nullopt, ContextDictionary titleBarContext = std::nullopt)
      : route(std::move(route)),
        viewController(std::move(viewController)),
        viewControllerContext(std::move(viewControllerContext)),
        titleBarContext(std::move(titleBarContext)),
        depth_(depth) {}

  std::string route;
  // The kept screen; none once released.
  std::shared_ptr<ViewControllerBase> viewController;
  // What the screen provided when it was released.
  ContextDictionary viewControllerContext;
  // What the title bar provided when a deeper screen was pushed on top.
  ContextDictionary titleBarContext;

  int depth() const { return depth_; }

 private:
  int depth_;
};

// Decides which screen object a forward or backward navigation shows (a kept one or a new one), keeps only
// the most recent screens of each navigator alive and saves the contexts of the others, and builds the
// request of a back navigation. Owned by the router; it hands the chosen screen to the navigator. Violated
// preconditions are programming errors of the router and stop the process. Main thread.
class HistoryManager {
 public:
  using Stack = std::vector<std::shared_ptr<HistoryItem>>;

  // A history that keeps the current module manager's `aliveViewControllersCount` screens alive per
  // navigator, read now. No module manager, or a count below 1, stops the process.
  [[nodiscard]] static std::shared_ptr<HistoryManager> create();
  // A history that keeps `aliveViewControllersCount` screens alive per navigator; below 1 stops the
  // process (the screen just shown would be released).
  [[nodiscard]] static std::shared_ptr<HistoryManager> create(int aliveViewControllersCount);

  HistoryManager(const HistoryManager&) = delete;
  HistoryManager& operator=(const HistoryManager&) = delete;

  int aliveViewControllersCount() const { return aliveViewControllersCount_; }

  // The stack of every navigator that has shown a screen; the last item is the shown screen.
  const std::map<std::string, Stack>& historyStackPerNavigatorID() const { return historyStackPerNavigatorID_; }
  // Forgets a navigator's stack (its window closed).
  void removeHistoryStack(const std::string& navigatorID);

  // Shows a forward request: pops deeper entries, returns to a kept ancestor of the same route, replaces an
  // entry of the same depth, or pushes a new one and releases the screen that falls out of the alive limit.
  void recordForwardNavigation(const std::shared_ptr<Navigator>& navigator,
                               const std::shared_ptr<UIModuleProtocol>& module, const NavigationContext& context);
  // Shows a backward request: pops the top entry and shows the entry below (rebuilt when released), or the
  // navigator's fallback route when the stack had one entry.
  void recordBackwardNavigation(const std::shared_ptr<Navigator>& navigator,
                                const std::shared_ptr<UIModuleProtocol>& module, const NavigationContext& context);
  // The request that goes back one level: to the entry below the top with its saved contexts, or, from the
  // last entry, to the navigator's unknown route. The stack is not changed.
  NavigationContext backNavigationContext(const std::shared_ptr<Navigator>& navigator,
                                          ContextDictionary navigatorContext) const;

 private:
  explicit HistoryManager(int aliveViewControllersCount);

  void trim(Stack& stack) const;
  static ContextDictionary titleBarContext(const std::shared_ptr<Navigator>& navigator);

  int aliveViewControllersCount_;
  std::map<std::string, Stack> historyStackPerNavigatorID_;
};

}  // namespace modulekit
