/*
 * Drives the logging wrappers through the shared factory and checks what reaches its appenders.
 * ExceptionSafeLogger must pass on message, level and call site in each form used here, and must
 * swallow whatever a sink or a message closure throws. JXLoggerAdaptor sits on such a logger and
 * must consult its output level before running a closure. The last test follows openInWorkspace to
 * both its log line and the workspace opener. The tests reconfigure one shared factory, so each
 * calls captureSharedLogging before it creates loggers or writes.
 */
#include "Mosaicore/Implementation/SharedLogger/ExceptionSafeLogger.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Mosaicore/Implementation/SharedLogger/JXLoggerAdaptor.h"
#include "Mosaicore/Implementation/SharedLogger/OpenInWorkspace.h"
#include "Platform/AppKit/WorkspaceOpener.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"
#include "Tests/Support/RecordingAppender.h"

namespace {

using logging::CoreLogger;
using logging::LoggerFactory;
using mosaicore::ExceptionSafeLogger;
using mosaicore::JXLoggerAdaptor;
using mosaicore::SharedLogger;
using Level = CoreLogger::Level;

TEST(ExceptionSafeLoggerTest, EveryFormReachesTheLoggerWithTheCallersSite) {
  auto memory = sharedloggertest::captureSharedLogging();
  auto logger = SharedLogger::createLogger(SharedLogger::Identifiers::Dashboard);
  // Holds the line number of the warning call directly below. The error call must stay right after
  // it, since the checks expect line and line + 1.
  int line = __LINE__ + 1;
  logger->warning("message form");
  logger->error([] { return std::optional<std::string>("closure form"); });
  logger->log("generic", Level::severe, "caller()", "Caller.cpp", 7);
  logger->verbose("explicit()", "Explicit.cpp", 9, {{"key", std::string("value")}},
                  [] { return std::optional<std::string>("with user info"); });
  logger->debug("nothing", "f", "F.cpp", 1, {});
  logger->info([] { return std::optional<std::string>(); });  // no text: no line

  auto records = memory->records();
  // Six calls give five records, because the info closure returns no text.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].message, "message form");
  EXPECT_EQ(records[0].level, Level::warning);
  EXPECT_EQ(records[0].identifier, "Dashboard");
  EXPECT_EQ(records[0].lineNumber, line);
  EXPECT_TRUE(records[0].fileName.ends_with("ExceptionSafeLoggerTests.cpp")) << records[0].fileName;
  // TestBody is the method that the TEST macro generates, so this is the calling function's name,
  // filled in without the caller passing it.
  EXPECT_EQ(records[0].functionName, "TestBody");
  EXPECT_EQ(records[1].level, Level::error);
  EXPECT_EQ(records[1].lineNumber, line + 1);
  EXPECT_EQ(records[2].functionName, "caller()");
  EXPECT_EQ(records[2].level, Level::severe);
  // The cast needs the exact stored type, which is why the call wraps the value in std::string: a
  // bare literal would be stored as a const char* and the cast would throw.
  EXPECT_EQ(std::any_cast<std::string>(records[3].userInfo.at("key")), "value");
  EXPECT_EQ(records[3].level, Level::verbose);
}

TEST(ExceptionSafeLoggerTest, AFailingSinkNeverReachesTheCaller) {
  (void)sharedloggertest::captureSharedLogging();
  // The appender's callback refers to this variable, so assigning it in the loop changes what the
  // one configured sink throws, without a new configuration.
  std::function<void()> failure;
  testsupport::RecordingAppender::registerType("failing", [&failure](const logging::LogRecord&) { failure(); });
  LoggerFactory::sharedInstance()->configureJSON(nlohmann::json::parse(
      R"({"appenders": {"F": {"type": "failing"}}, "loggers": {"Root": {"severity": "verbose", "appenders": ["F"]}}})"));
  auto logger = SharedLogger::createLogger(SharedLogger::Identifiers::Services);

  // The last entry throws an int, which no handler for an exception class would stop.
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"framework error", [] { throw foundation::NSError("Sink", 5); }},
      {"platform exception", [] { foundation::NSException("SinkFailure", "disk full").raise(); }},
      {"foreign exception", [] { throw std::runtime_error("broken pipe"); }},
      {"value that is no exception", [] { throw 42; }},
  };
  for (const auto& [name, fail] : failures) {
    failure = fail;
    EXPECT_NO_THROW(logger->info("message")) << name;
    EXPECT_NO_THROW(logger->severe([] { return std::optional<std::string>("closure"); })) << name;
    EXPECT_NO_THROW(logger->log("generic", Level::error)) << name;
  }
  // A closure that throws is guarded too.
  EXPECT_NO_THROW(logger->debug([]() -> std::optional<std::string> { throw foundation::NSError("Closure", 1); }));
}

// A null logger gives an empty result at creation, so callers must test what create returns before
// using it.
TEST(JXLoggerAdaptorTest, NeedsALogger) { EXPECT_FALSE(JXLoggerAdaptor::create(nullptr)); }

TEST(JXLoggerAdaptorTest, ChecksTheOutputLevelBeforeCallingTheClosure) {
  auto memory = sharedloggertest::captureSharedLogging();
  auto logger = SharedLogger::createLogger(SharedLogger::Identifiers::Preferences);
  auto adaptor = JXLoggerAdaptor::create(logger);
  ASSERT_TRUE(adaptor);
  struct Case {
    int outputLevel;
    const char* expected;  // which of debug, info, warning and error ran their closure
  };
  // Output level 4 skips the debug and info closures but still runs warning and error, giving
  // "WE". At 5 only error is left, and at 6 none runs.
  const Case cases[] = {{0, "DIWE"}, {1, "DIWE"}, {2, "IWE"}, {3, "WE"}, {4, "WE"}, {5, "E"}, {6, ""}};
  for (const Case& c : cases) {
    logger->setOutputLevel(static_cast<Level>(c.outputLevel));
    std::string called;
    auto mark = [&](char letter) {
      // The letter is copied because mark's parameter is gone by the time the closure runs; the
      // string is shared so that the calls add up in order.
      return [&called, letter]() -> std::optional<std::string> {
        called += letter;
        return std::string(1, letter);
      };
    };
    adaptor->debug(mark('D'));
    adaptor->info(mark('I'));
    adaptor->warning(mark('W'));
    adaptor->error(mark('E'));
    EXPECT_EQ(called, c.expected) << "output level " << c.outputLevel;
  }
  memory->clear();
  // The loop ended at output level 6, which would suppress the calls below and let the check for
  // an empty log pass for the wrong reason.
  logger->setOutputLevel(Level::verbose);
  adaptor->info([] { return std::optional<std::string>(); });
  EXPECT_TRUE(memory->records().empty());
  adaptor->warning([] { return std::optional<std::string>("kept"); });
  ASSERT_EQ(memory->records().size(), 1u);
  EXPECT_EQ(memory->records()[0].level, Level::warning);
  // The adaptor hands on the site of its own caller rather than a place inside itself.
  EXPECT_EQ(memory->records()[0].functionName, "TestBody");
}

TEST(OpenInWorkspaceTest, LogsTheURLAndHandsItToTheWorkspace) {
  auto memory = sharedloggertest::captureSharedLogging("info");
  auto opener = std::make_shared<appkit::RecordingWorkspaceOpener>(false);
  // The opener is replaced for the whole process, so it must be set before the call and is reset
  // before the checks can return early.
  appkit::WorkspaceOpener::setCurrent(opener);
  auto url = *foundation::URL::string("zlvpn://open");
  mosaicore::openInWorkspace(url);
  appkit::WorkspaceOpener::setCurrent(nullptr);
  EXPECT_EQ(opener->openedURLs(), std::vector<foundation::URL>{url});
  ASSERT_EQ(memory->records().size(), 1u);
  EXPECT_EQ(memory->records()[0].message, "Opening URL zlvpn://open");
  EXPECT_EQ(memory->records()[0].functionName, "openInWorkspace()");
  EXPECT_EQ(memory->records()[0].identifier, "Mosaicore");
  EXPECT_EQ(memory->records()[0].level, Level::info);
}

}  // namespace
