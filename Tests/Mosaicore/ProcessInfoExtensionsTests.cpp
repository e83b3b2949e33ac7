#include "Mosaicore/Implementation/Extensions/ProcessInfoExtensions.h"

#include <gtest/gtest.h>

#include <vector>

#include "Mosaicore/Implementation/Host/OSDefinitions.h"
#include "Platform/Foundation/ProcessInfo.h"

namespace {

using foundation::OperatingSystemVersion;
using foundation::ProcessInfo;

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
      {{11, 7, 10}, false, false, false}, {{12, 0, 0}, true, false, false}, {{12, 6, 0}, true, false, false},
      {{13, 0, 0}, true, true, false},    {{14, 9, 9}, true, true, false},  {{15, 0, 0}, true, true, true},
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
