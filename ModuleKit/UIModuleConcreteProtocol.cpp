/*
 * Answers a router's questions about a module by looking routes and navigator identifiers up in
 * tables that virtual methods return by value, so each question works on a new copy. Initialising
 * comes first: starting the module and creating screens or navigators need the registry and the
 * local cache, and stop the process without them. Starting then hands the verifier the set of
 * mapped routes. A missing table entry is fatal where the caller must already know the route, and
 * an ordinary answer where the caller is still asking. The verifier is the one field kept here,
 * guarded by a mutex.
 */
#include "ModuleKit/UIModuleConcreteProtocol.h"

#include <set>
#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace modulekit {

// Has no main-thread check, unlike the setter, so the lock is what makes a read from another
// thread sound. The returned pointer keeps the verifier alive even if it is replaced meanwhile.
std::shared_ptr<RouteAccessibilityProtocol> UIModuleConcreteProtocol::routeAccessibilityVerifier() const {
  std::lock_guard lock(verifierMutex_);
  return routeAccessibilityVerifier_;
}

void UIModuleConcreteProtocol::setRouteAccessibilityVerifier(std::shared_ptr<RouteAccessibilityProtocol> verifier) {
  dispatch::preconditionOnMainThread();
  // Locals are destroyed in reverse order, so this must be declared before the lock. Otherwise the
  // old verifier could be destroyed with the mutex held, and a destructor that asks for the
  // current verifier would deadlock.
  std::shared_ptr<RouteAccessibilityProtocol> previous;  // released after the lock
  std::lock_guard lock(verifierMutex_);
  previous = std::exchange(routeAccessibilityVerifier_, std::move(verifier));
}

std::map<std::string, WindowControllerMappingEntry> UIModuleConcreteProtocol::windowControllerMapping() const {
  return {};
}

std::map<std::string, int> UIModuleConcreteProtocol::routeDepthMapping() const { return {}; }

void UIModuleConcreteProtocol::initializeDefault(const std::shared_ptr<SharedServicesProtocol>& services) {
  dispatch::preconditionOnMainThread();
  initializeSharedModuleDefault(services);
}

void UIModuleConcreteProtocol::startDefault(const std::shared_ptr<SharedServicesProtocol>& /*services*/) {
  dispatch::preconditionOnMainThread();
  auto verifierType = routeAccessibilityVerifierType();
  if (!verifierType) foundation::fatalError("The user-interface module names no route verifier type");
  // Only the keys are passed on, so the verifier gets a snapshot: a route that appears in the
  // mapping later is unknown to this set until the module starts again.
  std::set<std::string> routes;
  for (const auto& [route, entry] : routeMapping()) routes.insert(route);
  auto verifier = verifierType(requireSharedServices("create its route verifier"),
                               requireLocalCache("create its route verifier"), routes);
  // Goes through the virtual setter, so a module that overrides it also receives the verifier made
  // here.
  setRouteAccessibilityVerifier(std::move(verifier));
}

std::shared_ptr<const ModuleRouteProtocol> UIModuleConcreteProtocol::info(const std::string& forRoute) {
  dispatch::preconditionOnMainThread();
  return requireRouteEntry(forRoute).routeInfo;
}

std::string UIModuleConcreteProtocol::navigatorIdentificationForRoute(const std::string& forRoute) {
  dispatch::preconditionOnMainThread();
  return requireRouteEntry(forRoute).navigatorID;
}

std::optional<std::string> UIModuleConcreteProtocol::navigatorIdentificationForUnverifiedRouteDefault(
    const std::string& forUnverifiedRoute) {
  dispatch::preconditionOnMainThread();
  // The table is a temporary copy, so it needs a name to keep the iterator valid.
  auto routes = routeMapping();
  if (auto it = routes.find(forUnverifiedRoute); it != routes.end()) return it->second.navigatorID;
  // The map runs in ascending identifier order and the first match wins: if "main" and "side" both
  // have the route as their current route, "main" is returned.
  for (const auto& [navigatorID, entry] : windowControllerMapping()) {
    if (entry.specialRoutes.currentRoute == forUnverifiedRoute ||
        entry.specialRoutes.unknownRoute == forUnverifiedRoute) {
      return navigatorID;
    }
  }
  return std::nullopt;
}

std::shared_ptr<ViewControllerBase> UIModuleConcreteProtocol::instantiateController(const std::string& forRoute) {
  dispatch::preconditionOnMainThread();
  auto entry = requireRouteEntry(forRoute);
  // Calling an empty std::function would throw std::bad_function_call; this check names the route
  // instead.
  if (!entry.controllerClass) foundation::fatalError("The route " + forRoute + " names no screen class");
  // Through the interface, so that a module's own depth is honoured.
  int routeDepth = static_cast<UIModuleProtocol&>(*this).depth(forRoute);
  ViewControllerSetupContext context(forRoute, routeDepth, entry.routeInfo);
  auto screen = entry.controllerClass(requireSharedServices("create a screen"), requireLocalCache("create a screen"),
                                      context);
  if (!screen) foundation::fatalError("The screen class of the route " + forRoute + " made no screen");
  return screen;
}

NavigatorAvailability UIModuleConcreteProtocol::checkAndCreateNavigatorInstance(const std::string& withIdentification) {
  dispatch::preconditionOnMainThread();
  auto mapping = windowControllerMapping();
  auto it = mapping.find(withIdentification);
  // An unknown identifier is a normal answer here, while a known one without a class, or whose
  // class makes nothing, is fatal.
  if (it == mapping.end()) return NavigatorAvailability::unavailable{};
  const auto& entry = it->second;
  if (!entry.navigatorClass) foundation::fatalError("The navigator " + withIdentification + " names no class");
  auto navigator = entry.navigatorClass(requireSharedServices("create a navigator"),
                                        requireLocalCache("create a navigator"), withIdentification);
  if (!navigator) foundation::fatalError("The class of the navigator " + withIdentification + " made no navigator");
  // The table's special routes and usage are applied before the navigator is handed out, so the
  // caller receives it configured.
  navigator->setSpecialRoutes(entry.specialRoutes);
  navigator->setRouteUsage(entry.routeUsage);
  return NavigatorAvailability::available{std::move(navigator)};
}

std::map<std::string, SpecialRoutes> UIModuleConcreteProtocol::routesForNavigators() {
  dispatch::preconditionOnMainThread();
  std::map<std::string, SpecialRoutes> routes;
  for (const auto& [navigatorID, entry] : windowControllerMapping()) routes.emplace(navigatorID, entry.specialRoutes);
  return routes;
}

// Does not consult the route mapping: an unmapped route gets 0 as well, and a caller cannot tell
// it from a route listed with depth 0.
int UIModuleConcreteProtocol::depth(const std::string& forRoute) {
  dispatch::preconditionOnMainThread();
  auto depths = routeDepthMapping();
  auto it = depths.find(forRoute);
  return it == depths.end() ? 0 : it->second;
}

// Returns a copy because the table dies with this call; a reference into it would dangle.
RouteMappingEntry UIModuleConcreteProtocol::requireRouteEntry(const std::string& route) const {
  auto routes = routeMapping();
  auto it = routes.find(route);
  if (it == routes.end()) {
    foundation::fatalError("The user-interface module has no entry for the route " + route + " in its route mapping");
  }
  return it->second;
}

// The operation completes the message, as in "needs its registry to create a screen: initialise it
// first". The result is never null, so callers use it unchecked.
std::shared_ptr<SharedServicesProtocol> UIModuleConcreteProtocol::requireSharedServices(const char* operation) const {
  auto services = sharedServices();
  if (!services) {
    foundation::fatalError(std::string("The user-interface module needs its registry to ") + operation +
                           ": initialise it first");
  }
  return services;
}

std::shared_ptr<DataStorageAccessProtocol> UIModuleConcreteProtocol::requireLocalCache(const char* operation) const {
  auto cache = localCache();
  if (!cache) {
    foundation::fatalError(std::string("The user-interface module needs its local cache to ") + operation +
                           ": initialise it first");
  }
  return cache;
}

}  // namespace modulekit
