/*
 * Pins down the fixed values that the host side exchanges: key codes, sidebar section names, the
 * JSON shape of a menu identifier and the data held by a preferences route. Lookups from a raw
 * value yield an optional, so an unknown value gives nullopt, not an error. JSON decoding instead
 * reports failure by throwing an error with a code. The tests share no state and can run in any
 * order.
 */
#include "Mosaicore/Implementation/Host/HostVocabularies.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/JSON.h"

namespace {

using mosaicore::KeyboardKey;
using mosaicore::LeftSidebarOptions;
using mosaicore::MainMenuOptionIdentifier;

TEST(HostVocabulariesTest, KeyboardKeysAreFoundByKeyCode) {
  EXPECT_EQ(foundation::fromRawValue<KeyboardKey>(125), KeyboardKey::downArrow);
  EXPECT_EQ(foundation::fromRawValue<KeyboardKey>(126), KeyboardKey::upArrow);
  EXPECT_EQ(foundation::fromRawValue<KeyboardKey>(0), KeyboardKey::charA);
  EXPECT_EQ(foundation::fromRawValue<KeyboardKey>(1), std::nullopt);
  EXPECT_EQ(foundation::rawValue(KeyboardKey::escape), 53);
  auto cases = foundation::allCases<KeyboardKey>();
  // Cases come in a fixed listed order, not sorted by key code: up (126) stands before down (125).
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(std::vector<KeyboardKey>(cases.begin(), cases.end()),
            (std::vector<KeyboardKey>{KeyboardKey::leftArrow, KeyboardKey::rightArrow, KeyboardKey::upArrow,
                                      KeyboardKey::downArrow, KeyboardKey::escape, KeyboardKey::enter,
                                      KeyboardKey::space, KeyboardKey::charA}));
}

TEST(HostVocabulariesTest, SidebarSectionsMatchExactlyAndNameTheirMenuOptions) {
  EXPECT_EQ(foundation::fromRawValue<LeftSidebarOptions>("dashboard"), LeftSidebarOptions::dashboard);
  EXPECT_EQ(foundation::fromRawValue<LeftSidebarOptions>("Dashboard"), std::nullopt);
  auto cases = foundation::allCases<LeftSidebarOptions>();
  // Must be an ASSERT, since cases[3] below would read past the end of a shorter list.
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(cases[0], LeftSidebarOptions::dashboard);
  EXPECT_EQ(cases[3], LeftSidebarOptions::account);
  // A section and its menu option share one raw string; a section added with a differing menu name
  // fails here.
  for (auto option : cases) {
    EXPECT_EQ(mosaicore::mainMenuIdentifier(option).rawValue, foundation::rawValue(option));
  }
  EXPECT_EQ(mosaicore::mainMenuIdentifier(LeftSidebarOptions::messages), MainMenuOptionIdentifier("messages"));
}

TEST(HostVocabulariesTest, MenuIdentifierIsAnObjectWithOneRawValueMember) {
  // Compiles only while the constructor from a string literal is implicit.
  MainMenuOptionIdentifier features = "features";
  EXPECT_EQ(foundation::serializeJSON(nlohmann::json(features)), R"({"rawValue":"features"})");
  // Members other than "rawValue" are ignored when decoding. The next check takes nlohmann's own
  // get, so both ways of decoding have to work.
  EXPECT_EQ(foundation::json::get<MainMenuOptionIdentifier>(foundation::parseJSON(R"({"rawValue":"x","more":1})")),
            MainMenuOptionIdentifier("x"));
  EXPECT_EQ(foundation::parseJSON(R"({"rawValue":"y"})").get<MainMenuOptionIdentifier>(),
            MainMenuOptionIdentifier("y"));

  struct Bad {
    const char* text;
    foundation::JSONError::Code code;
  };
  // An absent key and a wrong type have different codes. A null value counts as present with the
  // wrong type, and a bare string is refused because an object is required.
  for (const auto& bad : std::vector<Bad>{{"{}", foundation::JSONError::Code::missingKey},
                                          {R"({"value":"features"})", foundation::JSONError::Code::missingKey},
                                          {R"({"rawValue":1})", foundation::JSONError::Code::typeMismatch},
                                          {R"({"rawValue":null})", foundation::JSONError::Code::typeMismatch},
                                          {R"("features")", foundation::JSONError::Code::typeMismatch}}) {
    SCOPED_TRACE(bad.text);
    try {
      foundation::json::get<MainMenuOptionIdentifier>(foundation::parseJSON(bad.text));
      // Reached only if decoding did not throw; without it such a row would pass unnoticed.
      ADD_FAILURE() << "decoded";
    } catch (const foundation::JSONError& error) {
      EXPECT_EQ(error.code(), bad.code);
    }
  }

  // Hash and equality both follow the raw value, so the two spellings of "a" collapse and two
  // elements remain.
  std::unordered_set<MainMenuOptionIdentifier> set{"a", MainMenuOptionIdentifier("a"), "b"};
  EXPECT_EQ(set.size(), 2u);
}

TEST(HostVocabulariesTest, PreferenceRouteStoresTheScreenIdAsAnalyticsId) {
  mosaicore::PrefsModuleRouteInfo info("prefs.shields", modulekit::RouteUsageType::reuse, "shields");
  // Copies the route and holds it by its base type, so the checks below go through the virtual
  // interface; the feature name needs the cast to the preferences protocol.
  std::shared_ptr<modulekit::ModuleRouteProtocol> route = std::make_shared<mosaicore::PrefsModuleRouteInfo>(info);
  EXPECT_EQ(route->analyticsId(), "prefs.shields");
  EXPECT_EQ(route->routeUsage(), modulekit::RouteUsageType::reuse);
  auto prefs = std::dynamic_pointer_cast<mosaicore::PrefsModuleRouteProtocol>(route);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->featureName(), "shields");

  // Routes are plain values: changing the copy must leave the original's feature name alone.
  auto changed = info;
  changed.setFeatureName("vpn");
  changed.setRouteUsage(modulekit::RouteUsageType::oneShot);
  EXPECT_NE(changed, info);
  EXPECT_EQ(info.featureName(), "shields");
}

}  // namespace
