#include "Mosaicore/Implementation/Extensions/IntegerExtensions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(IntegerExtensionsTest, ConversionsAndArithmeticSaturate) {
  EXPECT_EQ(mosaicore::int64(kMax), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(mosaicore::int64(1ULL << 63U), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(mosaicore::int64((1ULL << 63U) - 1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(mosaicore::int64(42), 42);
  EXPECT_EQ(mosaicore::suint32(4294967295ULL), 4294967295U);
  EXPECT_EQ(mosaicore::suint32(4294967296ULL), 0U);
  EXPECT_EQ(mosaicore::subtractOrZero(std::uint64_t{3}, std::uint64_t{5}), 0U);
  EXPECT_EQ(mosaicore::subtractOrZero(std::uint64_t{5}, std::uint64_t{3}), 2U);
  EXPECT_EQ(mosaicore::subtractOrZero(std::uint32_t{3}, std::uint32_t{5}), 0U);
  EXPECT_EQ(mosaicore::subtractOrZero(std::uint32_t{7}, std::uint32_t{7}), 0U);
  EXPECT_EQ(mosaicore::addOrMax(kMax, 1), kMax);
  EXPECT_EQ(mosaicore::addOrMax(kMax - 1, 1), kMax);
  EXPECT_EQ(mosaicore::addOrMax(2, 3), 5U);
}

TEST(IntegerExtensionsTest, ByteUnitsSaturateAtTheirLimits) {
  struct Case {
    std::uint64_t actual;
    std::uint64_t expected;
  } cases[] = {
      {mosaicore::KiloByte(1), 1000},
      {mosaicore::MegaByte(2), 2000000},
      {mosaicore::GigaByte(3), 3000000000ULL},
      {mosaicore::KibiByte(1), 1024},
      {mosaicore::MibiByte(1), 1048576},
      {mosaicore::GibiByte(1), 1073741824},
      {mosaicore::KibiByte((1ULL << 54U) - 1), ((1ULL << 54U) - 1) << 10U},
      {mosaicore::KibiByte(1ULL << 54U), kMax},
      {mosaicore::MibiByte(1ULL << 44U), kMax},
      {mosaicore::GibiByte(1ULL << 34U), kMax},
      {mosaicore::GigaByte(kMax / 1000000000ULL), kMax / 1000000000ULL * 1000000000ULL},
      {mosaicore::GigaByte(kMax / 1000000000ULL + 1), kMax},
      {mosaicore::KiloByte(kMax), kMax},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
