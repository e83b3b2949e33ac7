#include "Mosaicore/Implementation/IPM/IPMNavigationHandlingBase.h"

#include <optional>

#include "ModuleKit/NavigationFunctions.h"
#include "Platform/Dispatch/Precondition.h"

namespace mosaicore {

bool IPMNavigationHandlingBase::navigate(const std::string& path) {
  dispatch::preconditionOnMainThread();
  const auto routes = navigationRoutes();
  const auto found = routes.find(path);
  if (found == routes.end()) return false;
  modulekit::navigate(found->second, std::nullopt, std::nullopt, true, true, nullptr);
  return true;
}

bool IPMNavigationHandlingBase::validate(const std::string& path) const { return navigationRoutes().contains(path); }

}  // namespace mosaicore
