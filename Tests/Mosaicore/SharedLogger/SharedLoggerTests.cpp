/*
 * Covers the logging set-up from its parts to the real thing. The fixture tests call
 * chooseLoggingConfiguration and configureLogging on factories of their own, to pin the order of
 * sources (override file, custom URL, bundle resource, built-in console) and the fallback when a
 * configuration is rejected. A separate test connects the platform's diagnostics to a recording
 * appender. The death tests go through SharedLogger itself in child processes, because its set-up
 * happens once per process and cannot be undone for the next test.
 */
#include "Mosaicore/Implementation/SharedLogger/SharedLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Mosaicore/Implementation/SharedLogger/Detail/LoggingSetUp.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Diagnostics.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Support/RecordingAppender.h"
#include "Tests/Support/TempFolder.h"

namespace {

using foundation::URL;
using logging::LoggerFactory;
using mosaicore::SharedLogger;
using testsupport::TempFolder;

// Relative to the folder that a test installs as the search path root. A file written here is the
// user's override.
const std::string kOverridePath = "Local/Application Support/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf";

TEST(SharedLoggerIdentifiersTest, CompareAndHashByRawValue) {
  EXPECT_EQ(SharedLogger::Identifiers::IPMStuff.rawValue, "IPM");
  EXPECT_EQ(SharedLogger::Identifiers::IPMStuff, SharedLogger::Identifiers{"IPM"});
  EXPECT_EQ(SharedLogger::Identifiers::NotificationsHistory.rawValue, "NotificationsHistory");
  // Two equal identifiers collapse into one entry only if the hash agrees with the comparison, so
  // both must go by rawValue.
  std::unordered_set<SharedLogger::Identifiers> set{SharedLogger::Identifiers::Shields,
                                                    SharedLogger::Identifiers{"Shields"}};
  EXPECT_EQ(set.size(), 1u);
}

// Each source of configuration, on a factory of its own.
class LoggingSetUpTest : public ::testing::Test {
 protected:
  // The search path root and the main bundle are process-wide. The root moves to an empty
  // temporary folder so that a configuration on the machine running the tests cannot be picked up,
  // and the bundle path is kept because tests replace it.
  void SetUp() override {
    foundation::FileManager::setSearchPathRootForTesting(folder_.path());
    mainBundle_ = foundation::Bundle::main()->bundlePath();
  }
  void TearDown() override {
    foundation::FileManager::setSearchPathRootForTesting(std::nullopt);
    foundation::Bundle::setMain(mainBundle_);
  }

  // Built before SetUp and destroyed after TearDown, so the search path root does not point at a
  // deleted folder.
  TempFolder folder_;
  std::string mainBundle_;
  std::ostringstream out_;
};

TEST_F(LoggingSetUpTest, TheOverrideFileWinsOverTheCustomURLAndIsAnnounced) {
  // The two files differ in severity, so the logger's level further down tells which was read:
  // warning means the override, debug would mean the custom file.
  std::string override = folder_.write(kOverridePath, sharedloggertest::memoryConfigurationText("warning"));
  URL custom = URL::fileURLWithPath(folder_.write("custom.conf", sharedloggertest::memoryConfigurationText("debug")));
  auto chosen = mosaicore::detail::chooseLoggingConfiguration(custom, out_);
  EXPECT_EQ(chosen, URL::fileURLWithPath(override));
  EXPECT_EQ(out_.str(), "Using user supplied configuration file " + override + "\n");

  auto factory = LoggerFactory::create();
  // Only the custom URL is passed in; configureLogging has to find the override by itself.
  mosaicore::detail::configureLogging(*factory, custom);
  EXPECT_EQ(factory->logger("Shields")->outputLevel(), logging::CoreLogger::Level::warning);
  EXPECT_EQ(LoggerFactory::applicationName(), "Zem Lumetrail");
}

TEST_F(LoggingSetUpTest, TheCustomURLWinsOverTheBundleResource) {
  folder_.write("App/Resources/com.zem.osx.lumetrail.ui.log.conf", "{}");
  foundation::Bundle::setMain(folder_.path() + "/App");
  // This file is not written. Being given a custom URL is enough to choose it, and whether it can
  // be read only matters later, when it is loaded.
  URL custom = URL::fileURLWithPath(folder_.path() + "/custom.conf");
  EXPECT_EQ(mosaicore::detail::chooseLoggingConfiguration(custom, out_), custom);
  // The choice of a custom URL is silent, unlike that of the override.
  EXPECT_EQ(out_.str(), "");
}

TEST_F(LoggingSetUpTest, TheBundleResourceIsUsedWhenThereIsNoCustomURL) {
  std::string resource = folder_.write("App/Resources/com.zem.osx.lumetrail.ui.log.conf", "{}");
  foundation::Bundle::setMain(folder_.path() + "/App");
  EXPECT_EQ(mosaicore::detail::chooseLoggingConfiguration(std::nullopt, out_), URL::fileURLWithPath(resource));
}

TEST_F(LoggingSetUpTest, WithoutAnyFileTheBuiltInConsoleConfigurationIsUsed) {
  // The bare temporary folder holds no Resources folder, so the bundle lookup finds nothing and
  // the choice comes back empty.
  foundation::Bundle::setMain(folder_.path());
  EXPECT_FALSE(mosaicore::detail::chooseLoggingConfiguration(std::nullopt, out_));
  auto factory = LoggerFactory::create();
  mosaicore::detail::configureLogging(*factory, std::nullopt);
  // Both sides are compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(*factory->configuration(), nlohmann::json::parse(R"({
    "appenders": {"ConsoleAppender": {"type": "console"}},
    "loggers": {"Root": {"severity": "info", "appenders": ["ConsoleAppender"]}}})"));
  auto logger = factory->logger("Mosaicore");
  // The configuration names only Root, so this logger gets its level and its appender from there.
  EXPECT_EQ(logger->outputLevel(), logging::CoreLogger::Level::info);
  ASSERT_EQ(logger->appenders().size(), 1u);
  EXPECT_EQ(logger->appenders()[0]->name(), "ConsoleAppender");
}

// The rejection is one error line of the log, written by the configuration that took the rejected one's
// place (the console, on standard error); standard output gets nothing.
TEST_F(LoggingSetUpTest, AFailedConfigurationLogsOneLineAndLoggingGoesOn) {
  LoggerFactory::registerAppenderType(
      "failsOddly", [](const std::string&, const nlohmann::json&) -> std::shared_ptr<logging::Appender> {
        // Stands for an error that is not about the configuration's text. Its case expects a
        // newline straight after the message, so no detail may be appended for it.
        throw foundation::NSError("Test.Domain", 3);
      });
  struct Case {
    std::string contents;  // empty: no file
    std::string expectedPrefix;
  };
  // Text that cannot be parsed and an unknown severity count as an invalid configuration. A
  // missing file, a throwing appender type and a log file that cannot be opened count as failed
  // initialisation.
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
    // All cases share one path. Without the removal, the case with no contents would read the file
    // of the case before it instead of finding none.
    std::remove(path.c_str());
    if (!c.contents.empty()) folder_.write("case.conf", c.contents);
    // A new factory for each case, so the built-in configuration found afterwards cannot be left
    // over from an earlier one.
    auto factory = LoggerFactory::create();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    mosaicore::detail::configureLogging(*factory, URL::fileURLWithPath(path));
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const std::string origin = " Mosaicore ERROR ";
    ASSERT_NE(printed.find(origin), std::string::npos) << printed;
    const std::string function = " configureLogging: ";
    // Equal positions mean that the expected text follows directly on the first mention of the
    // function.
    EXPECT_EQ(printed.find(function + c.expectedPrefix), printed.find(function)) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    // Nothing is lost: the built-in configuration takes the rejected one's place.
    EXPECT_EQ(factory->configuration(), foundation::toJSON(mosaicore::detail::builtInLoggingConfiguration()))
        << printed;
    auto logger = factory->logger("Mosaicore");
    ASSERT_EQ(logger->appenders().size(), 1u) << printed;
    EXPECT_EQ(logger->appenders()[0]->name(), "ConsoleAppender");
  }
}

// The platform's diagnostics are lines of the log once the set-up has connected them: an info line
// reported before (no system bus at start-up) comes once, at "info", under the subsystem that noticed
// it; a warning afterwards at "warning". Before any connection a warning is written to standard error.
TEST(LoggingSetUpDiagnosticsTest, PlatformDiagnosticsBecomeLogLines) {
  ::testing::internal::CaptureStderr();
  // Back to the unconnected state, in which the info line is held and the warning is printed at
  // once. The captured text shows only the warning.
  foundation::setDiagnosticHandler(nullptr);
  foundation::reportDiagnostic(foundation::DiagnosticLevel::info, "system sleep", "not observed");
  foundation::reportDiagnostic(foundation::DiagnosticLevel::warning, "user defaults", "set aside");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning: user defaults: set aside\n");

  auto factory = LoggerFactory::create();
  testsupport::RecordingAppender::registerType("recordsForDiagnostics");
  factory->configureJSON(nlohmann::json::parse(
      R"({"appenders": {"R": {"type": "recordsForDiagnostics"}}, "loggers": {"Root": {"severity": "verbose", "appenders": ["R"]}}})"));
  auto recorder = std::dynamic_pointer_cast<testsupport::RecordingAppender>(factory->appender("R"));
  ASSERT_TRUE(recorder);
  // Connecting delivers the held info line straight away, which makes it record 0, ahead of the
  // warning reported next.
  mosaicore::detail::connectPlatformDiagnostics(factory);
  foundation::reportDiagnostic(foundation::DiagnosticLevel::warning, "cookie store", "damaged");
  // The handler is process-wide and is removed before the checks, so later diagnostics do not go
  // to this test's factory.
  foundation::setDiagnosticHandler(nullptr);
  const auto records = recorder->records();
  // Two records, not three: the early warning already went to standard error and is not repeated
  // in the log.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].identifier, "Mosaicore");
  EXPECT_EQ(records[0].level, logging::CoreLogger::Level::info);
  // A diagnostic has no calling function, so its subsystem name travels in that field.
  EXPECT_EQ(records[0].functionName, "system sleep");
  EXPECT_EQ(records[0].message, "not observed");
  EXPECT_EQ(records[1].level, logging::CoreLogger::Level::warning);
  EXPECT_EQ(records[1].message, "damaged");
}

// The real, once-per-process set-up, each in a fresh child process.
class SharedLoggerDeathTest : public ::testing::Test {};

// Two loggers for one identifier are distinct wrappers around the same internal logger, so
// settings made on that inner logger are shared. The appender must also be the same object after
// the later custom URL, which shows that nothing was configured again.
TEST_F(SharedLoggerDeathTest, TheFirstLoggerConfiguresOnceFromTheCustomURL) {
  // The child reports through its exit code, because a failed EXPECT inside it would not reach the
  // parent. That is why the conditions are gathered into one bool.
  EXPECT_EXIT(
      {
        TempFolder folder;
        foundation::FileManager::setSearchPathRootForTesting(folder.path());
        SharedLogger::setCustomConfigURL(
            URL::fileURLWithPath(folder.write("ui.conf", sharedloggertest::memoryConfigurationText())));
        // Concurrent first callers all wait for the one set-up.
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
          // Eight threads write one line each, and "hello" after the joins makes the nine messages
          // expected. A second set-up would replace the appender and lose some of them.
          threads.emplace_back(
              [] { SharedLogger::createLogger(SharedLogger::Identifiers::Scanning)->debug("racing"); });
        }
        for (auto& thread : threads) thread.join();
        auto memory = std::dynamic_pointer_cast<logging::MemoryAppender>(
            LoggerFactory::sharedInstance()->appender("Memory"));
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

// The override wins over the custom file and is then rejected for naming an undefined appender.
// The pattern wants three consecutive lines on the child's standard error: the announcement, the
// rejection and the caller's own line. The first shows only because the built-in configuration
// that takes over lets info through.
TEST_F(SharedLoggerDeathTest, ARejectedConfigurationIsLoggedAndLoggersAreStillHandedOut) {
  EXPECT_EXIT(
      {
        TempFolder folder;
        foundation::FileManager::setSearchPathRootForTesting(folder.path());
        folder.write(kOverridePath, R"({"loggers": {"Root": {"appenders": ["Nowhere"]}}})");
        SharedLogger::setCustomConfigURL(URL::fileURLWithPath(folder.write("ui.conf", "{}")));
        auto logger = SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore);
        logger->severe("still written");
        std::exit(logger && logger->internalLogger() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Mosaicore INFO [^\n]* configureLogging: Using user supplied configuration file "
      ".*/Zem Lumetrail/config/com.zem.osx.lumetrail.ui.log.conf\n"
      "[^\n]* Mosaicore ERROR [^\n]* configureLogging: Invalid loggers config: logger \"Root\" names the undefined "
      "appender \"Nowhere\"\n"
      "[^\n]* Mosaicore SEVERE [^\n]*: still written\n");
}

// A damaged configuration is the application's problem to hear of in its log: standard output, which
// belongs to the program, gets nothing.
TEST_F(SharedLoggerDeathTest, ADamagedConfigurationWritesNothingToStandardOutput) {
  // Descriptor 1 is pointed at a file before the first logger is created, so output of the set-up
  // itself is caught too. The flush must come before the size is read, or text still in the stdio
  // buffer would go unnoticed. The log lines are expected on standard error, which the pattern
  // matches.
  EXPECT_EXIT(
      {
        TempFolder folder;
        foundation::FileManager::setSearchPathRootForTesting(folder.path());
        SharedLogger::setCustomConfigURL(URL::fileURLWithPath(folder.write("ui.conf", R"({"appenders": )")));
        std::string captured = folder.path() + "/stdout";
        std::FILE* file = std::fopen(captured.c_str(), "w");
        dup2(fileno(file), STDOUT_FILENO);
        SharedLogger::createLogger(SharedLogger::Identifiers::Mosaicore)->info("after the set-up");
        std::fflush(stdout);
        std::exit(std::filesystem::file_size(captured) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "Mosaicore ERROR [^\n]*: Invalid loggers config: [^\n]*\n[^\n]*after the set-up\n");
}

}  // namespace
