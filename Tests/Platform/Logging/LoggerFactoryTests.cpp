#include "Platform/Logging/LoggerFactory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/NSException.h"
#include "Tests/Support/RecordingAppender.h"
#include "Tests/Support/TempFolder.h"

namespace {

using logging::CoreLogger;
using logging::LoggerFactory;
using logging::LoggerFactoryErrors;
using logging::MemoryAppender;
using Level = CoreLogger::Level;
using nlohmann::json;
using testsupport::TempFolder;

std::string readFile(const std::string& path) {
  std::ifstream stream(path);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

json memoryConfiguration() {
  return json::parse(R"({
    "appenders": {"Memory": {"type": "memory"}, "Other": {"type": "memory"}},
    "loggers": {
      "Root": {"severity": "info", "appenders": ["Memory"]},
      "Chatty": {"severity": "verbose"},
      "Elsewhere": {"appenders": ["Other"]}
    }
  })");
}

std::shared_ptr<MemoryAppender> memory(LoggerFactory& factory, const std::string& name = "Memory") {
  return std::dynamic_pointer_cast<MemoryAppender>(factory.appender(name));
}

TEST(LoggerFactoryTest, TheBuiltInShapeConfiguresAConsoleRootAtInfo) {
  auto factory = LoggerFactory::create();
  EXPECT_FALSE(factory->isConfigured());
  factory->configure(foundation::AnyDictionary{
      {"appenders",
       foundation::AnyDictionary{{"ConsoleAppender", foundation::AnyDictionary{{"type", std::string("console")}}}}},
      {"loggers",
       foundation::AnyDictionary{
           {"Root", foundation::AnyDictionary{{"severity", std::string("info")},
                                              {"appenders", std::vector<std::string>{"ConsoleAppender"}}}}}},
  });
  EXPECT_TRUE(factory->isConfigured());
  auto logger = factory->logger("Anything");
  EXPECT_EQ(logger->outputLevel(), Level::info);
  ASSERT_EQ(logger->appenders().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<logging::ConsoleAppender>(logger->appenders()[0]));
  EXPECT_EQ(factory->logger("Anything"), logger);  // one logger per identifier
}

TEST(LoggerFactoryTest, LoggersTakeWhatTheyDoNotSetFromRoot) {
  auto factory = LoggerFactory::create();
  factory->configureJSON(memoryConfiguration());
  EXPECT_EQ(factory->logger("Unlisted")->outputLevel(), Level::info);
  EXPECT_EQ(factory->logger("Chatty")->outputLevel(), Level::verbose);
  EXPECT_EQ(factory->logger("Chatty")->appenders(), factory->logger("Unlisted")->appenders());
  EXPECT_EQ(factory->logger("Elsewhere")->outputLevel(), Level::info);
  factory->logger("Elsewhere")->info("to the other appender", "f", "F.cpp", 1);
  EXPECT_TRUE(memory(*factory)->messages().empty());
  EXPECT_EQ(memory(*factory, "Other")->messages(), (std::vector<std::string>{"to the other appender"}));
}

TEST(LoggerFactoryTest, LinesBelowTheOutputLevelAreDroppedWithoutCallingTheirClosure) {
  auto factory = LoggerFactory::create();
  factory->configureJSON(memoryConfiguration());
  auto logger = factory->logger("Mosaicore");
  int calls = 0;
  auto closure = [&]() -> std::optional<std::string> {
    ++calls;
    return "made";
  };
  logger->debug("f", "F.cpp", 1, {}, closure);
  logger->verbose("dropped", "f", "F.cpp", 2);
  EXPECT_EQ(calls, 0);
  logger->info("f", "F.cpp", 3, {}, closure);
  logger->warning("f", "F.cpp", 4, {}, [] { return std::optional<std::string>(); });  // no text: no line
  logger->setOutputLevel(Level::notice);
  logger->info("dropped again", "f", "F.cpp", 5);
  logger->logln(Level::notice, "f", "F.cpp", 6, {}, closure);
  logger->logln(static_cast<Level>(8), "f", "F.cpp", 7, {}, closure);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(memory(*factory)->messages(), (std::vector<std::string>{"made", "made", "made"}));

  auto record = memory(*factory)->records().back();
  EXPECT_EQ(record.identifier, "Mosaicore");
  EXPECT_EQ(record.level, Level::emergency);
  EXPECT_EQ(record.lineNumber, 7);
}

TEST(LoggerFactoryTest, ReconfiguringUpdatesLoggersHandedOutBefore) {
  auto factory = LoggerFactory::create();
  auto early = factory->logger("Early");
  EXPECT_TRUE(early->appenders().empty());  // nothing configured yet: lines go nowhere
  early->severe("lost", "f", "F.cpp", 1);
  factory->configureJSON(memoryConfiguration());
  early->info("kept", "f", "F.cpp", 2);
  EXPECT_EQ(memory(*factory)->messages(), (std::vector<std::string>{"kept"}));
  factory->configureJSON(json::parse(R"({"loggers": {"Early": {"severity": "error"}}})"));
  EXPECT_EQ(early->outputLevel(), Level::error);
  EXPECT_TRUE(early->appenders().empty());
}

TEST(LoggerFactoryTest, InvalidConfigurationsAreRejectedWithCaseZeroAndChangeNothing) {
  const char* cases[] = {
      R"([])",
      R"({"appenders": []})",
      R"({"appenders": {"A": "console"}})",
      R"({"appenders": {"A": {}}})",
      R"({"appenders": {"A": {"type": "syslog"}}})",
      R"({"appenders": {"A": {"type": "file"}}})",
      R"({"appenders": {"A": {"type": "file", "path": "/tmp/x", "maxFileSize": -1}}})",
      R"({"appenders": {"A": {"type": "memory", "capacity": "many"}}})",
      R"({"loggers": {"Root": {"severity": "loud"}}})",
      R"({"loggers": {"Root": {"severity": 2}}})",
      R"({"loggers": {"Root": {"appenders": ["Missing"]}}})",
      R"({"loggers": {"Root": {"appenders": "Memory"}}})",
      R"({"loggers": []})",
  };
  for (const char* text : cases) {
    auto factory = LoggerFactory::create();
    factory->configureJSON(memoryConfiguration());
    try {
      factory->configureJSON(json::parse(text));
      ADD_FAILURE() << "accepted " << text;
    } catch (const LoggerFactoryErrors& error) {
      EXPECT_EQ(error.code(), LoggerFactoryErrors::Code::invalidConfiguration) << text;
      EXPECT_FALSE(error.text().empty());
    }
    EXPECT_EQ(*factory->configuration(), memoryConfiguration()) << text;
    EXPECT_TRUE(memory(*factory));
  }
}

TEST(LoggerFactoryTest, FilesThatCannotBeUsedAreRejectedWithTheirCase) {
  TempFolder folder;
  struct Case {
    std::string path;
    LoggerFactoryErrors::Code code;
  };
  const Case cases[] = {
      {folder.write("broken.conf", R"({"appenders": {)"), LoggerFactoryErrors::Code::invalidConfiguration},
      {folder.write("array.conf", "[1]"), LoggerFactoryErrors::Code::invalidConfiguration},
      {folder.path() + "/missing.conf", LoggerFactoryErrors::Code::initializationFailed},
      {folder.path(), LoggerFactoryErrors::Code::initializationFailed},
      {folder.write("badpath.conf", R"({"appenders": {"F": {"type": "file", "path": "/nonexistent/dir/x.log"}}})"),
       LoggerFactoryErrors::Code::initializationFailed},
      // The system reads a path up to its first NUL: these would open "<folder>/short" and read "array.conf".
      {folder.write("nulpath.conf",
                    R"({"appenders": {"F": {"type": "file", "path": ")" + folder.path() + R"(/short\u0000.log"}}})"),
       LoggerFactoryErrors::Code::invalidConfiguration},
      {folder.path() + "/array.conf" + std::string("\0.x", 3), LoggerFactoryErrors::Code::initializationFailed},
  };
  for (const Case& c : cases) {
    auto factory = LoggerFactory::create();
    try {
      factory->configure(foundation::URL::fileURLWithPath(c.path));
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const LoggerFactoryErrors& error) {
      EXPECT_EQ(error.code(), c.code) << c.path << ": " << error.text();
      EXPECT_EQ(error.nsError().code, static_cast<int>(c.code));
    }
    EXPECT_FALSE(factory->isConfigured());
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/short"));
  EXPECT_THROW(logging::FileAppender("F", folder.path() + std::string("/short\0.log", 11), std::nullopt, 1),
               LoggerFactoryErrors);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/short"));
  EXPECT_THROW(LoggerFactory::create()->configure(*foundation::URL::string("https://h.invalid/x.conf")),
               LoggerFactoryErrors);
}

// Two configurations at once, many times. Before each pair, every logger is the last holder of a memory
// appender full of lines: freeing those makes the update of the loggers long enough that the two
// configurations overlap in it whenever it is not under the factory's lock (then almost every run fails
// within a few rounds).
TEST(LoggerFactoryTest, ConcurrentConfigurationsLeaveEveryLoggerOnTheOneInEffect) {
  constexpr int kLoggers = 200;
  auto factory = LoggerFactory::create();
  std::vector<std::shared_ptr<CoreLogger>> loggers;
  json filling = {{"appenders", json::object()}, {"loggers", json::object()}};
  for (int i = 0; i < kLoggers; ++i) {
    std::string name = "L" + std::to_string(i);
    loggers.push_back(factory->logger(name));
    filling["appenders"]["M" + name] = {{"type", "memory"}, {"capacity", 50}};
    filling["loggers"][name] = {{"appenders", {"M" + name}}};
  }
  const json configurations[] = {json::parse(R"({"loggers": {"Root": {"severity": "error"}}})"),
                                 json::parse(R"({"loggers": {"Root": {"severity": "debug"}}})")};
  for (int round = 0; round < 30; ++round) {
    factory->configureJSON(filling);
    for (const auto& logger : loggers) {
      for (int line = 0; line < 50; ++line) logger->info("line", "f", "F.cpp", line);
    }
    std::atomic<int> ready{0};
    auto configure = [&](const json& configuration) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      factory->configureJSON(configuration);
    };
    std::thread first(configure, configurations[0]);
    std::thread second(configure, configurations[1]);
    first.join();
    second.join();
    Level inEffect = *logging::levelNamed(
        (*factory->configuration())["loggers"]["Root"]["severity"].get<std::string>());
    int stale = 0;
    for (const auto& logger : loggers) stale += logger->outputLevel() != inEffect;
    ASSERT_EQ(stale, 0) << "round " << round;
  }
}

TEST(LoggerFactoryTest, FileAppendersWriteFormattedLinesAndRotate) {
  TempFolder folder;
  std::string log = folder.path() + "/ui.log";
  auto config = folder.write("log.conf", R"({"appenders": {"File": {"type": "file", "path": ")" + log +
                                             R"(", "maxFileSize": 200, "maxFileCount": 2}},
                                             "loggers": {"Root": {"severity": "debug", "appenders": ["File"]}}})");
  auto factory = LoggerFactory::create();
  factory->configure(foundation::URL::fileURLWithPath(config));
  LoggerFactory::setApplicationName("Zem Lumetrail");
  factory->logger("Shields")->warning("first line", "start()", "/src/Mosaicore/Shields.cpp", 42);
  LoggerFactory::setApplicationName(std::nullopt);
  std::string line = readFile(log);
  EXPECT_NE(line.find(" Zem Lumetrail Shields WARNING Shields.cpp:42 start(): first line\n"), std::string::npos)
      << line;
  EXPECT_EQ(line.find('T'), 10u) << line;  // an ISO-8601 time comes first

  for (int i = 0; i < 10; ++i) factory->logger("Shields")->info("line " + std::to_string(i), "f", "F.cpp", i);
  EXPECT_TRUE(std::filesystem::exists(log + ".1"));
  EXPECT_TRUE(std::filesystem::exists(log + ".2"));
  EXPECT_FALSE(std::filesystem::exists(log + ".3"));
  EXPECT_LE(std::filesystem::file_size(log), 200u);
  EXPECT_NE(readFile(log).find("line 9"), std::string::npos);
}

TEST(LoggerFactoryTest, RegisteredAppenderTypesMayFailTheirCallers) {
  testsupport::RecordingAppender::registerType(
      "throwing", [](const logging::LogRecord&) { throw foundation::NSException("SinkFailure", "disk gone"); });
  auto factory = LoggerFactory::create();
  factory->configureJSON(
      json::parse(R"({"appenders": {"T": {"type": "throwing"}}, "loggers": {"Root": {"appenders": ["T"]}}})"));
  // The logging framework lets the failure through; shielding callers from it is the wrapper's job.
  EXPECT_THROW(factory->logger("X")->info("boom", "f", "F.cpp", 1), foundation::NSException);
}

}  // namespace
