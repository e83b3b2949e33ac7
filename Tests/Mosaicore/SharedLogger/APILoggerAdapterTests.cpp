/*
 * Sends lines through an APILoggerAdapter and reads them back from the memory appender that
 * captureSharedLogging puts into the shared factory. One test calls the adapter directly to pin
 * the severity mapping. The other installs it in KOAPIFactory and lets a simulated back end log
 * its own call, so the whole path into the framework's log is covered.
 */
#include "Mosaicore/Implementation/SharedLogger/APILoggerAdapter.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/KOAPI/KOAPIFactory.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using koapi::KOAPILogSeverity;
using logging::CoreLogger;
using mosaicore::APILoggerAdapter;
using mosaicore::SharedLogger;
using Level = CoreLogger::Level;

TEST(APILoggerAdapterTest, MapsEachBackEndSeverityToALevel) {
  auto memory = sharedloggertest::captureSharedLogging();
  APILoggerAdapter adapter(SharedLogger::createLogger(SharedLogger::Identifiers::Services));
  // The values 123 and -1 match none of the five round severities and fall back to level 2, so an
  // unexpected severity still gives a line.
  const std::pair<std::int64_t, int> cases[] = {
      {100000, 1}, {200000, 2}, {300000, 4}, {400000, 7}, {500000, 8}, {123, 2}, {-1, 2},
  };
  for (const auto& [severity, level] : cases) {
    // Without this the second case would already find two records and record 0 would be the first
    // case's.
    memory->clear();
    adapter.log("line", static_cast<KOAPILogSeverity>(severity));
    ASSERT_EQ(memory->records().size(), 1u) << severity;
    EXPECT_EQ(static_cast<int>(memory->records()[0].level), level) << severity;
    EXPECT_EQ(memory->records()[0].functionName, "log(_:severity:)");
    EXPECT_TRUE(memory->records()[0].fileName.ends_with("APILoggerAdapter.cpp"));
  }
}

TEST(APILoggerAdapterTest, TheSimulatedBackEndsLinesArriveInTheFrameworksLogs) {
  auto memory = sharedloggertest::captureSharedLogging();
  auto backEnd = koapi::simulator::SimulatedBackEnd::create();
  koapi::KOAPIFactory::setLogger(
      std::make_shared<APILoggerAdapter>(SharedLogger::createLogger(SharedLogger::Identifiers::Services)));
  backEnd->setCallLogSeverity(KOAPILogSeverity::warning);
  (void)backEnd->createConfig();
  // Taken out before the checks, because a failing ASSERT returns early and would leave the
  // adapter installed for later tests.
  koapi::KOAPIFactory::setLogger(nullptr);

  ASSERT_FALSE(memory->records().empty());
  const auto record = memory->records().front();
  EXPECT_NE(record.message.find("createConfig"), std::string::npos) << record.message;
  EXPECT_EQ(record.level, Level::warning);
  EXPECT_EQ(record.identifier, "Services");
}

}  // namespace
