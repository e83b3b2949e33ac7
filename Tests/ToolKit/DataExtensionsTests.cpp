#include "ToolKit/DataExtensions.h"

#include <gtest/gtest.h>

namespace {

TEST(DataExtensionsTest, HexIsLowercaseWithAPrefix) {
  EXPECT_EQ(toolkit::hex(foundation::Data{0x01, 0xAB}), "0x01ab");
  EXPECT_EQ(toolkit::hex(foundation::Data{0x00, 0xFF, 0x10}), "0x00ff10");
  EXPECT_EQ(toolkit::hex(foundation::Data{}), "0x");
}

}  // namespace
