/*
 * Checks the text form of a scheduled scan's context, `version:userId:type` with an optional
 * custom part, in both directions. `createContextData` writes a context and `parse` reads it back
 * through a logger. The fixture captures the shared log in memory, because `parse` must stay
 * silent on success and must log one error before it throws on bad input.
 */
#include "Mosaicore/ScheduledParser/ScheduledInfoParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tests/Mosaicore/SharedLogger/SharedLoggerTestSupport.h"

namespace {

using mosaicore::ParsingError;
using mosaicore::ScheduledInfoParser;
using mosaicore::ScheduledScanInfoType;

class ScheduledInfoParserTest : public ::testing::Test {
 protected:
  // A failed assertion here also skips the test body, so the tests can use `memory_` without a
  // null check. The clearing makes their message counts start from zero.
  void SetUp() override {
    memory_ = sharedloggertest::captureSharedLogging();
    ASSERT_NE(memory_, nullptr);
    memory_->clear();
    logger_ = mosaicore::SharedLogger::createLogger(mosaicore::SharedLogger::Identifiers::Scanning);
  }

  std::shared_ptr<logging::MemoryAppender> memory_;
  std::shared_ptr<mosaicore::ExceptionSafeLogger> logger_;
};

// Written contexts, and what they read back as.
TEST_F(ScheduledInfoParserTest, ContextsWrittenAndReadBack) {
  // `custom` tells an absent part from an empty one, and so does the written text: an empty one
  // leaves a trailing colon, as in `1.0:42:ccScan:`. Reading gives an empty string for both.
  struct Case {
    std::int64_t userId;
    ScheduledScanInfoType type;
    std::optional<std::string> custom;
    std::string context;
  };
  // Only the first three colons separate fields, and the rest belongs to the custom part: `a:b`
  // comes back whole, and a custom part of `::` follows its separator to make three colons in a
  // row. The two extreme ids show that the full 64-bit range survives.
  const Case cases[] = {
      {42, ScheduledScanInfoType::smartScan, std::nullopt, "1.0:42:smartScan"},
      {42, ScheduledScanInfoType::smartScan, "a:b", "1.0:42:smartScan:a:b"},
      {42, ScheduledScanInfoType::ccScan, "", "1.0:42:ccScan:"},
      {-7, ScheduledScanInfoType::bcScan, "::", "1.0:-7:bcScan:::"},
      {INT64_MAX, ScheduledScanInfoType::bcScan, std::nullopt, "1.0:9223372036854775807:bcScan"},
      {INT64_MIN, ScheduledScanInfoType::ccScan, std::nullopt, "1.0:-9223372036854775808:ccScan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduledInfoParser::createContextData(c.userId, c.type, c.custom), c.context);
    auto parsed = ScheduledInfoParser::parse(c.context, *logger_);
    EXPECT_EQ(parsed, (ScheduledInfoParser::ContextData{c.userId, c.type, c.custom.value_or("")})) << c.context;
  }
  // Any number is a version, and a user id may carry a plus sign.
  EXPECT_EQ(ScheduledInfoParser::parse("7:42:ccScan", *logger_).userId, 42);
  EXPECT_EQ(ScheduledInfoParser::parse("-2.5e3:+42:bcScan", *logger_).userId, 42);
  // The log is not cleared within this test, so this covers every successful parse above.
  EXPECT_TRUE(memory_->messages().empty());
}

// Each bad context fails with `invalidFormat` and one error line naming the first check it fails.
TEST_F(ScheduledInfoParserTest, BadContextsFailWithOneErrorLine) {
  struct Case {
    std::string context;
    std::string message;
  };
  // The checks run in a fixed order: at least three fields, then version, user id and type.
  // `v1:x:Nope` is wrong in all three fields, but only its version is reported. Spaces are not
  // trimmed, the type is case sensitive, and 9223372036854775808 is refused because it is one
  // above the largest 64-bit signed value.
  const Case cases[] = {
      {"", "Incorrect contextData format: ''"},
      {"1.0:42", "Incorrect contextData format: '1.0:42'"},
      {" 1.0:42:ccScan", "Incorrect version format: ' 1.0' in ' 1.0:42:ccScan'"},
      {"1.0 :42:ccScan", "Incorrect version format: '1.0 ' in '1.0 :42:ccScan'"},
      {"1,0:42:ccScan", "Incorrect version format: '1,0' in '1,0:42:ccScan'"},
      {":42:ccScan", "Incorrect version format: '' in ':42:ccScan'"},
      {"v1:x:Nope", "Incorrect version format: 'v1' in 'v1:x:Nope'"},
      {"1.0::ccScan", "Incorrect userId format: '' in '1.0::ccScan'"},
      {"1.0: 42:ccScan", "Incorrect userId format: ' 42' in '1.0: 42:ccScan'"},
      {"1.0:+-42:ccScan", "Incorrect userId format: '+-42' in '1.0:+-42:ccScan'"},
      {"1.0:4.2:ccScan", "Incorrect userId format: '4.2' in '1.0:4.2:ccScan'"},
      {"1.0:9223372036854775808:ccScan",
       "Incorrect userId format: '9223372036854775808' in '1.0:9223372036854775808:ccScan'"},
      {"1.0:42:SmartScan",
       "Incorrect scheduled task scan type: 'ScheduledScanInfoType(rawValue: \"SmartScan\")' in: '1.0:42:SmartScan'"},
      {"1.0:42::x", "Incorrect scheduled task scan type: 'ScheduledScanInfoType(rawValue: \"\")' in: '1.0:42::x'"},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so the single record expected below belongs to this context.
    memory_->clear();
    try {
      (void)ScheduledInfoParser::parse(c.context, *logger_);
      // Reached only when `parse` returns; without it, a context accepted by mistake would not be
      // reported as such.
      ADD_FAILURE() << "parsed: " << c.context;
    } catch (const ParsingError& error) {
      EXPECT_EQ(error, ParsingError::invalidFormat());
    }
    auto records = memory_->records();
    ASSERT_EQ(records.size(), 1u) << c.context;
    EXPECT_EQ(records[0].message, c.message);
    EXPECT_EQ(records[0].level, logging::CoreLogger::Level::error);
    // The record carries this literal text as its function name, not the C++ signature, so
    // renaming the C++ method must not change it.
    EXPECT_EQ(records[0].functionName, "parse(contextData:logger:)");
  }
}

}  // namespace
