#include "Platform/KOAPI/KOAPIFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/KOAPI/KOAPIBrandConfigurations.h"
#include "Platform/KOAPI/KOAPIErrors.h"
#include "Platform/KOAPI/KOAPIShieldStatusProtocol.h"
#include "Platform/KOAPI/Simulator/SimulatedBackEnd.h"
#include "Tests/Platform/KOAPI/RecordingLogger.h"

namespace {

using koapi::KOAPIFactory;

class KOAPIFactoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    KOAPIFactory::setSharedInstance(nullptr);
    KOAPIFactory::setLogger(nullptr);
    KOAPIFactory::resetLocations();
  }
};

void expectInvalidArgument(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "expected an error";
  } catch (const foundation::NSError& error) {
    EXPECT_EQ(error.domain, "KOAPIErrorDomain");
    EXPECT_EQ(error.code, static_cast<std::int64_t>(koapi::KOAPIErrorCodes::invalidArgument));
  }
}

TEST_F(KOAPIFactoryTest, SharedInstanceIsAbsentUntilInstalledAndCanBeRemoved) {
  EXPECT_EQ(KOAPIFactory::sharedInstance(), nullptr);

  auto first = koapi::simulator::SimulatedBackEnd::install();
  EXPECT_EQ(KOAPIFactory::sharedInstance(), first);

  auto second = koapi::simulator::SimulatedBackEnd::create();
  KOAPIFactory::setSharedInstance(second);
  EXPECT_EQ(KOAPIFactory::sharedInstance(), second);

  KOAPIFactory::setSharedInstance(nullptr);
  EXPECT_EQ(KOAPIFactory::sharedInstance(), nullptr);
}

TEST_F(KOAPIFactoryTest, BackEndLocationHasADefaultAndFollowsTheSetting) {
  EXPECT_EQ(KOAPIFactory::locationFor(1), KOAPIFactory::kDefaultBackEndLocation);

  auto folder = std::filesystem::temp_directory_path() / "koapi-location-test";
  KOAPIFactory::setLocation(1, folder.string());
  EXPECT_EQ(KOAPIFactory::locationFor(1), folder.string());

  KOAPIFactory::resetLocations();
  EXPECT_EQ(KOAPIFactory::locationFor(1), KOAPIFactory::kDefaultBackEndLocation);
}

TEST_F(KOAPIFactoryTest, UnknownLocationsAndEmptyPathsAreRejected) {
  for (int location : {0, 2, -1}) {
    SCOPED_TRACE(location);
    expectInvalidArgument([&] { KOAPIFactory::locationFor(location); });
    expectInvalidArgument([&] { KOAPIFactory::setLocation(location, "/tmp"); });
  }
  expectInvalidArgument([] { KOAPIFactory::setLocation(1, ""); });
  EXPECT_EQ(KOAPIFactory::locationFor(1), KOAPIFactory::kDefaultBackEndLocation);
}

TEST_F(KOAPIFactoryTest, LogLinesReachTheInstalledSinkOnly) {
  KOAPIFactory::log("before any sink", koapi::KOAPILogSeverity::info);  // goes nowhere, must not crash

  auto sink = std::make_shared<koapitest::RecordingLogger>();
  KOAPIFactory::setLogger(sink);
  EXPECT_EQ(KOAPIFactory::logger(), sink);
  KOAPIFactory::log("hello", koapi::KOAPILogSeverity::warning);

  KOAPIFactory::setLogger(nullptr);
  KOAPIFactory::log("after removal", koapi::KOAPILogSeverity::error);

  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_EQ(sink->lines()[0].first, "hello");
  EXPECT_EQ(sink->lines()[0].second, koapi::KOAPILogSeverity::warning);
}

TEST(KOAPIVocabularyTest, RawValuesThatCallersRelyOn) {
  using foundation::fromRawValue;
  using foundation::rawValue;
  EXPECT_EQ(rawValue(koapi::KOAPIErrorCodes::authorizationCanceled), 9);
  EXPECT_EQ(rawValue(koapi::KOAPIBrandConfigurations::suite), 5);

  std::vector<std::int64_t> severities;
  for (auto severity : foundation::allCases<koapi::KOAPILogSeverity>()) severities.push_back(rawValue(severity));
  EXPECT_EQ(severities, (std::vector<std::int64_t>{100000, 200000, 300000, 400000, 500000}));

  for (std::int64_t state = 0; state <= 7; ++state) {
    EXPECT_TRUE(fromRawValue<koapi::KOAPIShieldStates>(state).has_value()) << state;
  }
  EXPECT_FALSE(fromRawValue<koapi::KOAPIShieldStates>(8).has_value());
}

}  // namespace
