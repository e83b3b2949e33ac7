#pragma once

// What a screen reports to analytics, placed by the section and view its route description names.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ModuleKit/ModuleRoute.h"
#include "ModuleKit/SharedServices.h"
#include "Mosaicore/Implementation/Analytics/AnalyticsServices.h"
#include "Platform/KorvelUIKit/AccessibilityIdentifier.h"
#include "Platform/KorvelUIKit/OptionProtocols.h"

namespace mosaicore {

// The analytics service and a screen's route description, with the section and view derived from the
// description's analytics identifier: the section is the text before the first ".", the view the rest
// ("dashboard.scan.results" is section "dashboard", view "scan.results"). Reports are fire-and-forget.
// A value; used on the main thread, as the analytics service is.
class Reporting {
 public:
  // Finds the analytics service under `ServiceName::AnalyticsReporting`; without one that adopts
  // `ReporterProtocol` the process stops, as it does for a null route description.
  Reporting(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices,
            std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo);
  // The same with a `reuse` route description of the analytics identifier `routeInfo`.
  Reporting(const std::shared_ptr<modulekit::SharedServicesProtocol>& sharedServices, const std::string& routeInfo);

  const std::shared_ptr<ReporterProtocol>& reporting() const { return reporting_; }
  const std::shared_ptr<const modulekit::ModuleRouteProtocol>& routeInfo() const { return routeInfo_; }
  // Replaces the route description and derives the section and view from it again.
  void setRouteInfo(std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo);
  const std::string& section() const { return section_; }
  const std::string& view() const { return view_; }

  // The same service with another route description.
  Reporting with(std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo) const;
  // For a sheet over the screen: the identifier "<current>.sheet.<name>".
  Reporting forSheet(const std::string& name) const;
  // The identifier "<current>.<component>".
  Reporting appended(const std::string& component) const;

  void reportCustomEvent(const std::string& event) const;

  void reportButtonClick(const std::string& id) const;
  void reportButtonClick(const char* id) const { reportButtonClick(std::string(id)); }
  void reportButtonClick(const korvelui::AccessibilityIdentifier& id) const { reportButtonClick(id.rawValue); }
  void reportButtonClick(const korvelui::SelectionOptionProtocol& option) const;
  void reportButtonClick(const korvelui::DropdownMenuOptionsProtocol& option) const;
  void reportButtonClick(const AccessibilityIdProvider& provider) const;
  // An element of the view hierarchy: reported by its identifier when it has one (adopts
  // `AccessibilityIdProvider`), otherwise not at all.
  void reportButtonClick(const std::shared_ptr<foundation::Object>& element) const;

  // The screen was displayed, by view and section.
  void reportScreenDisplay() const;
  // The screen was displayed, by `id` as it stands; section and view play no part.
  void reportScreenDisplayWithCustomId(const std::string& id) const;

  // (section, view) of the identifier `from` (see the class comment); no "." gives the whole identifier
  // as the section and an empty view.
  static std::pair<std::string, std::string> parseSectionAndView(std::string_view from);

 private:
  Reporting(std::shared_ptr<ReporterProtocol> reporting,
            std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo);

  std::shared_ptr<ReporterProtocol> reporting_;
  std::shared_ptr<const modulekit::ModuleRouteProtocol> routeInfo_;
  std::string section_;
  std::string view_;
};

}  // namespace mosaicore
