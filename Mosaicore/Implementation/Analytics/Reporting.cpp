/*
 * Binds an analytics service to one screen, so that callers report events without repeating where
 * they happened. The route description's analytics id is split once into section and view, and the
 * reports that need a place send those stored parts. Variants for another route, a sheet or a
 * component are new objects sharing the same service, and the original stays unchanged. Reports
 * are made on the main thread.
 */
#include "Mosaicore/Implementation/Analytics/Reporting.h"

#include "ModuleKit/RouteDescriptionExtensions.h"
#include "Platform/Dispatch/Precondition.h"
#include "Platform/Foundation/FatalError.h"

namespace mosaicore {

namespace {

// A null registry, an empty slot and a service of another type all end in the same fatal message,
// so the result is never null.
std::shared_ptr<ReporterProtocol> requireReporter(const std::shared_ptr<modulekit::SharedServicesProtocol>& services) {
  auto reporter = services ? services->serviceAs<ReporterProtocol>(modulekit::ServiceName::AnalyticsReporting)
                           : nullptr;
  if (!reporter) {
    foundation::fatalError("Reporting: no analytics service adopting ReporterProtocol is registered under \"" +
                           modulekit::ServiceName::AnalyticsReporting + "\"");
  }
  return reporter;
}

std::shared_ptr<const modulekit::ModuleRouteProtocol> reuseRoute(std::string analyticsId) {
  return std::make_shared<modulekit::ModuleRouteInfo>(std::move(analyticsId), modulekit::RouteUsageType::reuse);
}

}  // namespace

// The other constructors and the derived copies all pass through here, so section and view are
// always filled by the setter's split.
Reporting::Reporting(std::shared_ptr<ReporterProtocol> reporting,
                     std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo)
    : reporting_(std::move(reporting)) {
  setRouteInfo(std::move(routeInfo));
}

Reporting::Reporting(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                     std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo)
    : Reporting(requireReporter(sharedServices), std::move(routeInfo)) {}

Reporting::Reporting(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
                     const std::string& routeInfo)
    : Reporting(requireReporter(sharedServices), reuseRoute(routeInfo)) {}

void Reporting::setRouteInfo(std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo) {
  dispatch::preconditionOnMainThread();
  if (!routeInfo) foundation::fatalError("Reporting: a screen's route description is required");
  // The id is read before the pointer is moved away. Description, section and view change
  // together, which keeps the parts in step with the description.
  auto [section, view] = parseSectionAndView(routeInfo->analyticsId());
  routeInfo_ = std::move(routeInfo);
  section_ = std::move(section);
  view_ = std::move(view);
}

Reporting Reporting::with(std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo) const {
  return Reporting(reporting_, std::move(routeInfo));
}

// With the id "shop.cart" and the name "coupon" the new id is "shop.cart.sheet.coupon": section
// "shop", view "cart.sheet.coupon". The new description has reuse as its usage, whatever the
// current one has.
Reporting Reporting::forSheet(const std::string& name) const {
  return Reporting(reporting_, reuseRoute(routeInfo_->analyticsId() + ".sheet." + name));
}

Reporting Reporting::appended(const std::string& component) const {
  return Reporting(reporting_,
                   std::make_shared<modulekit::ModuleRouteInfo>(modulekit::appended(*routeInfo_, component)));
}

void Reporting::reportCustomEvent(const std::string& event) const {
  dispatch::preconditionOnMainThread();
  reporting_->reportCustomEvent(event, section_, view_);
}

void Reporting::reportButtonClick(const std::string& id) const {
  dispatch::preconditionOnMainThread();
  reporting_->reportButtonClick(id, section_, view_);
}

void Reporting::reportButtonClick(const korvelui::SelectionOptionProtocol& option) const {
  dispatch::preconditionOnMainThread();
  reportButtonClick(option.accessibilityId().rawValue);
}

void Reporting::reportButtonClick(const korvelui::DropdownMenuOptionsProtocol& option) const {
  dispatch::preconditionOnMainThread();
  reportButtonClick(option.accessibilityId().rawValue);
}

void Reporting::reportButtonClick(const AccessibilityIdProvider& provider) const {
  dispatch::preconditionOnMainThread();
  reportButtonClick(provider.accessibilityIdentifier());
}

// An element that is null or does not provide an identifier is silently left unreported.
void Reporting::reportButtonClick(const std::shared_ptr<foundation::Object>& element) const {
  dispatch::preconditionOnMainThread();
  if (auto provider = std::dynamic_pointer_cast<AccessibilityIdProvider>(element)) reportButtonClick(*provider);
}

void Reporting::reportScreenDisplay() const {
  dispatch::preconditionOnMainThread();
  // The view comes before the section here, the reverse of the other reports; both are strings, so
  // the compiler would not catch a swap.
  reporting_->reportScreenDisplay(view_, section_);
}

void Reporting::reportScreenDisplayWithCustomId(const std::string& id) const {
  dispatch::preconditionOnMainThread();
  // Picks the overload that takes only an id, so the stored section and view are not sent.
  reporting_->reportScreenDisplay(id);
}

// Splits at the first dot only: "shop.cart.item" gives "shop" and "cart.item", "shop" gives an
// empty view, and ".cart" an empty section. The parts are copied into strings, so they may outlive
// the text viewed.
std::pair<std::string, std::string> Reporting::parseSectionAndView(std::string_view from) {
  // "." is one byte that never occurs inside a multi-byte UTF-8 sequence.
  auto dot = from.find('.');
  if (dot == std::string_view::npos) return {std::string(from), std::string()};
  return {std::string(from.substr(0, dot)), std::string(from.substr(dot + 1))};
}

}  // namespace mosaicore
