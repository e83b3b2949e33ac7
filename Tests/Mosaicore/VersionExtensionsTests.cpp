#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mosaicore/Implementation/Extensions/ProcessInfoExtensions.h"
#include "Mosaicore/Implementation/Extensions/StringExtensions.h"
#include "Mosaicore/Implementation/Host/OSDefinitions.h"
#include "Platform/Foundation/ProcessInfo.h"

namespace {

using foundation::OperatingSystemVersion;
using foundation::ProcessInfo;

TEST(VersionTest, RangesAreInclusiveComparedNumericallyAndOpenWhenEmpty) {
  struct Case {
    const char* version;
    const char* minimum;
    const char* maximum;
    bool compatible;
  };
  const std::vector<Case> cases{
      {"10.9", "10.13", "", false},  // 9 < 13 as numbers, though "9" > "1" as text
      {"10.13", "10.13", "10.13", true},
      {"10.14", "10.13", "10.15", true},
      {"10.16", "10.13", "10.15", false},
      {"11.0", "", "11", false},  // the longer string is the greater
      {"11", "11.0", "", false},
      {"10.13.1", "10.13", "", true},
      {"10.010", "10.9", "", true},  // leading zeros do not change a number
      {"anything", "", "", true},
      {"", "", "", true},
      {"", "1", "", false},
      {"123456789012345678901234567890.1", "99999999999999999999.0", "", true},  // beyond 64-bit integers
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mosaicore::isCompatibleFor(c.version, c.minimum, c.maximum), c.compatible)
        << c.version << " in [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(VersionTest, NumericComparisonOrdersDigitRunsByValueAndOtherCharactersOneByOne) {
  EXPECT_EQ(mosaicore::compareVersionStrings("1.01", "1.1"), 0);
  EXPECT_EQ(mosaicore::compareVersionStrings("a10", "a9"), 1);
  EXPECT_EQ(mosaicore::compareVersionStrings("1.0b", "1.0a"), 1);
  EXPECT_EQ(mosaicore::compareVersionStrings("1-2", "1.2"), -1);  // '-' sorts before '.'
  EXPECT_EQ(mosaicore::compareVersionStrings("12", "12"), 0);
}

class OperatingSystemVersionTest : public ::testing::Test {
 protected:
  void TearDown() override { ProcessInfo::resetOperatingSystemVersion(); }
};

TEST_F(OperatingSystemVersionTest, VersionTextHasThreeNumbersWithoutLeadingZeros) {
  EXPECT_EQ(mosaicore::customOperatingSystemVersionString(), "15.0.0");  // the documented default
  ProcessInfo::setOperatingSystemVersion({10, 15, 7});
  EXPECT_EQ(mosaicore::customOperatingSystemVersionString(), "10.15.7");
  EXPECT_TRUE(mosaicore::osVersionCompatibleFor("10.13", "10.15.7"));
  EXPECT_FALSE(mosaicore::osVersionCompatibleFor("10.13", "10.15"));
  EXPECT_FALSE(mosaicore::osVersionCompatibleFor("11", ""));
}

TEST_F(OperatingSystemVersionTest, DefinitionsFollowTheRunningVersion) {
  struct Case {
    OperatingSystemVersion version;
    bool monterey;
    bool ventura;
    bool networkExtensions;
  };
  const std::vector<Case> cases{
      {{11, 7, 10}, false, false, false},
      {{12, 0, 0}, true, false, false},
      {{12, 6, 0}, true, false, false},
      {{13, 0, 0}, true, true, false},
      {{14, 9, 9}, true, true, false},
      {{15, 0, 0}, true, true, true},
      {{26, 1, 0}, true, true, true},
  };
  for (const auto& c : cases) {
    ProcessInfo::setOperatingSystemVersion(c.version);
    SCOPED_TRACE(mosaicore::customOperatingSystemVersionString());
    EXPECT_EQ(mosaicore::OSDefinitions::isMontereyPlus(), c.monterey);
    EXPECT_EQ(mosaicore::OSDefinitions::systemSettingsHaveLoginItems(), c.monterey);
    EXPECT_EQ(mosaicore::OSDefinitions::isVenturaPlus(), c.ventura);
    EXPECT_EQ(mosaicore::OSDefinitions::systemSettingsHaveNetworkExtensions(), c.networkExtensions);
  }
}

}  // namespace
