#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Mosaicore/Implementation/SharedLogger/Detail/LoggingSetUp.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using foundation::URL;
using logging::LoggerFactory;
using mosaicore::SharedLogger;
using sharedloggertest::TempFolder;

const std::string kOverridePath = "Local/Application Support/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf";

TEST(SharedLoggerIdentifiersTest, CompareAndHashByRawValue) {
  EXPECT_EQ(SharedLogger::Identifiers::IPMStuff.rawValue, "IPM");
  EXPECT_EQ(SharedLogger::Identifiers::IPMStuff, SharedLogger::Identifiers{"IPM"});
  EXPECT_EQ(SharedLogger::Identifiers::NotificationsHistory.rawValue, "NotificationsHistory");
  std::unordered_set<SharedLogger::Identifiers> set{SharedLogger::Identifiers::Shields, SharedLogger::Identifiers{"Shields"}};
  EXPECT_EQ(set.size(), 1u);
}

// Each source of configuration, on a factory of its own.
class LoggingSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::FileManager::setSearchPathRootForTesting(folder_.path());
    mainBundle_ = foundation::Bundle::main()->bundlePath();
  }
  void TearDown() override {
    foundation::FileManager::setSearchPathRootForTesting(std::nullopt);
    foundation::Bundle::setMain(mainBundle_);
  }

  TempFolder folder_;
  std::string mainBundle_;
  std::ostringstream out_;
};

TEST_F(LoggingSetUpTest, TheOverrideFileWinsOverTheCustomURLAndIsAnnounced) {
  std::string override = folder_.write(kOverridePath, sharedloggertest::memoryConfigurationText("warning"));
  URL custom = URL::fileURLWithPath(folder_.write("custom.conf", sharedloggertest::memoryConfigurationText("debug")));
  auto chosen = mosaicore::detail::chooseLoggingConfiguration(custom, out_);
  EXPECT_EQ(chosen, URL::fileURLWithPath(override));
  EXPECT_EQ(out_.str(), "Using user supplied configuration file " + override + "\n");

  auto factory = LoggerFactory::create();
  std::ostringstream out;
  mosaicore::detail::configureLogging(*factory, custom, out);
  EXPECT_EQ(factory->logger("Shields")->outputLevel(), logging::CoreLogger::Level::warning);
  EXPECT_EQ(LoggerFactory::applicationName(), "Zem Lumetrail");
}

TEST_F(LoggingSetUpTest, TheCustomURLWinsOverTheBundleResource) {
  folder_.write("App/Resources/com.zem.osx.lumetrail.ui.log.conf", "{}");
  foundation::Bundle::setMain(folder_.path() + "/App");
  URL custom = URL::fileURLWithPath(folder_.path() + "/custom.conf");
  EXPECT_EQ(mosaicore::detail::chooseLoggingConfiguration(custom, out_), custom);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(LoggingSetUpTest, TheBundleResourceIsUsedWhenThereIsNoCustomURL) {
  std::string resource = folder_.write("App/Resources/com.zem.osx.lumetrail.ui.log.conf", "{}");
  foundation::Bundle::setMain(folder_.path() + "/App");
  EXPECT_EQ(mosaicore::detail::chooseLoggingConfiguration(std::nullopt, out_), URL::fileURLWithPath(resource));
}

TEST_F(LoggingSetUpTest, WithoutAnyFileTheBuiltInConsoleConfigurationIsUsed) {
  foundation::Bundle::setMain(folder_.path());
  EXPECT_FALSE(mosaicore::detail::chooseLoggingConfiguration(std::nullopt, out_));
  auto factory = LoggerFactory::create();
  mosaicore::detail::configureLogging(*factory, std::nullopt, out_);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(*factory->configuration(), nlohmann::json::parse(R"({
    "appenders": {"ConsoleAppender": {"type": "console"}},
    "loggers": {"Root": {"severity": "info", "appenders": ["ConsoleAppender"]}}})"));
  auto logger = factory->logger("Mosaicore");
  EXPECT_EQ(logger->outputLevel(), logging::CoreLogger::Level::info);
  ASSERT_EQ(logger->appenders().size(), 1u);
  EXPECT_EQ(logger->appenders()[0]->name(), "ConsoleAppender");
}

TEST_F(LoggingSetUpTest, AFailedConfigurationPrintsOneLineAndLoggingGoesOn) {
  LoggerFactory::registerAppenderType("failsOddly", [](const std::string&, const nlohmann::json&) -> std::shared_ptr<logging::Appender> {
    throw foundation::NSError("Test.Domain", 3);
  });
  struct Case {
    std::string contents;  // empty: no file
    std::string expectedPrefix;
  };
  const Case cases[] = {
      {R"({"appenders": )", "Invalid loggers config: "},
      {R"({"loggers": {"Root": {"severity": "loud"}}})", "Invalid loggers config: "},
      {"", "Failed to initialize logging: "},
      {R"({"appenders": {"X": {"type": "failsOddly"}}})", "Failed to initialize logging\n"},
      // Only one appender's file cannot be opened: the whole configuration is refused.
      {R"({"appenders": {"C": {"type": "console"}, "F": {"type": "file", "path": "/nonexistent/dir/x.log"}},
           "loggers": {"Root": {"appenders": ["C", "F"]}}})",
       "Failed to initialize logging: "},
  };
  for (const Case& c : cases) {
    std::string path = folder_.path() + "/case.conf";
    std::remove(path.c_str());
    if (!c.contents.empty()) folder_.write("case.conf", c.contents);
    auto factory = LoggerFactory::create();
    std::ostringstream out;
    mosaicore::detail::configureLogging(*factory, URL::fileURLWithPath(path), out);
    std::string printed = out.str();
    EXPECT_EQ(printed.rfind(c.expectedPrefix, 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    // Nothing is lost: the built-in configuration takes the rejected one's place.
    EXPECT_EQ(factory->configuration(), foundation::toJSON(mosaicore::detail::builtInLoggingConfiguration())) << printed;
    auto logger = factory->logger("Mosaicore");
    ASSERT_EQ(logger->appenders().size(), 1u) << printed;
    EXPECT_EQ(logger->appenders()[0]->name(), "ConsoleAppender");
  }
}

// The real, once-per-process set-up, each in a fresh child process.
class SharedLoggerDeathTest : public ::testing::Test {};

TEST_F(SharedLoggerDeathTest, TheFirstLoggerConfiguresOnceFromTheCustomURL) {
  EXPECT_EXIT(
      {
        TempFolder folder;
        foundation::FileManager::setSearchPathRootForTesting(folder.path());
        SharedLogger::setCustomConfigURL(URL::fileURLWithPath(folder.write("ui.conf", sharedloggertest::memoryConfigurationText())));
        // Concurrent first callers all wait for the one set-up.
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
          threads.emplace_back([] { SharedLogger::createLogger(SharedLogger::Identifiers::Scanning)->debug("racing"); });
        }
        for (auto& thread : threads) thread.join();
        auto memory = std::dynamic_pointer_cast<logging::MemoryAppender>(LoggerFactory::sharedInstance()->appender("Memory"));
        // A later custom URL has no effect: logging is configured for the rest of the process.
        SharedLogger::setCustomConfigURL(URL::fileURLWithPath(folder.path() + "/other.conf"));
        auto first = SharedLogger::createLogger(SharedLogger::Identifiers::Shields);
        auto second = SharedLogger::createLogger(SharedLogger::Identifiers::Shields);
        first->info("hello");
        bool ok = memory && memory->messages().size() == 9 && memory->messages().back() == "hello" && first != second &&
                  first->internalLogger() == second->internalLogger() &&
                  LoggerFactory::sharedInstance()->appender("Memory") == memory;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SharedLoggerDeathTest, ARejectedConfigurationIsPrintedAndLoggersAreStillHandedOut) {
  EXPECT_EXIT(
      {
        TempFolder folder;
        foundation::FileManager::setSearchPathRootForTesting(folder.path());
        folder.write(kOverridePath, R"({"loggers": {"Root": {"appenders": ["Nowhere"]}}})");
        SharedLogger::setCustomConfigURL(URL::fileURLWithPath(folder.write("ui.conf", "{}")));
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the set-up prints on standard output; the check reads standard error
        auto logger = SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore);
        logger->severe("still written");
        std::fflush(stdout);
        std::exit(logger && logger->internalLogger() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Using user supplied configuration file .*/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf\n"
      "Invalid loggers config: logger \"Root\" names the undefined appender \"Nowhere\"\n"
      "[^\n]* Mosaicore SEVERE [^\n]*: still written\n");
}

}  // namespace
