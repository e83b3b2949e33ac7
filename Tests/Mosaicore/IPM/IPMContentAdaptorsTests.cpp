/*
 * Tests the adaptors that connect in-product message content to the features of the product. A
 * message carries a URL with the product's own scheme; the adaptors strip the scheme, ask the
 * navigation handlers of the registered features whether they know the path, and return it or
 * reject the message. The tests register features in a Services fixture and compare the answers,
 * without ever performing a navigation. The last tests cover the logging adaptor, which passes
 * content log lines to the shared logger and keeps exceptions from reaching its caller.
 */
#include "Mosaicore/Implementation/IPM/IPMContentAdaptors.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IPMContent/APIs/Content/IPMContentMetadata.h"
#include "Mosaicore/Implementation/BrandDefinitions.h"
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"
#include "Tests/Mosaicore/IPM/IPMTestSupport.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Support/RecordingAppender.h"
#include "Tests/Support/RecordingContentLogger.h"

namespace ipmtest {
namespace {

using mosaicore::ProductFeatureIdentifiers;
using Level = logging::CoreLogger::Level;

// Builds a URL in the product's scheme; the rest is given without a leading slash, which the
// validators put back: "dashboard/home" is accepted as "/dashboard/home".
std::string messageURL(const std::string& rest) {
  return std::string(mosaicore::BrandDefinitions::VPNCustomURLScheme) + rest;
}

using testsupport::RecordingContentLogger;

// Makes an item whose single action parameter is a JSON text holding the route. The route is
// pasted in without escaping, so it must not contain quotes or backslashes.
ipmcontent::IPMContentMetadata itemNavigatingTo(const std::string& route) {
  using namespace ipmcontent;
  return IPMContentMetadata(
      "id", IPMContentPlacement::dashboard, IPMContentCategories::general, 1, std::nullopt, std::nullopt, std::nullopt,
      IPMContentTitle("t", IPMContentHighlight::ok), "",
      IPMContentAction("Go", IPMContentColorSchemes::primary, "napi::app.windowManager.ShowMainWindow",
                       {R"({"route": ")" + route + R"("})"}),
      false, {}, {});
}

// GoogleTest builds a new fixture for every test, so features registered in one test are not seen
// by the next. The two maps know one path each, which shows by the path alone which feature
// answered.
class IPMContentAdaptorsTest : public ::testing::Test {
 protected:
  std::shared_ptr<RouteMap> homeRoutes = std::make_shared<RouteMap>(
      std::map<std::string, std::string>{{"/dashboard/home", "Dashboard/Home"}});
  std::shared_ptr<RouteMap> vpnRoutes = std::make_shared<RouteMap>(
      std::map<std::string, std::string>{{"/vpn/connect", "VPN/Connect"}});
  Services services;
};

TEST_F(IPMContentAdaptorsTest, OneValidatorPerFeatureNavigationHandlerInRegistrationOrder) {
  mosaicore::IPMContentValidatorsAdaptor adaptor(services.features);
  // Neither a feature without an integrator nor one whose integrator has no navigation handler
  // yields a validator.
  services.addFeature(ProductFeatureIdentifiers::fileShield, nullptr);
  services.addFeature(ProductFeatureIdentifiers::webShield, std::make_shared<mosaicore::IPMIntegratorBase>(nullptr));
  EXPECT_TRUE(adaptor.validators().empty());

  services.addFeature(ProductFeatureIdentifiers::vpn, std::make_shared<Integrator>(vpnRoutes));
  services.addFeature(ProductFeatureIdentifiers::mailShield, std::make_shared<Integrator>(homeRoutes));
  const auto validators = adaptor.validators();  // features registered since the last read take part
  // Must be an ASSERT because both elements are indexed below.
  ASSERT_EQ(validators.size(), 2u);
  auto handlerOf = [](const std::shared_ptr<ipmcontent::IPMContentFeaturesValidator>& validator) {
    return std::dynamic_pointer_cast<mosaicore::IPMContentFeatureValidatorAdaptor>(validator)->ipmNavigationHandler;
  };
  // Compares pointers, so each validator must hold the very handler its feature registered, in the
  // order of registration.
  EXPECT_EQ(handlerOf(validators[0]), vpnRoutes);
  EXPECT_EQ(handlerOf(validators[1]), homeRoutes);
}

TEST_F(IPMContentAdaptorsTest, AFeatureValidatorGivesThePathItsHandlerAccepts) {
  mosaicore::IPMContentFeatureValidatorAdaptor validator(homeRoutes);
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  // A URL passes only with the product's scheme and a path the handler maps exactly. The last row
  // is the handler's own path and still fails, because it has no scheme; text added after a known
  // path fails too.
  const Case cases[] = {
      {messageURL("dashboard/home"), "/dashboard/home"},
      {messageURL("dashboard/settings"), std::nullopt},
      {"other-scheme://dashboard/home", std::nullopt},
      {messageURL("dashboard/home:/again"), std::nullopt},
      {"/dashboard/home", std::nullopt},
  };
  // No module manager runs here: a navigation would stop the process.
  for (const Case& c : cases) EXPECT_EQ(validator.validate(c.url), c.path) << c.url;
}

TEST_F(IPMContentAdaptorsTest, ActionsAreCheckedAgainstTheRegisteredFeatures) {
  services.addFeature(ProductFeatureIdentifiers::vpn, std::make_shared<Integrator>(vpnRoutes));
  // The home route belongs to the feature registered second, so accepting it below proves that the
  // search goes on after the first handler declines.
  services.addFeature(ProductFeatureIdentifiers::smartScan, std::make_shared<Integrator>(homeRoutes));
  RecordingContentLogger logger;

  // The cast gives null both for a rejected item and for an action of another kind; the ASSERT
  // that follows covers both before the pointer is used.
  auto action = std::dynamic_pointer_cast<ipmcontent::IPMContentNavigateAction>(mosaicore::parseIPMContentGeneralAction(
      itemNavigatingTo(messageURL("dashboard/home")), services.registry, logger));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->route, "/dashboard/home");
  EXPECT_FALSE(
      mosaicore::parseIPMContentGeneralAction(itemNavigatingTo(messageURL("nowhere")), services.registry, logger));
  EXPECT_EQ(logger.lines().size(), 1u);  // the rejection, once

  // Gives the yes-or-no form of the same check, made from the registry alone; it finds the
  // features through it.
  auto validator = mosaicore::makeIPMContentPreDisplayActionValidator(services.registry);
  EXPECT_TRUE(validator->isValid(itemNavigatingTo(messageURL("vpn/connect")), logger));
  EXPECT_FALSE(validator->isValid(itemNavigatingTo(messageURL("vpn/disconnect")), logger));
}

// This registry offers no product features, so both helpers must end the process with a message
// naming what is absent, instead of treating every item as invalid. The death checks run in a
// child process, so the test program itself goes on.
TEST(IPMContentAdaptorsDeathTest, TheConveniencesNeedTheFeatureRegistry) {
  auto registry = std::make_shared<applicationstatustest::Registry>();
  RecordingContentLogger logger;
  EXPECT_DEATH(mosaicore::makeIPMContentPreDisplayActionValidator(registry), "product-feature registry");
  EXPECT_DEATH(mosaicore::parseIPMContentGeneralAction(itemNavigatingTo("x"), registry, logger),
               "product-feature registry");
}

TEST(IPMContentLoggerAdaptorTest, WritesAtTheMatchingLevelAndBuildsOnlyLinesThatPass) {
  auto memory = sharedloggertest::captureSharedLogging();
  auto logger = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff);
  mosaicore::IPMContentLoggerAdaptor adaptor(logger);
  struct Case {
    ipmcontent::IPMLogLevel level;
    Level expected;
  };
  const Case cases[] = {{ipmcontent::IPMLogLevel::warning, Level::warning},
                        {ipmcontent::IPMLogLevel::info, Level::info},
                        {ipmcontent::IPMLogLevel::debug, Level::debug}};
  for (const Case& c : cases) {
    // Empties the sink so that records[0] and records[1] belong to the current level.
    memory->clear();
    // The message is handed over as a closure, so its text is built only if the line will be
    // written. The source position is passed in explicitly and must reach the record unchanged.
    adaptor.log(c.level, "fetch", "IPMContentFetcher.cpp", 42, [] { return std::optional<std::string>("text"); });
    adaptor.log(c.level, "fetch", "IPMContentFetcher.cpp", 43, [] { return std::optional<std::string>(); });
    const auto records = memory->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, c.expected);
    EXPECT_EQ(records[0].message, "text");
    EXPECT_EQ(records[0].functionName, "fetch");
    EXPECT_EQ(records[0].fileName, "IPMContentFetcher.cpp");
    EXPECT_EQ(records[0].lineNumber, 42);
    EXPECT_TRUE(records[0].userInfo.empty());
    EXPECT_EQ(records[1].level, c.expected);
    EXPECT_EQ(records[1].message, "");  // an absent message is written empty
  }

  // From here debug lines are below the threshold. The counter shows that such a line is not
  // merely dropped: its closure is never called, which spares the cost of building large texts.
  logger->setOutputLevel(Level::info);
  memory->clear();
  int built = 0;
  auto counted = [&built] {
    ++built;
    return std::optional<std::string>("Received data: ...");
  };
  adaptor.log(ipmcontent::IPMLogLevel::debug, "f", "F.cpp", 1, counted);
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(memory->records().empty());
  adaptor.log(ipmcontent::IPMLogLevel::info, "f", "F.cpp", 1, counted);
  EXPECT_EQ(built, 1);
  // Puts the level back to verbose, so the threshold does not stay raised after this test.
  logger->setOutputLevel(Level::verbose);
}

TEST(IPMContentLoggerAdaptorTest, AFailingSinkStaysInTheAdaptor) {
  (void)sharedloggertest::captureSharedLogging();
  // Registers a sink that throws on every record; the configuration below sends the root logger to
  // it at verbose, so the lines really get that far.
  testsupport::RecordingAppender::registerType(
      "ipm-failing", [](const logging::LogRecord&) { throw std::runtime_error("disk full"); });
  logging::LoggerFactory::sharedInstance()->configureJSON(nlohmann::json::parse(
      R"({"appenders": {"F": {"type": "ipm-failing"}}, "loggers": {"Root": {"severity": "verbose", "appenders": ["F"]}}})"));
  mosaicore::IPMContentLoggerAdaptor adaptor(
      mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::IPMStuff));
  // An exception from the sink must stop inside the adaptor, so a full disk cannot break the
  // content code that wanted to log.
  EXPECT_NO_THROW(
      adaptor.log(ipmcontent::IPMLogLevel::warning, "f", "F.cpp", 1, [] { return std::optional<std::string>("x"); }));
  // The same holds when the closure itself throws while building the message.
  EXPECT_NO_THROW(adaptor.log(ipmcontent::IPMLogLevel::info, "f", "F.cpp", 1,
                              []() -> std::optional<std::string> { throw foundation::NSError("Closure", 1); }));
  (void)sharedloggertest::captureSharedLogging();
}

}  // namespace
}  // namespace ipmtest
