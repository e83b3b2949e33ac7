#include "Platform/Foundation/Number.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_set>

namespace foundation {
namespace {

struct ConversionCase {
  const char* name;
  Number number;
  bool boolValue;
  int intValue;
  std::int64_t int64Value;
  std::uint64_t uint64Value;
  double doubleValue;
};

TEST(NumberTest, ConvertsLikeThePlatformNumber) {
  constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
  constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
  constexpr auto uint64Max = std::numeric_limits<std::uint64_t>::max();
  const double nan = std::nan("");
  const ConversionCase cases[] = {
      {"true", Number(true), true, 1, 1, 1, 1.0},
      {"false", Number(false), false, 0, 0, 0, 0.0},
      {"minus one", Number(-1), true, -1, -1, uint64Max, -1.0},
      {"large unsigned keeps bits", Number(uint64Max), true, -1, -1, uint64Max, 18446744073709551616.0},
      {"intValue keeps low 32 bits", Number(std::int64_t{0x100000005}), true, 5, 0x100000005, 0x100000005,
       4294967301.0},
      {"double truncates toward zero", Number(-2.75), true, -2, -2, static_cast<std::uint64_t>(-2), -2.75},
      {"fraction is true", Number(0.25), true, 0, 0, 0, 0.25},
      {"double saturates", Number(1e30), true, std::numeric_limits<int>::max(), int64Max, uint64Max, 1e30},
      {"negative double saturates", Number(-1e30), true, std::numeric_limits<int>::min(), int64Min,
       static_cast<std::uint64_t>(int64Min), -1e30},
      {"NaN reads as zero", Number(nan), true, 0, 0, 0, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.number.boolValue(), c.boolValue);
    EXPECT_EQ(c.number.intValue(), c.intValue);
    EXPECT_EQ(c.number.int64Value(), c.int64Value);
    EXPECT_EQ(c.number.uint64Value(), c.uint64Value);
    if (std::isnan(c.doubleValue)) {
      EXPECT_TRUE(std::isnan(c.number.doubleValue()));
    } else {
      EXPECT_EQ(c.number.doubleValue(), c.doubleValue);
    }
  }
}

TEST(NumberTest, RemembersItsKind) {
  EXPECT_TRUE(Number(true).isBool());
  EXPECT_FALSE(Number(1).isBool());
  EXPECT_EQ(Number(std::uint8_t{3}).kind(), Number::Kind::uint64);
  EXPECT_EQ(Number(short{-3}).kind(), Number::Kind::int64);
  EXPECT_EQ(Number(1.0f).kind(), Number::Kind::double_);
  EXPECT_EQ(Number().kind(), Number::Kind::int64);
  EXPECT_EQ(Number(true).stringValue(), "1");
  EXPECT_EQ(Number(std::numeric_limits<std::uint64_t>::max()).stringValue(), "18446744073709551615");
  EXPECT_EQ(Number(0.1).stringValue(), "0.1");

  std::any stored = Number(true);
  ASSERT_NE(std::any_cast<Number>(&stored), nullptr);
  EXPECT_TRUE(std::any_cast<Number>(stored).boolValue());
}

TEST(NumberTest, ComparesNumericallyAndExactlyAcrossKinds) {
  EXPECT_EQ(Number(true), Number(1));
  EXPECT_EQ(Number(1), Number(std::uint64_t{1}));
  EXPECT_EQ(Number(1), Number(1.0));
  EXPECT_EQ(Number(0), Number(-0.0));
  EXPECT_NE(Number(1), Number(1.5));
  EXPECT_LT(Number(-1), Number(std::uint64_t{0}));
  EXPECT_LT(Number(std::numeric_limits<std::int64_t>::max()), Number(std::numeric_limits<std::uint64_t>::max()));
  // 2^53 + 1 has no double; it must not equal the double 2^53 it would round to.
  EXPECT_NE(Number(std::int64_t{9007199254740993}), Number(9007199254740992.0));
  EXPECT_GT(Number(std::int64_t{9007199254740993}), Number(9007199254740992.0));
  EXPECT_LT(Number(std::numeric_limits<std::uint64_t>::max()), Number(18446744073709551616.0));
  EXPECT_LT(Number(2), Number(2.5));
  EXPECT_GT(Number(-2), Number(-2.5));

  // A total order, so numbers can be keys: NaN equals itself and sorts last.
  const Number nan(std::nan(""));
  EXPECT_EQ(nan, nan);
  EXPECT_LT(Number(std::numeric_limits<double>::infinity()), nan);
  std::set<Number> ordered{Number(3), nan, Number(-1.5), Number(true)};
  EXPECT_EQ(ordered.size(), 4u);
  EXPECT_EQ(*ordered.begin(), Number(-1.5));
  EXPECT_EQ(*ordered.rbegin(), nan);
}

TEST(NumberTest, EqualNumbersHashAlike) {
  std::unordered_set<Number> set{Number(1), Number(std::uint64_t{1}), Number(1.0), Number(true)};
  EXPECT_EQ(set.size(), 1u);
  EXPECT_EQ(std::hash<Number>{}(Number(std::uint64_t{1} << 63)), std::hash<Number>{}(Number(9223372036854775808.0)));
  EXPECT_EQ(std::hash<Number>{}(Number(0)), std::hash<Number>{}(Number(-0.0)));
}

}  // namespace
}  // namespace foundation
