#pragma once

// Small vocabularies shared by the screens of the user-interface host: the keys screens react to, the
// sections of the main window's sidebar with their main-menu identifiers, and the route description of
// preference screens.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "ModuleKit/ModuleRoute.h"
#include "Platform/Foundation/RawRepresentable.h"

namespace mosaicore {

// The keys screens react to, by the platform's virtual key code. Compared and hashed by the code.
enum class KeyboardKey : std::int32_t {
  leftArrow = 123,
  rightArrow = 124,
  upArrow = 126,
  downArrow = 125,
  escape = 53,
  enter = 36,
  space = 49,
  charA = 0,
};

// The identifier of an option of the main menu. Written as a string literal where one is expected,
// compared and hashed by its text; in JSON an object with the one member "rawValue". Plain value.
struct MainMenuOptionIdentifier : foundation::StringIdentifier<MainMenuOptionIdentifier> {
  MainMenuOptionIdentifier(const char* rawValue) : StringIdentifier{rawValue} {}  // NOLINT: literals are ids
  explicit MainMenuOptionIdentifier(std::string rawValue) : StringIdentifier{std::move(rawValue)} {}
};

// The sections of the main window's left sidebar, in display order.
enum class LeftSidebarOptions { dashboard, features, messages, account };

// The main-menu option of a sidebar section: the identifier with the section's raw value.
MainMenuOptionIdentifier mainMenuIdentifier(LeftSidebarOptions option);

// The route description of a preference screen: a module route that also names the product feature the
// screen belongs to. Any thread.
class PrefsModuleRouteProtocol : public virtual modulekit::ModuleRouteProtocol {
 public:
  virtual std::string featureName() const = 0;
};

// A preference screen's route made of a screen identifier, a usage and a feature name. Value type; any
// thread.
class PrefsModuleRouteInfo : public PrefsModuleRouteProtocol {
 public:
  // Stores `screenId` as the analytics identifier.
  PrefsModuleRouteInfo(std::string screenId, modulekit::RouteUsageType routeUsage, std::string featureName)
      : analyticsId_(std::move(screenId)), routeUsage_(routeUsage), featureName_(std::move(featureName)) {}

  std::string analyticsId() const override { return analyticsId_; }
  void setAnalyticsId(std::string analyticsId) { analyticsId_ = std::move(analyticsId); }
  modulekit::RouteUsageType routeUsage() const override { return routeUsage_; }
  void setRouteUsage(modulekit::RouteUsageType routeUsage) { routeUsage_ = routeUsage; }
  std::string featureName() const override { return featureName_; }
  void setFeatureName(std::string featureName) { featureName_ = std::move(featureName); }

  friend bool operator==(const PrefsModuleRouteInfo& a, const PrefsModuleRouteInfo& b) {
    return a.analyticsId_ == b.analyticsId_ && a.routeUsage_ == b.routeUsage_ && a.featureName_ == b.featureName_;
  }

 private:
  std::string analyticsId_;
  modulekit::RouteUsageType routeUsage_;
  std::string featureName_;
};

}  // namespace mosaicore

template <>
struct foundation::EnumTraits<mosaicore::KeyboardKey> {
  using E = mosaicore::KeyboardKey;
  static constexpr std::array cases{
      std::pair{E::leftArrow, std::int32_t{123}}, std::pair{E::rightArrow, std::int32_t{124}},
      std::pair{E::upArrow, std::int32_t{126}},   std::pair{E::downArrow, std::int32_t{125}},
      std::pair{E::escape, std::int32_t{53}},     std::pair{E::enter, std::int32_t{36}},
      std::pair{E::space, std::int32_t{49}},      std::pair{E::charA, std::int32_t{0}},
  };
};

template <>
struct foundation::EnumTraits<mosaicore::LeftSidebarOptions> {
  using E = mosaicore::LeftSidebarOptions;
  static constexpr std::array cases{
      std::pair{E::dashboard, std::string_view("dashboard")},
      std::pair{E::features, std::string_view("features")},
      std::pair{E::messages, std::string_view("messages")},
      std::pair{E::account, std::string_view("account")},
  };
};

// A main-menu identifier reads and writes as {"rawValue": "<text>"}; reading anything else throws
// `foundation::JSONError`.
template <>
struct nlohmann::adl_serializer<mosaicore::MainMenuOptionIdentifier> {
  static void to_json(nlohmann::json& j, const mosaicore::MainMenuOptionIdentifier& value);
  static mosaicore::MainMenuOptionIdentifier from_json(const nlohmann::json& j);
};
