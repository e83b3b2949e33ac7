/*
 * Checks content items and their vocabularies as plain values: raw strings of the enumerations,
 * equality, and the JSON form in both directions. makeItem builds the sample item, which is
 * encoded through nlohmann::json and read back with foundation::json::get; one good encoding is
 * then damaged part by part to show that decoding throws. Because items compare by uniqueId alone,
 * the round trip has to be compared field by field. The last tests cover how errors compare and
 * bridge, and how the logger shorthands pass on a message without building it.
 */
#include "IPMContent/APIs/Content/IPMContentMetadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IPMContent/APIs/Content/IPMErrors.h"
#include "IPMContent/APIs/Content/IPMLogger.h"
#include "Platform/Foundation/JSON.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using foundation::fromRawValue;
using foundation::rawValue;
using ::testing::ElementsAre;

// Dereferences the parse result unchecked, so the text must be a valid URL.
foundation::URL url(const char* text) { return *foundation::URL::string(text); }

// Only what the tests vary is a parameter. The illustration ID is never set and onAction stays
// empty, so even the fullest item shows how an unset optional and an empty list are encoded.
IPMContentMetadata makeItem(std::string uniqueId, std::string titleText = "Title", IPMContentCounters counters = {},
                            std::optional<std::string> iconID = std::nullopt,
                            std::optional<foundation::URL> illustrationURL = std::nullopt) {
  IPMContentEventTracking tracking;
  tracking.onView = {url("https://t.example/view?id=1")};
  tracking.onClose = {url("https://t.example/close")};
  return IPMContentMetadata(std::move(uniqueId), IPMContentPlacement::messages, IPMContentCategories::vpn, -7,
                            std::move(iconID), std::nullopt, std::move(illustrationURL),
                            IPMContentTitle(std::move(titleText), IPMContentHighlight::critical), "Body text",
                            IPMContentAction("Open", IPMContentColorSchemes::premium,
                                             "napi::app.windowManager.ShowMainWindow", {R"({"route":"vpn"})"}),
                            true, tracking, std::move(counters));
}

TEST(IPMContentEnumerationsTest, CategoryRawValuesAreTheServersWordsExactly) {
  struct Case {
    const char* raw;
    std::optional<IPMContentCategories> expected;
  };
  // Matching is exact: a missing space, another case or a trailing blank gives nullopt. An
  // enumerator's own name is no substitute for its raw value, so "vpn" fails where "Tollgate"
  // succeeds.
  const Case cases[] = {
      {"Smart Scan", IPMContentCategories::smartScan},
      {"SmartScan", std::nullopt},
      {"smart scan", std::nullopt},
      {"", std::nullopt},
      {"Tollgate", IPMContentCategories::vpn},
      {"vpn", std::nullopt},
      {"Meshwarden", IPMContentCategories::hns},
      {"hns", std::nullopt},
      {"JunkCleaner", IPMContentCategories::clutterCleaner},
      {"AntiFingerprint", IPMContentCategories::shadeveil},
      {"AppUninstaller", IPMContentCategories::appUninstaller},
      {"General ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromRawValue<IPMContentCategories>(std::string(c.raw)), c.expected) << '"' << c.raw << '"';
  }
  // The opposite direction, again with words that differ from the enumerators' names.
  EXPECT_EQ(rawValue(IPMContentCategories::dbm), "DarkWebMonitor");
  EXPECT_EQ(rawValue(IPMContentCategories::browserCleaner), "BrowserDataCleaner");
}

TEST(IPMContentEnumerationsTest, CaseListsAndOtherVocabularies) {
  // ElementsAre checks the order as well as the members, so reordering the cases fails here too.
  EXPECT_THAT(foundation::allCases<IPMContentEventTypes>(),
              ElementsAre(IPMContentEventTypes::action, IPMContentEventTypes::close, IPMContentEventTypes::download,
                          IPMContentEventTypes::view));
  EXPECT_THAT(foundation::allCases<IPMContentPlacement>(),
              ElementsAre(IPMContentPlacement::dashboard, IPMContentPlacement::messages));
  EXPECT_EQ(fromRawValue<IPMContentColorSchemes>(std::string("secondary")), IPMContentColorSchemes::secondary);
  EXPECT_EQ(fromRawValue<IPMContentColorSchemes>(std::string("Primary")), std::nullopt);
  EXPECT_EQ(fromRawValue<IPMContentHighlight>(std::string("attention")), IPMContentHighlight::attention);
  EXPECT_EQ(fromRawValue<IPMContentPlacement>(std::string("Dashboard")), std::nullopt);
}

TEST(IPMContentMetadataTest, ItemsAreEqualByUniqueIdOnly) {
  // The titles differ but the ids match, which is enough for equality.
  EXPECT_EQ(makeItem("A", "One title"), makeItem("A", "Another title"));
  EXPECT_NE(makeItem("A"), makeItem("B"));
  // The read-only view reports the fields it was made with.
  IPMContentMetadata item = makeItem("A");
  // Reads through the base interface, so the accessors are checked as a caller holding only that
  // type would use them.
  const IPMContentMetadataProtocol& view = item;
  EXPECT_EQ(view.priority(), -7);
  EXPECT_EQ(view.action().params, std::vector<std::string>{R"({"route":"vpn"})"});
  EXPECT_TRUE(view.ignorable());
}

TEST(IPMContentMetadataTest, EncodesWithTheFieldNamesAndDecodesBackUnchanged) {
  // The three counters cover both optionals set, none set, and only the count set, the last at
  // -128, the lowest value of an int8_t. View is filled in first although close comes first in the
  // encoding.
  IPMContentCounters counters;
  counters[IPMContentEventTypes::view] = {IPMContentCounter{"seen", 86400, std::int8_t{3}, 3600.5},
                                          IPMContentCounter{"plain", 60, std::nullopt, std::nullopt}};
  counters[IPMContentEventTypes::close] = {IPMContentCounter{"closed", 10, std::int8_t{-128}, std::nullopt}};
  IPMContentMetadata item = makeItem("7E1D", "Title [h]x[/h]", counters, "icon-1", url("https://i.example/a.png"));

  nlohmann::json encoded = item;
  EXPECT_EQ(encoded["uniqueId"], "7E1D");
  EXPECT_EQ(encoded["placement"], "messages");
  EXPECT_EQ(encoded["category"], "Tollgate");
  EXPECT_EQ(encoded["iconID"], "icon-1");
  // An unset optional leaves its key out; it is not written as null.
  EXPECT_FALSE(encoded.contains("illustrationID"));
  EXPECT_EQ(encoded["illustrationURL"], "https://i.example/a.png");
  EXPECT_EQ(encoded["title"], (nlohmann::json{{"text", "Title [h]x[/h]"}, {"highlight", "critical"}}));
  EXPECT_EQ(encoded["action"]["color"], "premium");
  // An empty list, by contrast, is written as an empty array.
  EXPECT_EQ(encoded["eventTracking"]["onAction"], nlohmann::json::array());
  // The counters map is one flat array of event types and their counters.
  ASSERT_EQ(encoded["counters"].size(), 4u);
  EXPECT_EQ(encoded["counters"][0], "close");
  EXPECT_EQ(encoded["counters"][2], "view");
  EXPECT_EQ(encoded["counters"][3][1], (nlohmann::json{{"name", "plain"}, {"age", 60.0}}));

  // Goes through dump and parse, so the values must survive as text and not just as an in-memory
  // tree.
  IPMContentMetadata decoded = foundation::json::get<IPMContentMetadata>(foundation::parseJSON(encoded.dump()));
  // Comparing the items themselves would prove only that the ids match, so every field is compared
  // on its own.
  EXPECT_EQ(decoded.uniqueId(), "7E1D");
  EXPECT_EQ(decoded.placement(), item.placement());
  EXPECT_EQ(decoded.category(), item.category());
  EXPECT_EQ(decoded.priority(), item.priority());
  EXPECT_EQ(decoded.iconID(), item.iconID());
  EXPECT_EQ(decoded.illustrationID(), std::nullopt);
  EXPECT_EQ(decoded.illustrationURL(), item.illustrationURL());
  EXPECT_EQ(decoded.title(), item.title());
  EXPECT_EQ(decoded.text(), item.text());
  EXPECT_EQ(decoded.action(), item.action());
  EXPECT_EQ(decoded.ignorable(), item.ignorable());
  EXPECT_EQ(decoded.eventTracking(), item.eventTracking());
  EXPECT_EQ(decoded.counters(), counters);
}

TEST(IPMContentMetadataTest, ItemWithoutOptionalsOrCountersEncodesWithoutThem) {
  nlohmann::json encoded = makeItem("A");
  for (const char* key : {"iconID", "illustrationID", "illustrationURL"}) EXPECT_FALSE(encoded.contains(key)) << key;
  // Without counters the flat form is an empty array, not an empty object or a missing key.
  EXPECT_EQ(encoded["counters"], nlohmann::json::array());
  IPMContentMetadata decoded = foundation::json::get<IPMContentMetadata>(encoded);
  EXPECT_EQ(decoded.iconID(), std::nullopt);
  EXPECT_EQ(decoded.illustrationURL(), std::nullopt);
  EXPECT_TRUE(decoded.counters().empty());
}

// Each case breaks one part of a good persisted item; decoding must fail rather than guess.
TEST(IPMContentMetadataTest, DecodingFailsOnEveryMalformedPart) {
  IPMContentCounters counters;
  // One event type with one counter encodes as ["view", [counter]], which is why the cases below
  // reach the counter at ["counters"][1][0].
  counters[IPMContentEventTypes::view] = {IPMContentCounter{"seen", 1, std::int8_t{1}, std::nullopt}};
  const nlohmann::json good = makeItem("A", "T", counters);
  // Shows that the undamaged item decodes; without this, a throw below could come from something
  // other than the damage.
  ASSERT_NO_THROW(foundation::json::get<IPMContentMetadata>(good));

  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> breakIt;
  };
  // The numbers lie just outside their types: 3000000000 exceeds the int32_t maximum of
  // 2147483647, and 128 is one above that of int8_t. Appending "close" makes three elements, an
  // event type without its counters.
  const Case cases[] = {
      {"capitalised placement", [](nlohmann::json& j) { j["placement"] = "Dashboard"; }},
      {"unknown category", [](nlohmann::json& j) { j["category"] = "vpn"; }},
      {"missing uniqueId", [](nlohmann::json& j) { j.erase("uniqueId"); }},
      {"missing ignorable", [](nlohmann::json& j) { j.erase("ignorable"); }},
      {"priority beyond 32 bits", [](nlohmann::json& j) { j["priority"] = 3000000000LL; }},
      {"priority not integral", [](nlohmann::json& j) { j["priority"] = 1.5; }},
      {"count beyond 8 bits", [](nlohmann::json& j) { j["counters"][1][0]["count"] = 128; }},
      {"counter without age", [](nlohmann::json& j) { j["counters"][1][0].erase("age"); }},
      {"counters not in pairs", [](nlohmann::json& j) { j["counters"].push_back("close"); }},
      {"unknown event type", [](nlohmann::json& j) { j["counters"][0] = "shown"; }},
      {"tracking address that is no URL", [](nlohmann::json& j) { j["eventTracking"]["onView"][0] = "not a url"; }},
      {"illustration address that is no URL", [](nlohmann::json& j) { j["illustrationURL"] = "a b"; }},
      {"highlight unknown", [](nlohmann::json& j) { j["title"]["highlight"] = "loud"; }},
      {"params not texts", [](nlohmann::json& j) { j["action"]["params"] = nlohmann::json::array({1}); }},
  };
  for (const auto& c : cases) {
    // Each case works on its own copy, so the damage does not add up.
    nlohmann::json broken = good;
    c.breakIt(broken);
    EXPECT_THROW(foundation::json::get<IPMContentMetadata>(broken), foundation::JSONError) << c.name;
  }
}

TEST(IPMErrorsTest, ComparesByCaseAndBridgesWithItsPosition) {
  EXPECT_EQ(IPMErrors::invalidData(), IPMErrors::invalidData());
  EXPECT_NE(IPMErrors::invalidData(), IPMErrors::tooEarly());
  // The code follows from the position of the case, so moving tooEarly among the cases would
  // change what bridged errors report.
  EXPECT_EQ(IPMErrors::tooEarly().nsError().code, 3);
  EXPECT_EQ(IPMErrors::noContent().nsError().domain, kIPMErrorsDomain);
}

// The shorthands hand the message over unevaluated, with the caller's place.
TEST(IPMLoggerTest, ShorthandsForwardTheLevelAndTheCallersPlaceWithoutBuildingTheMessage) {
  // In this mode the logger keeps the message closure instead of calling it, which lets the test
  // see whether anything else did.
  testsupport::RecordingContentLogger logger(testsupport::RecordingContentLogger::Messages::keptUnbuilt);

  // Counts the calls of the closure: 0 after logging, 1 once the test builds the message itself.
  int built = 0;
  auto message = [&built] {
    ++built;
    return std::string("d");
  };
  logger.debug(message, "f");
  // Must stay directly below the debug call, since the expected line is worked out as the one just
  // above.
  const int expectedLine = __LINE__ - 1;
  EXPECT_EQ(built, 0);
  ASSERT_EQ(logger.lines().size(), 1u);
  const auto line = logger.lines()[0];
  EXPECT_EQ(line.functionName, "f");
  // Only the end of the path is compared, because the directory in front depends on how the build
  // names its sources.
  EXPECT_THAT(line.fileName, ::testing::EndsWith("IPMContentMetadataTests.cpp"));
  EXPECT_EQ(line.lineNumber, expectedLine);
  EXPECT_EQ(line.unbuilt(), "d");
  EXPECT_EQ(built, 1);
  // A message closure may also yield nullopt; the entry still arrives with its level.
  logger.warning([] { return std::nullopt; }, "g()");
  logger.info([] { return std::string("i"); }, "h()");
  std::vector<IPMLogLevel> levels;
  for (const auto& kept : logger.lines()) levels.push_back(kept.level);
  EXPECT_THAT(levels, ElementsAre(IPMLogLevel::debug, IPMLogLevel::warning, IPMLogLevel::info));
}

}  // namespace
}  // namespace ipmcontent
