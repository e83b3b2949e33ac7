#include "ToolKit/ArrayExtensions.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Ints = std::vector<int>;

struct Item {
  std::string name;
  int id = 0;
  friend bool operator==(const Item&, const Item&) = default;
};

TEST(ArrayExtensionsTest, FilterAgainstASetKeepsTheOrder) {
  EXPECT_EQ(toolkit::filter(Ints{5, 1, 4, 1, 3}, std::unordered_set<int>{1, 3}), (Ints{5, 4}));
  std::vector<Item> items{{"a", 1}, {"b", 2}, {"c", 3}};
  EXPECT_EQ(toolkit::filter(items, std::set<int>{2}, &Item::id), (std::vector<Item>{{"a", 1}, {"c", 3}}));
}

TEST(ArrayExtensionsTest, SafeAccessOnlyWithinTheBounds) {
  Ints list{10, 20, 30};
  EXPECT_EQ(toolkit::safe(list, 0), 10);
  EXPECT_EQ(toolkit::safe(list, 2), 30);
  EXPECT_EQ(toolkit::safe(list, 3), std::nullopt);
  EXPECT_EQ(toolkit::safe(list, -1), std::nullopt);
  EXPECT_EQ(toolkit::safe(Ints{}, 0), std::nullopt);
}

TEST(ArrayExtensionsTest, MakeArrayCallsInIndexOrderAndStopsAtTheFirstError) {
  EXPECT_EQ(toolkit::makeArray(4, [](std::ptrdiff_t i) { return static_cast<int>(i * i); }), (Ints{0, 1, 4, 9}));
  EXPECT_TRUE(toolkit::makeArray(0, [](std::ptrdiff_t) { return 1; }).empty());
  int calls = 0;
  auto failing = [&](std::ptrdiff_t i) {
    ++calls;
    if (i == 2) throw std::runtime_error("element 2");
    return static_cast<int>(i);
  };
  EXPECT_THROW((void)toolkit::makeArray(5, failing), std::runtime_error);
  EXPECT_EQ(calls, 3);
}

TEST(ArrayExtensionsTest, SplitDropsElementsWithoutABucket) {
  Ints list{0, 1, 2, 3, 4, 5, 6};
  // 3 and -1 lie outside three buckets, none is no bucket: 4, 5 and 6 are dropped.
  auto buckets = toolkit::split(list, 3, [](int e) -> std::optional<std::ptrdiff_t> {
    if (e == 4) return std::nullopt;
    if (e == 5) return 3;
    if (e == 6) return -1;
    return e % 3;
  });
  EXPECT_EQ(buckets, (std::vector<Ints>{{0, 3}, {1}, {2}}));
  EXPECT_TRUE(toolkit::split(list, 0, [](int) -> std::optional<std::ptrdiff_t> { return 0; }).empty());

  auto [even, odd] = toolkit::split(list, [](int e) { return e % 2 == 0; });
  EXPECT_EQ(even, (Ints{0, 2, 4, 6}));
  EXPECT_EQ(odd, (Ints{1, 3, 5}));
  auto [none, rest] = toolkit::split(Ints{}, [](int) { return true; });
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(rest.empty());
}

TEST(ArrayExtensionsTest, PaddedCallsTheMakerOncePerMissingElement) {
  int calls = 0;
  auto make = [&] { return 100 + calls++; };
  EXPECT_EQ(toolkit::padded(Ints{1, 2, 3, 4, 5, 6, 7}, 5, make), (Ints{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(toolkit::padded(Ints{1, 2}, 5, make), (Ints{1, 2, 100, 101, 102}));
  EXPECT_EQ(calls, 3);
}

TEST(ArrayExtensionsDeathTest, NegativeCountsStopNamingTheOperation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)toolkit::makeArray(-1, [](std::ptrdiff_t) { return 0; }),
               "Fatal error: makeArray: the count must not be negative, found -1");
  EXPECT_DEATH((void)toolkit::split(Ints{1}, -2, [](int) -> std::optional<std::ptrdiff_t> { return 0; }),
               "split: the count must not be negative, found -2");
}

}  // namespace
