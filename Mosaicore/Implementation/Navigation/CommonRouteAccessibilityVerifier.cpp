#include "Mosaicore/Implementation/Navigation/CommonRouteAccessibilityVerifier.h"

#include <utility>

#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

CommonRouteAccessibilityVerifier::CommonRouteAccessibilityVerifier(
    const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
    std::shared_ptr<modulekit::DataStorageAccessProtocol> localCache, std::set<std::string> availableRoutes)
    : localCache_(std::move(localCache)),
      availableRoutes_(std::move(availableRoutes)),
      sharedServices_(sharedServices),
      appStatus_(mosaicore::appStatus(sharedServices)) {
  if (!appStatus_) {
    foundation::fatalError("No application status service is registered under " +
                           modulekit::ServiceName::ApplicationStatusProviding +
                           ": register it before the user-interface modules start");
  }
}

bool CommonRouteAccessibilityVerifier::blockMainWindowNavigationWhenNotOnboarded() const { return false; }

bool CommonRouteAccessibilityVerifier::blockInRestrictedCountry() const { return false; }

std::map<std::string, std::string> CommonRouteAccessibilityVerifier::specialRouteResponses() const { return {}; }

modulekit::NavigationStatus CommonRouteAccessibilityVerifier::verifyNavigation(
    const modulekit::NavigationContext& forParameters, bool redirected) {
  dispatch::preconditionOnMainThread();
  if (blockInRestrictedCountry()) {
    auto restricted = appStatus_->navigationRestricted();
    if (!restricted) foundation::fatalError("The application status publishes no navigation restriction");
    if (restricted->get()) return modulekit::NavigationStatus::unavailable{};
  }

  if (blockMainWindowNavigationWhenNotOnboarded()) {
    auto rightsManager = appStatus_->systemRightsManager();
    auto rights = rightsManager ? rightsManager->rightsStatus() : nullptr;
    if (!rights) foundation::fatalError("The application status publishes no system rights status");
    if (rights->get().haveAnyIssues() && forParameters.requestOrigin == modulekit::RouteRequestOrigin::startup &&
        forParameters.navigatorID == modulekit::NavigatorID::MainNavigatorID) {
      return modulekit::NavigationStatus::unavailable{};
    }
  }

  const auto responses = specialRouteResponses();
  if (auto it = responses.find(forParameters.route); it != responses.end()) {
    if (!availableRoutes_.contains(it->second)) {
      foundation::fatalError("The special route " + forParameters.route + " is answered with the route " + it->second +
                             ", which the module does not serve");
    }
    auto answered = forParameters;
    answered.route = it->second;
    return modulekit::NavigationStatus::available{std::move(answered)};
  }

  auto completed = forParameters;
  if (!completed.viewControllerContext) completed.viewControllerContext = foundation::AnyDictionary{};
  return verifyNavigationDefault(completed, redirected);
}

}  // namespace mosaicore
