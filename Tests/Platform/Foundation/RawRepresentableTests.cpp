#include "Platform/Foundation/RawRepresentable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace rawtests {

enum class Shield { file, web, mail };
enum class Level : std::uint8_t { low = 1, high = 200 };

struct RouteID : foundation::StringIdentifier<RouteID> {};

}  // namespace rawtests

template <>
struct foundation::EnumTraits<rawtests::Shield> {
  static constexpr std::array cases{
      std::pair{rawtests::Shield::file, std::string_view("file")},
      std::pair{rawtests::Shield::web, std::string_view("web")},
      std::pair{rawtests::Shield::mail, std::string_view("mail")},
  };
};

template <>
struct foundation::EnumTraits<rawtests::Level> {
  static constexpr std::array cases{
      std::pair{rawtests::Level::low, std::uint8_t{1}},
      std::pair{rawtests::Level::high, std::uint8_t{200}},
  };
};

namespace rawtests {
namespace {

using foundation::allCases;
using foundation::fromRawValue;
using foundation::rawValue;

TEST(RawRepresentableTest, TextRawValues) {
  static_assert(std::is_same_v<decltype(rawValue(Shield::web)), std::string>);
  EXPECT_EQ(rawValue(Shield::web), "web");
  EXPECT_EQ(fromRawValue<Shield>("mail"), Shield::mail);
  EXPECT_EQ(fromRawValue<Shield>(std::string("file")), Shield::file);
  EXPECT_EQ(fromRawValue<Shield>("Mail"), std::nullopt);
  EXPECT_EQ(fromRawValue<Shield>(""), std::nullopt);
  constexpr auto cases = allCases<Shield>();
  EXPECT_EQ(cases, (std::array{Shield::file, Shield::web, Shield::mail}));
}

TEST(RawRepresentableTest, IntegerRawValuesCompareByValue) {
  EXPECT_EQ(rawValue(Level::high), 200);
  EXPECT_EQ(fromRawValue<Level>(200), Level::high);
  EXPECT_EQ(fromRawValue<Level>(std::int64_t{1}), Level::low);
  // 257 would narrow to 1 in the table's type; it must not match.
  EXPECT_EQ(fromRawValue<Level>(257), std::nullopt);
  EXPECT_EQ(fromRawValue<Level>(-56), std::nullopt);
}

TEST(RawRepresentableDeathTest, RawValueOfAValueOutsideTheTableStops) {
  EXPECT_DEATH(rawValue(static_cast<Shield>(7)), "Fatal error: rawValue: value 7");
}

TEST(StringIdentifierTest, ComparesAndHashesByText) {
  RouteID dashboard{"dashboard"};
  RouteID settings{"settings"};
  EXPECT_EQ(dashboard, RouteID{"dashboard"});
  EXPECT_NE(dashboard, settings);
  EXPECT_LT(dashboard, settings);
  std::unordered_set<RouteID> ids{dashboard, settings, RouteID{"dashboard"}};
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace rawtests
