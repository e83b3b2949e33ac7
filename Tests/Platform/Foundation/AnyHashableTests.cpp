#include "Platform/Foundation/AnyHashable.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "Platform/Foundation/Number.h"

namespace foundation {
namespace {

enum class Key { status };

TEST(AnyHashableTest, TextKeysAreTextWhateverTheirSpelling) {
  char buffer[] = "status";
  char* mutableText = buffer;
  const AnyHashable expected(std::string("status"));
  for (const AnyHashable& key : {AnyHashable("status"), AnyHashable(mutableText), AnyHashable(buffer),
                                 AnyHashable(std::string_view("status"))}) {
    ASSERT_NE(key.as<std::string>(), nullptr);
    EXPECT_EQ(key, expected);
    EXPECT_EQ(key.hash(), expected.hash());
  }
}

TEST(AnyHashableTest, KeysOfDifferentTypesDiffer) {
  UserInfo info{{Key::status, Number(true)}, {"status", Number(false)}, {Number(1), std::string("one")}};
  EXPECT_EQ(info.size(), 3u);
  EXPECT_TRUE(std::any_cast<Number>(info.at(Key::status)).boolValue());
  EXPECT_FALSE(std::any_cast<Number>(info.at("status")).boolValue());
  // Number keys compare numerically: 1.0 finds the key stored as the integer 1.
  EXPECT_EQ(std::any_cast<std::string>(info.at(Number(1.0))), "one");
  std::unordered_set<AnyHashable> set{Key::status, std::string("status"), Number(1), Number(true)};
  EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace foundation
