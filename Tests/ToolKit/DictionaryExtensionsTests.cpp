#include "ToolKit/DictionaryExtensions.h"

#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JSON.h"

namespace {

using Counts = std::map<std::string, int>;

TEST(DictionaryExtensionsTest, TheOtherDictionaryWinsOnSharedKeys) {
  Counts base{{"a", 1}, {"b", 2}};
  EXPECT_EQ(toolkit::joined(base, Counts{{"b", 3}}), (Counts{{"a", 1}, {"b", 3}}));
  EXPECT_EQ(toolkit::joined(base, std::optional<Counts>()), base);
  EXPECT_EQ(toolkit::joined(base, std::optional<Counts>(Counts{{"c", 4}})), (Counts{{"a", 1}, {"b", 2}, {"c", 4}}));
  toolkit::join(base, Counts{{"a", 9}, {"d", 0}});
  EXPECT_EQ(base, (Counts{{"a", 9}, {"b", 2}, {"d", 0}}));
}

TEST(DictionaryExtensionsTest, PrettyPrintedJSONEscapesSlashesUnlessAskedToRemoveEscapes) {
  foundation::AnyDictionary dictionary{
      {"path", std::string("a/b")}, {"quote", std::string("say \"hi\"")}, {"list", std::vector<std::any>{1, true}}};
  auto escaped = toolkit::toPrettyPrintedJSON(dictionary, false);
  ASSERT_TRUE(escaped.isSuccess());
  EXPECT_EQ(escaped.value(),
            "{\n  \"list\": [\n    1,\n    true\n  ],\n  \"path\": \"a\\/b\",\n  \"quote\": \"say \\\"hi\\\"\"\n}");
  auto removed = toolkit::toPrettyPrintedJSON(dictionary, true);
  ASSERT_TRUE(removed.isSuccess());
  EXPECT_EQ(removed.value(),
            "{\n  \"list\": [\n    1,\n    true\n  ],\n  \"path\": \"a/b\",\n  \"quote\": \"say \"hi\"\"\n}");
  EXPECT_EQ(toolkit::toPrettyPrintedJSON({}, false).value(), "{}");
}

TEST(DictionaryExtensionsTest, ValuesJSONCannotHoldFailTheSerialisation) {
  struct Opaque {};
  for (const foundation::AnyDictionary& dictionary :
       {foundation::AnyDictionary{{"opaque", Opaque{}}}, foundation::AnyDictionary{{"text", std::string("\xC3")}},
        foundation::AnyDictionary{{"nan", std::numeric_limits<double>::quiet_NaN()}}}) {
    auto result = toolkit::toPrettyPrintedJSON(dictionary, false);
    ASSERT_TRUE(result.isFailure());
    const auto* error = result.ifFailure()->as<foundation::JSONError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), foundation::JSONError::Code::unrepresentable);
  }
}

}  // namespace
