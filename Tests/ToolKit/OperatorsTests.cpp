#include "ToolKit/Operators.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "Platform/Foundation/Object.h"

namespace {

using foundation::Data;

TEST(OperatorsTest, XorRepeatsTheRightOperand) {
  EXPECT_EQ(toolkit::xorBytes(Data{0x01, 0x02, 0x03}, Data{0xFF, 0x0F}), (Data{0xFE, 0x0D, 0xFC}));
  EXPECT_EQ(toolkit::xorBytes(Data{0x01, 0x02}, Data{}), (Data{0x01, 0x02}));
  EXPECT_EQ(toolkit::xorBytes(Data{}, Data{0x01}), Data{});
  EXPECT_EQ(toolkit::xorBytes(Data{0x0F}, Data{0xF0, 0x01, 0x02}), Data{0xFF}) << "longer key: cut";
}

TEST(OperatorsTest, OptionalComparisons) {
  const std::optional<int> none;
  const std::optional<int> five = 5;
  const std::optional<int> seven = 7;
  struct Case {
    const char* name;
    bool actual;
    bool expected;
  };
  const Case cases[] = {
      {"none == none", toolkit::isEqualOptional(none, none), true},
      {"5 == none", toolkit::isEqualOptional(five, none), false},
      {"5 == 5", toolkit::isEqualOptional(five, 5), true},
      {"5 == 7", toolkit::isEqualOptional(five, seven), false},
      {"5 < none", toolkit::isLessOptional(five, none), true},
      {"none < 5", toolkit::isLessOptional(none, five), false},
      {"none < none", toolkit::isLessOptional(none, none), true},
      {"5 < 7", toolkit::isLessOptional(five, seven), true},
      {"7 < 5", toolkit::isLessOptional(seven, five), false},
      {"7 > 5", toolkit::isGreaterOptional(seven, five), true},
      {"5 > 5", toolkit::isGreaterOptional(five, five), false},
      {"none > 5", toolkit::isGreaterOptional(none, five), false},
      {"5 > none", toolkit::isGreaterOptional(five, std::nullopt), true},
      {"5 >= 5", toolkit::isGreaterOrEqualOptional(five, five), true},
      {"5 >= 7", toolkit::isGreaterOrEqualOptional(five, seven), false},
      {"none >= none", toolkit::isGreaterOrEqualOptional(none, none), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Identity, also of one object seen through two interfaces.
TEST(OperatorsTest, SameObject) {
  struct Left : virtual foundation::Object {};
  struct Right : virtual foundation::Object {};
  struct Both : Left, Right {};
  auto both = std::make_shared<Both>();
  std::shared_ptr<Left> left = both;
  std::shared_ptr<Right> right = both;
  EXPECT_TRUE(toolkit::isSameObject(left, right));
  EXPECT_FALSE(toolkit::isSameObject(left, std::make_shared<Both>()));
  EXPECT_FALSE(toolkit::isSameObject(std::shared_ptr<Left>(), std::shared_ptr<Left>())) << "absent is no object";
  EXPECT_FALSE(toolkit::isSameObject(left, std::shared_ptr<Right>()));
}

TEST(OperatorsTest, AssignIfPresent) {
  int variable = 3;
  toolkit::assignIfPresent(variable, std::optional<int>());
  EXPECT_EQ(variable, 3);
  toolkit::assignIfPresent(variable, std::optional<int>(7));
  EXPECT_EQ(variable, 7);
}

}  // namespace
