#include "Platform/Foundation/ProcessInfo.h"

#include <gtest/gtest.h>

namespace {

using foundation::OperatingSystemVersion;
using foundation::ProcessInfo;

class ProcessInfoTest : public ::testing::Test {
 protected:
  void TearDown() override { ProcessInfo::resetOperatingSystemVersion(); }
};

TEST_F(ProcessInfoTest, VersionIsTheDefaultUntilSetAndComparesNumberByNumber) {
  EXPECT_EQ(ProcessInfo::operatingSystemVersion(), (OperatingSystemVersion{15, 0, 0}));
  ProcessInfo::setOperatingSystemVersion({12, 6, 1});
  EXPECT_EQ(ProcessInfo::operatingSystemVersion(), (OperatingSystemVersion{12, 6, 1}));
  EXPECT_TRUE(ProcessInfo::isOperatingSystemAtLeastVersion({12, 6, 1}));
  EXPECT_TRUE(ProcessInfo::isOperatingSystemAtLeastVersion({12, 5, 9}));
  EXPECT_TRUE(ProcessInfo::isOperatingSystemAtLeastVersion({11, 99, 99}));
  EXPECT_FALSE(ProcessInfo::isOperatingSystemAtLeastVersion({12, 6, 2}));
  EXPECT_FALSE(ProcessInfo::isOperatingSystemAtLeastVersion({13, 0, 0}));
}

using ProcessInfoDeathTest = ProcessInfoTest;

TEST_F(ProcessInfoDeathTest, NegativeVersionNumbersStop) {
  EXPECT_DEATH(ProcessInfo::setOperatingSystemVersion({12, -1, 0}), "must not be negative");
}

}  // namespace
