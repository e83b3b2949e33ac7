#include "IPMContent/Implementation/Content/IPMContentGeneralActionValidator.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Tests/Support/RecordingContentLogger.h"

namespace ipmcontent {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::RecordingContentLogger;

// A feature that accepts the routes of its table.
struct TableValidator : IPMContentFeaturesValidator {
  explicit TableValidator(std::map<std::string, std::string> paths) : paths(std::move(paths)) {}
  std::optional<std::string> validate(const std::string& url) const override {
    asked.push_back(url);
    auto it = paths.find(url);
    if (it == paths.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> paths;
  mutable std::vector<std::string> asked;
};

struct Registrator : IPMContentValidatorsRegistrator {
  std::vector<std::shared_ptr<IPMContentFeaturesValidator>> validators() const override { return list; }
  std::vector<std::shared_ptr<IPMContentFeaturesValidator>> list;
};

IPMContentMetadata itemWithAction(std::string function, std::vector<std::string> params) {
  return IPMContentMetadata(
      "id", IPMContentPlacement::dashboard, IPMContentCategories::general, 1, std::nullopt, std::nullopt, std::nullopt,
      IPMContentTitle("t", IPMContentHighlight::ok), "",
      IPMContentAction("Go", IPMContentColorSchemes::primary, std::move(function), std::move(params)), false, {}, {});
}

class IPMContentGeneralActionValidatorTest : public ::testing::Test {
 protected:
  IPMContentGeneralActionValidatorTest() { registrator->list = {first, second}; }

  std::shared_ptr<IPMContentGeneralActionProtocol> parse(std::string function, std::vector<std::string> params = {}) {
    return IPMContentGeneralActionValidator::parse(itemWithAction(std::move(function), std::move(params)), *registrator,
                                                   logger);
  }

  std::shared_ptr<TableValidator> first = std::make_shared<TableValidator>(
      std::map<std::string, std::string>{{"scan", "Dashboard/Scan"}});
  std::shared_ptr<TableValidator> second = std::make_shared<TableValidator>(
      std::map<std::string, std::string>{{"scan", "Other/Scan"}, {"vpn", "Dashboard/VPN"}});
  std::shared_ptr<Registrator> registrator = std::make_shared<Registrator>();
  RecordingContentLogger logger;
};

TEST_F(IPMContentGeneralActionValidatorTest, StoreInterstitialTakesTheValueOnlyWhenItIsAlone) {
  struct Case {
    const char* function;
    std::optional<std::string> pInt;
  };
  const Case cases[] = {
      {"ko_command::show_app_store_window:135:42", "42"},
      {"ko_command::show_app_store_window:135", std::nullopt},
      {"ko_command::show_app_store_window:135:42:43", std::nullopt},
      // "::" once; the rest has empty pieces, which do not count.
      {"ko_command:::show_app_store_window:135:", std::nullopt},
      {"ko_command:::show_app_store_window:135:7", "7"},
  };
  for (const auto& c : cases) {
    auto action = std::dynamic_pointer_cast<IPMContentInterstitialAction>(parse(c.function));
    ASSERT_TRUE(action) << c.function;
    if (c.pInt) {
      ASSERT_EQ(action->params.size(), 1u) << c.function;
      EXPECT_EQ(std::any_cast<std::string>(action->params.at("p_int")), *c.pInt) << c.function;
    } else {
      EXPECT_THAT(action->params, IsEmpty()) << c.function;
    }
  }
  EXPECT_THAT(logger.lines(), IsEmpty());
}

TEST_F(IPMContentGeneralActionValidatorTest, NavigationGoesToTheFirstFeatureThatAcceptsTheRoute) {
  auto action = std::dynamic_pointer_cast<IPMContentNavigateAction>(
      parse("napi::app.windowManager.ShowMainWindow", {R"({"route": "scan", "from": "ipm"})"}));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->route, "Dashboard/Scan");
  EXPECT_THAT(second->asked, IsEmpty());

  action = std::dynamic_pointer_cast<IPMContentNavigateAction>(
      parse("napi::app.windowManager.ShowMainWindow", {R"({"route":"vpn"})"}));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->route, "Dashboard/VPN");
  EXPECT_THAT(first->asked, ElementsAre("scan", "vpn"));
  EXPECT_THAT(logger.lines(), IsEmpty());
}

// Every rejection gives none and one warning, from the step that found the fault.
TEST_F(IPMContentGeneralActionValidatorTest, RejectsEveryMalformedAction) {
  struct Case {
    const char* function;
    std::vector<std::string> params;
    const char* warning;
    const char* functionName;
  };
  constexpr const char* kParse = "parse(content:features:logger:)";
  constexpr const char* kKo = "parseKoCommand(_:params:logger:)";
  constexpr const char* kNapi = "parseNapi(_:params:features:logger:)";
  const std::string napi = "napi::app.windowManager.ShowMainWindow";
  const Case cases[] = {
      {"ko_command", {}, "Invalid function spec ko_command", kParse},
      {"", {}, "Invalid function spec ", kParse},
      {"ko_command::show_app_store_window::135::42",
       {},
       "Invalid function spec ko_command::show_app_store_window::135::42",
       kParse},
      {"KO_COMMAND::show_app_store_window:135", {}, "Unknown command type KO_COMMAND", kParse},
      {"::show_app_store_window:135", {}, "Unknown command type ", kParse},
      {"ko_command::show_app_store_window", {}, "Invalid ko_command function show_app_store_window", kKo},
      {"ko_command::", {}, "Invalid ko_command function ", kKo},
      {"ko_command::open_store:135:1", {}, "Invalid ko_command function open_store", kKo},
      {"ko_command::show_app_store_window:136:1", {}, "Unsupported ipm_elm in ko_command 136", kKo},
      {"ko_command::show_app_store_window:135:1", {"{}"}, "Unexpected params in ko_command 135. [\"{}\"]", kKo},
      {"napi::app.windowManager.showMainWindow",
       {R"({"route":"scan"})"},
       "Invalid napi function app.windowManager.showMainWindow",
       kNapi},
      {napi.c_str(), {}, "Invalid napi function app.windowManager.ShowMainWindow params []", kNapi},
      {napi.c_str(),
       {R"({"route":"scan"})", R"({"route":"vpn"})"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["{\"route\":\"scan\"}", "{\"route\":\"vpn\"}"])",
       kNapi},
      {napi.c_str(),
       {"route=scan"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["route=scan"])",
       kNapi},
      {napi.c_str(),
       {R"(["scan"])"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["[\"scan\"]"])",
       kNapi},
      {napi.c_str(),
       {R"({"route":"scan","n":1})"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["{\"route\":\"scan\",\"n\":1}"])",
       kNapi},
      {napi.c_str(),
       {R"({"target":"scan"})"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["{\"target\":\"scan\"}"])",
       kNapi},
      {napi.c_str(), {"{}"}, R"(Invalid napi function app.windowManager.ShowMainWindow params ["{}"])", kNapi},
      {napi.c_str(),
       {"\"scan\"\n"},
       R"(Invalid napi function app.windowManager.ShowMainWindow params ["\"scan\"\n"])",
       kNapi},
      {napi.c_str(),
       {R"({"route":"settings"})"},
       "Invalid napi function app.windowManager.ShowMainWindow route settings",
       kNapi},
  };
  for (const auto& c : cases) {
    logger.clear();
    EXPECT_EQ(parse(c.function, c.params), nullptr) << c.function;
    auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u) << c.function;
    EXPECT_EQ(lines[0].level, IPMLogLevel::warning) << c.function;
    EXPECT_EQ(lines[0].message, c.warning) << c.function;
    EXPECT_EQ(lines[0].functionName, c.functionName) << c.function;
  }
}

TEST_F(IPMContentGeneralActionValidatorTest, NavigationWithoutValidatorsIsRejected) {
  registrator->list.clear();
  EXPECT_EQ(parse("napi::app.windowManager.ShowMainWindow", {R"({"route":"scan"})"}), nullptr);
  EXPECT_THAT(logger.messages(), ElementsAre("Invalid napi function app.windowManager.ShowMainWindow route scan"));
}

TEST_F(IPMContentGeneralActionValidatorTest, PreDisplayValidatorAnswersWhetherTheActionParses) {
  IPMContentPreDisplayActionValidator validator(registrator);
  const IPMContentPreDisplayValidator& asProtocol = validator;
  EXPECT_TRUE(asProtocol.isValid(itemWithAction("ko_command::show_app_store_window:135", {}), logger));
  EXPECT_TRUE(
      asProtocol.isValid(itemWithAction("napi::app.windowManager.ShowMainWindow", {R"({"route":"vpn"})"}), logger));
  EXPECT_FALSE(
      asProtocol.isValid(itemWithAction("napi::app.windowManager.ShowMainWindow", {R"({"route":"x"})"}), logger));
  EXPECT_TRUE(IPMContentGeneralActionValidator::isValid(itemWithAction("ko_command::show_app_store_window:135:1", {}),
                                                        *registrator, logger));
}

}  // namespace
}  // namespace ipmcontent
