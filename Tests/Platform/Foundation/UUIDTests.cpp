#include "Platform/Foundation/UUID.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using foundation::UUID;

TEST(UUIDTest, RandomIdentifiersAreVersion4InUpperCaseForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string text = UUID().uuidString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ParsesThe36CharacterFormOnly) {
  auto parsed = UUID::uuidString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(UUID::uuidString(parsed->uuidString()), parsed);
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                          "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
                          " E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
    EXPECT_FALSE(UUID::uuidString(bad)) << bad;
  }
}

}  // namespace
