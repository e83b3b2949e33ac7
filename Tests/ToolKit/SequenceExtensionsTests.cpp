/*
 * Checks helpers that add up, count, sort and compare sequences, reading elements through member
 * pointers or callables. File is the shared sample element, and its full equality lets the
 * expectations tell an old element from a new one with the same name.
 */
#include "ToolKit/SequenceExtensions.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tests/Platform/Foundation/PinnedLocale.h"
#include "ToolKit/StringExtensions.h"
#include "ToolKit/TimeSpans.h"

namespace {

struct File {
  std::string name;
  double size = 0;
  // Compares name and size, so a result that carries the wrong size fails even when the name fits.
  friend bool operator==(const File&, const File&) = default;
};

TEST(SequenceExtensionsTest, SumsAndCounts) {
  std::vector<File> files{{"a", 1.5}, {"b", 2.25}};
  EXPECT_DOUBLE_EQ(toolkit::sum(files, &File::size), 3.75);
  EXPECT_DOUBLE_EQ(toolkit::sum(std::vector<File>{}, &File::size), 0.0);
  EXPECT_EQ(toolkit::sum(std::set<int>{1, 2, 3}), 6);
  EXPECT_EQ(toolkit::count(std::vector<int>{1, 2, 3, 4}, [](int e) { return e % 2 == 0; }), 2U);
  int seen = 0;
  auto failing = [&](int e) {
    ++seen;
    if (e == 2) throw std::runtime_error("2");
    return true;
  };
  EXPECT_THROW((void)toolkit::count(std::vector<int>{1, 2, 3}, failing), std::runtime_error);
  // The callable accepts 1 and throws on 2, so 3 is not visited and the exception reaches the
  // caller unchanged.
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(toolkit::month, 30 * toolkit::day);
  // The argument is in days: 2 * 86400 = 172800.
  EXPECT_EQ(toolkit::seconds(2), 172800);
}

TEST(SequenceExtensionsTest, SortedByAKeyWithAComparator) {
  // The name order depends on the locale, so it is pinned to give the same result on every
  // machine.
  testsupport::PinnedLocale pinned("en_US", "UTC");
  std::vector<File> files{{"file 10", 1}, {"File 9", 2}, {"file 9", 3}};
  auto byName = toolkit::sorted(files, &File::name, [](const std::string& a, const std::string& b) {
    return toolkit::stringFinderComparator(a, b);
  });
  // Digits compare as numbers, which puts 9 before 10, and case only settles the tie, lowercase
  // first.
  EXPECT_EQ(byName, (std::vector<File>{{"file 9", 3}, {"File 9", 2}, {"file 10", 1}}));
  auto bySize = toolkit::sorted(files, &File::size, std::greater<>());
  EXPECT_EQ(bySize.front().size, 3);
}

TEST(SequenceExtensionsTest, DiffPairsDuplicatesOneByOne) {
  // Each element pairs with at most one partner: the two 2s find one each, 1 and 3 stay unpaired
  // on the old side and 4 on the new.
  auto difference = toolkit::diffArrays(std::vector<int>{1, 2, 2, 3}, std::vector<int>{2, 4, 2});
  EXPECT_EQ(difference.removed, (std::vector<int>{1, 3}));
  EXPECT_EQ(difference.kept, (std::vector<int>{2, 2}));
  EXPECT_EQ(difference.added, (std::vector<int>{4}));

  // Kept holds the old element, in the order of the new list.
  std::vector<File> before{{"a", 1}, {"b", 2}, {"c", 3}};
  std::vector<File> after{{"c", 30}, {"a", 10}, {"d", 40}};
  // Matching by name alone pairs elements whose sizes differ, so the sizes 3 and 1 in kept show
  // which side they came from.
  auto [removed, kept, added] = toolkit::diffArrays(
      before, after, [](const File& old, const File& now) { return old.name == now.name; });
  EXPECT_EQ(removed, (std::vector<File>{{"b", 2}}));
  EXPECT_EQ(kept, (std::vector<File>{{"c", 3}, {"a", 1}}));
  EXPECT_EQ(added, (std::vector<File>{{"d", 40}}));
}

}  // namespace
