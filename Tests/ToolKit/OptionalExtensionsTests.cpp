#include "ToolKit/OptionalExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ToolKit/Operators.h"

namespace {

TEST(OptionalExtensionsTest, AssignIfAbsentEvaluatesOnlyForAnAbsentVariable) {
  int evaluations = 0;
  auto make = [&]() -> std::optional<int> {
    ++evaluations;
    return 7;
  };
  std::optional<int> present = 1;
  toolkit::assignIfAbsent(present, make);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(evaluations, 0);
  std::optional<int> absent;
  toolkit::assignIfAbsent(absent, make);
  EXPECT_EQ(absent, 7);
  EXPECT_EQ(evaluations, 1);
  std::optional<int> stillAbsent;
  toolkit::assignIfAbsent(stillAbsent, [] { return std::optional<int>(); });
  EXPECT_EQ(stillAbsent, std::nullopt);

  // The assignment from a present right side only (`assignIfPresent`) keeps an existing value.
  std::optional<int> kept = 3;
  toolkit::assignIfPresent(kept, std::optional<int>());
  EXPECT_EQ(kept, 3);
}

TEST(OptionalExtensionsTest, EmptyCollections) {
  using Names = std::vector<std::string>;
  EXPECT_TRUE(toolkit::isNilOrEmpty(std::optional<Names>()));
  EXPECT_TRUE(toolkit::isNilOrEmpty(std::optional<Names>(Names{})));
  EXPECT_FALSE(toolkit::isNilOrEmpty(std::optional<std::string>("x")));
  EXPECT_EQ(toolkit::nonEmpty(std::optional<Names>(Names{})), std::nullopt);
  EXPECT_EQ(toolkit::nonEmpty(std::optional<Names>(Names{"a"})), Names{"a"});
  EXPECT_EQ(toolkit::asNSNumber(std::nullopt), std::nullopt);
  auto yes = toolkit::asNSNumber(true);
  ASSERT_TRUE(yes);
  EXPECT_TRUE(yes->isBool());
  EXPECT_TRUE(yes->boolValue());
}

}  // namespace
