#include "ModuleKit/NavigationFunctions.h"

#include "ModuleKit/ModuleManager.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

namespace {

std::shared_ptr<Router> requireRouter() {
  auto manager = ModuleManager::current();
  if (!manager) foundation::fatalError("Navigation requested before the module manager was started");
  auto router = manager->router();
  if (!router) foundation::fatalError("Navigation requested before the module manager created its router");
  return router;
}

}  // namespace

void performStartupNavigation() {
  auto router = requireRouter();
  // The router opens the main navigator on its fallback route once it accepts navigation requests.
  (void)router;
}

}  // namespace modulekit
